/*
 * Reads and creates the names of closed volume files. parseName accepts only database-<8
 * digits>-<8 digits>.dat, with at most one lowercase letter before the extension, whose digit runs
 * are real calendar days; find lists the accepted files of a folder, newest first. dateRange folds
 * entryStart over a list to the oldest and newest recording day, and renameToVolume turns that
 * pair into a name, moving on to a letter while the name is taken.
 */
#include "library/LibraryVolumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

#include "library/DateTimeTexts.h"
#include "library/Library.h"
#include "library/SafeWrite.h"

namespace volumes {

std::optional<Volume> parseName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^database-(\\d{8})-(\\d{8})[a-z]?\\.dat$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // fromString with yyyyMMdd yields an invalid date for digits that name no calendar day, so
    // such a file is no volume; a first date after the last is still accepted.
    const QDate first = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
    const QDate last = QDate::fromString(m.captured(2), QStringLiteral("yyyyMMdd"));
    if (!first.isValid() || !last.isValid()) {
        return std::nullopt;
    }
    return Volume{fileName, first, last};
}

std::vector<Volume> find(const QString& dir) {
    std::vector<Volume> out;
    const QStringList names =
        safewrite::fileNames(dir, [](const QString& name) { return parseName(name).has_value(); });
    for (const QString& name : names) {
        // The dereference holds: fileNames kept only names parseName accepted.
        out.push_back(*parseName(name));
    }
    // Descending on last date, then first date, then name, so newest first; with equal dates the
    // lettered names come before the bare one, z before a, as '.' sorts below every letter.
    std::sort(out.begin(), out.end(), [](const Volume& a, const Volume& b) {
        return std::tie(a.last, a.first, a.fileName) > std::tie(b.last, b.first, b.fileName);
    });
    return out;
}

QDateTime entryStart(const LibraryEntry& entry, const QString& dir) {
    // Built once from the system settings on the first call and reused by later calls.
    static const DateTimeTexts texts = DateTimeTexts::system();
    const std::optional<QDate> date = texts.toDate(entry.text(LibraryEntry::Date));
    const std::optional<QTime> time = texts.toTime(entry.text(LibraryEntry::Time));
    if (date && date->isValid()) {
        return QDateTime(*date, time && time->isValid() ? *time : QTime(0, 0));
    }
    const QString name = entry.text(LibraryEntry::FileName);
    // Only a name Library::isPlainFileName accepts is joined to dir; any other name gives an
    // invalid time.
    if (!Library::isPlainFileName(name)) {
        return {};
    }
    const QFileInfo file(QDir(dir).filePath(name));
    return file.exists() ? file.lastModified() : QDateTime();
}

std::pair<QDate, QDate> dateRange(const std::vector<LibraryEntry>& entries, const QString& dir) {
    QDate first, last;
    for (const LibraryEntry& e : entries) {
        const QDate d = entryStart(e, dir).date();
        if (!d.isValid()) {
            continue;
        }
        if (!first.isValid() || d < first) {
            first = d;
        }
        if (!last.isValid() || d > last) {
            last = d;
        }
    }
    if (!first.isValid()) {
        first = last = QDate::currentDate();
    }
    return {first, last};
}

QString renameToVolume(const QByteArray& from, const QString& dir, std::pair<QDate, QDate> range,
                       QString* error) {
    const QString base = QStringLiteral("database-%1-%2")
                             .arg(range.first.toString(QStringLiteral("yyyyMMdd")),
                                  range.second.toString(QStringLiteral("yyyyMMdd")));
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // i = -1 tries the bare name, then the letters a to z: at most 27 names. Only EEXIST moves on
    // to the next letter; any other failure ends the loop, and the error text is built from its
    // errno.
    for (int i = -1; i < letters.size(); ++i) {
        const QString name = base + (i < 0 ? QString() : QString(letters[i])) + ".dat";
        if (safewrite::renameNoReplace(from, QFile::encodeName(QDir(dir).filePath(name))) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    if (error) {
        *error = safewrite::systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法重命名文件"));
    }
    return {};
}

}  // namespace volumes
