#include "library/VolumeFile.h"

#include <QFileInfo>

VolumeFile::Stamp VolumeFile::stampNow() const {
    const QFileInfo file(library_.databasePath());
    if (!file.exists()) {
        return {};
    }
    return {true, file.size(), file.lastModified(), file.metadataChangeTime()};
}

bool VolumeFile::read(QString* error) {
    // Taken first: a write during the load counts as a change.
    held_ = stampNow();
    return library_.LoadDatabase(error);
}

bool VolumeFile::changedOnDisk() const {
    return stampNow() != held_;
}

bool VolumeFile::write(QString* error) {
    if (!library_.SaveDatabase(error)) {
        return false;  // still the file as read: a later check sees others' writes
    }
    held_ = stampNow();
    return true;
}
