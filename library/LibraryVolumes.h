#pragma once
// Closed volumes of the library: when database.dat holds as many entries as
// its 16-bit count can tell, the whole list is kept as
// database-<first>-<last>.dat (the dates of its oldest and newest recording,
// yyyyMMdd; a letter added when the name is taken) in the same layout, and
// a fresh database.dat goes on.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

struct LibraryEntry;

namespace volumes {

struct Volume {
    QString fileName;  // inside the records folder
    QDate first, last;
};

inline const QString kCurrentName = QStringLiteral("database.dat");

// The volume a file name names, or nullopt (database.dat, a copy of a
// damaged file, a file saved beside an unreadable one are no volumes).
std::optional<Volume> parseName(const QString& fileName);
// The volumes in `dir`, newest first.
std::vector<Volume> find(const QString& dir);

// When the entry's recording started: its date and time texts read as the
// filter reads them, else the recording file's modification time; invalid
// when neither can be read.
QDateTime entryStart(const LibraryEntry& entry, const QString& dir);

// The oldest and newest recording dates of `entries` (today for none).
std::pair<QDate, QDate> dateRange(const std::vector<LibraryEntry>& entries, const QString& dir);

// Gives the file `from` the name of the volume for `range` in `dir`, never
// over an existing file. Returns the name, or "" with the reason in `error`.
QString renameToVolume(const QByteArray& from, const QString& dir, std::pair<QDate, QDate> range,
                       QString* error);

}  // namespace volumes
