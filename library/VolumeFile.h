#pragma once
// A closed volume's list as one view holds it. The library window, the web
// page and retention (on its worker thread) each write the same volume file.
// One rule for all of them: a view reads the file again when it changed
// since the view last read or wrote it, and a write takes the file's lock,
// lays this view's edits since its read (comments, listened states,
// removals; matched by file name) over the file as it is now, and writes
// that. No view's save brings back what another removed, or drops what
// another changed.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/Library.h"

class VolumeFile {
public:
    VolumeFile(const QString& recordsDir, const QString& fileName);

    Library& library() { return library_; }
    // Loads the list; the file is then the one this view holds.
    bool read(QString* error = nullptr);
    // True when someone else wrote (or removed) the file since.
    bool changedOnDisk() const;
    // Saves the list, merged first with the file when it changed since;
    // the file written is then the one this view holds. After a merge the
    // list is the merged one (changeCount() grows).
    bool write(QString* error = nullptr);

    struct Shared;  // the lock and the count of writes, one per file

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime metadataChanged;  // a rename over the file changes it
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    void hold(uint64_t writes);
    bool mergeWithFile(QString* error);

    Library library_;
    Shared& shared_;
    Stamp held_;
    uint64_t writesSeen_ = 0;
    // The list as read or last written: what this view's edits are told by.
    std::shared_ptr<const std::vector<LibraryEntry>> base_;
};
