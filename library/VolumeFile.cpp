#include "library/VolumeFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

struct VolumeFile::Shared {
    std::mutex lock;
    // Writes through any VolumeFile of this process: a change within the
    // file's time stamps' resolution is still seen.
    std::atomic<uint64_t> writes{0};
};

namespace {

VolumeFile::Shared& sharedFor(const QString& path) {
    static std::mutex registryLock;
    // One for each volume file met, for the process's life: volumes are few.
    static std::map<QString, std::unique_ptr<VolumeFile::Shared>> registry;
    std::lock_guard guard(registryLock);
    std::unique_ptr<VolumeFile::Shared>& shared = registry[QFileInfo(path).absoluteFilePath()];
    if (!shared) {
        shared = std::make_unique<VolumeFile::Shared>();
    }
    return *shared;
}

// What `mine` changed against `base`, by file name: the names removed, and
// the fields edited (never the name; marks are the window's own).
struct Edits {
    QSet<QByteArray> removed;
    QHash<QByteArray, LibraryEntry> edited;  // the entry as this view has it
};

Edits editsSince(const std::vector<LibraryEntry>& base, const std::vector<LibraryEntry>& mine) {
    QHash<QByteArray, const LibraryEntry*> byName;
    for (const LibraryEntry& e : mine) {
        byName.insert(e.fields[LibraryEntry::FileName], &e);
    }
    Edits out;
    for (const LibraryEntry& b : base) {
        const QByteArray& name = b.fields[LibraryEntry::FileName];
        if (name.isEmpty()) {
            continue;
        }
        const LibraryEntry* now = byName.value(name);
        if (!now) {
            out.removed.insert(name);
            continue;
        }
        for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
            if (f != LibraryEntry::Mark && now->fields[f] != b.fields[f]) {
                out.edited.insert(name, *now);
                break;
            }
        }
    }
    return out;
}

}  // namespace

VolumeFile::VolumeFile(const QString& recordsDir, const QString& fileName)
    : library_(recordsDir, fileName), shared_(sharedFor(library_.databasePath())) {}

VolumeFile::Stamp VolumeFile::stampNow() const {
    const QFileInfo file(library_.databasePath());
    if (!file.exists()) {
        return {};
    }
    return {true, file.size(), file.lastModified(), file.metadataChangeTime()};
}

void VolumeFile::hold(uint64_t writes) {
    held_ = stampNow();
    writesSeen_ = writes;
    base_ = library_.snapshot();
}

bool VolumeFile::read(QString* error) {
    std::lock_guard guard(shared_.lock);
    const bool ok = library_.LoadDatabase(error);
    hold(shared_.writes);
    return ok;
}

bool VolumeFile::changedOnDisk() const {
    return shared_.writes != writesSeen_ || stampNow() != held_;
}

bool VolumeFile::write(QString* error) {
    std::lock_guard guard(shared_.lock);
    if (changedOnDisk() && !library_.unreadable() && !mergeWithFile(error)) {
        return false;
    }
    if (!library_.SaveDatabase(error)) {
        return false;  // still the file as read: a later write merges with others' writes
    }
    hold(++shared_.writes);
    return true;
}

bool VolumeFile::mergeWithFile(QString* error) {
    Library now(library_.recordsDir(), library_.fileName());
    const Stamp stamp = stampNow();  // taken first: a write during the load counts
    if (!now.LoadDatabase(error)) {
        return false;  // unreadable now: nothing is written over it
    }
    const auto file = now.snapshot();  // what the edits are laid over
    const std::vector<LibraryEntry>& mine = std::as_const(library_).entries();
    const Edits edits = editsSince(base_ ? *base_ : std::vector<LibraryEntry>(), mine);
    QHash<QByteArray, QByteArray> marks;
    for (const LibraryEntry& e : mine) {
        if (!e.fields[LibraryEntry::Mark].isEmpty()) {
            marks.insert(e.fields[LibraryEntry::FileName], e.fields[LibraryEntry::Mark]);
        }
    }
    for (LibraryEntry& e : now.entries()) {
        const QByteArray name = e.fields[LibraryEntry::FileName];
        if (edits.removed.contains(name)) {
            e.fields[LibraryEntry::FileName].clear();
        } else if (const auto it = edits.edited.constFind(name); it != edits.edited.cend()) {
            e = *it;
        }
        if (!name.isEmpty()) {
            e.fields[LibraryEntry::Mark] = marks.value(name);
        }
    }
    now.PurgeDeleted();
    base_.reset();  // so the list below is replaced, not copied first
    library_.entries() = std::move(now.entries());
    library_.noteChanged();
    // Held from here is the file as just read: should the save fail, a
    // later write lays the same edits over it again.
    held_ = stamp;
    writesSeen_ = shared_.writes;
    base_ = file;
    return true;
}
