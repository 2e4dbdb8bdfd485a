#include "web/WebVolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include "library/LibraryVolumes.h"

namespace web {

QJsonArray WebVolumes::list() {
    const QString dir = current_.library().recordsDir();
    // Reading a full folder's names takes long on this thread, so the list
    // is kept until the folder changes. A change within the last seconds
    // may share its time with one after it: then the folder is read again.
    const QDateTime changed = QFileInfo(dir).lastModified();
    if (!listed_.isEmpty() && changed == listedAt_ &&
        changed.msecsTo(QDateTime::currentDateTime()) > 2000) {
        return listed_;
    }
    QJsonArray out{QJsonObject{{"volume", QString()}, {"current", true}}};
    for (const volumes::Volume& v : volumes::find(dir)) {
        out.append(QJsonObject{{"volume", v.fileName},
                               {"first", v.first.toString(Qt::ISODate)},
                               {"last", v.last.toString(Qt::ISODate)}});
    }
    listed_ = out;
    listedAt_ = changed;
    return out;
}

WebLibrary* WebVolumes::pick(const QString& volume) {
    if (volume.isEmpty()) {
        return &current_;
    }
    const QString dir = current_.library().recordsDir();
    if (dir.isEmpty() || !volumes::parseName(volume)) {
        return nullptr;
    }
    const QFileInfo file(QDir(dir).filePath(volume));
    if (!file.isFile()) {
        return nullptr;
    }
    // Read again when retention or the library window rewrote it meanwhile.
    if (open_ && openName_ == volume && !open_->changedOnDisk()) {
        return openWeb_.get();
    }
    auto opened = std::make_unique<VolumeFile>(dir, volume);
    if (!opened->read()) {
        return nullptr;
    }
    openWeb_.reset();
    open_ = std::move(opened);
    openName_ = volume;
    openWeb_ = std::make_unique<WebLibrary>(open_->library(), [this] { open_->write(); });
    return openWeb_.get();
}

}  // namespace web
