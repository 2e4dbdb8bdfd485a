#pragma once
// A closed volume's list as one view holds it. The library window, the web
// page and retention each write the same volume file, so a view reads the
// file again when it changed since the view last read or wrote it, and
// writes it after each edit: no view's save brings back what another view
// changed or removed.
#include <QDateTime>
#include <QString>

#include "library/Library.h"

class VolumeFile {
public:
    VolumeFile(const QString& recordsDir, const QString& fileName)
        : library_(recordsDir, fileName) {}

    Library& library() { return library_; }
    // Loads the list; the file is then the one this view holds.
    bool read(QString* error = nullptr);
    // True when someone else wrote (or removed) the file since.
    bool changedOnDisk() const;
    // Saves the list; the file written is then the one this view holds.
    bool write(QString* error = nullptr);

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime metadataChanged;  // a rename over the file changes it
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;

    Library library_;
    Stamp held_;
};
