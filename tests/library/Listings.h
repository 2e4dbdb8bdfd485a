#pragma once
// What a records folder's library files list: database.dat and every volume.
#include <QHash>
#include <QString>
#include <QStringList>

#include "library/Library.h"
#include "library/LibraryVolumes.h"

namespace mgtest {

// How many of the folder's library files list each recording.
inline QHash<QString, int> listings(const QString& dir) {
    QHash<QString, int> seen;
    QStringList files{QStringLiteral("database.dat")};
    for (const volumes::Volume& v : volumes::find(dir)) {
        files << v.fileName;
    }
    for (const QString& file : files) {
        Library lib(dir, file);
        lib.LoadDatabase();
        for (const LibraryEntry& e : lib.entries()) {
            ++seen[e.text(LibraryEntry::FileName)];
        }
    }
    return seen;
}

}  // namespace mgtest
