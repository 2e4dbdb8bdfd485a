// Listing a folder by name, and the sweep of temporary files left by
// interrupted writes (every platform).
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "base/SafeWrite.h"

// Hidden files are listed too, and the names are sorted so the result does not depend on the
// directory's own order.
QStringList safewrite::fileNames(const QString& dir,
                                 const std::function<bool(const QString&)>& wanted) {
    QStringList names;
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden); it.hasNext();) {
        it.next();
        if (QString name = it.fileName(); wanted(name)) {
            names.append(std::move(name));
        }
    }
    names.sort();
    return names;
}

int safewrite::removeLeftovers(const QString& dir, int minAgeSeconds) {
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    // "NAME.tmp-XXXXXX", as writeTemporary makes them.
    const QString mark = QStringLiteral(".tmp-");
    constexpr qsizetype kRandom = 6;
    const QStringList found = fileNames(dir, [&](const QString& name) {
        // `at` is where ".tmp-" must begin for six characters to follow it: "a.wav.tmp-abc123" has
        // 16 characters, so at = 16-6-5 = 5. Names too short for this give a negative `at` and are
        // skipped.
        const qsizetype at = name.size() - kRandom - mark.size();
        return at >= 0 && QStringView(name).mid(at, mark.size()) == mark;
    });
    int removed = 0;
    for (const QString& name : found) {
        const QFileInfo info(QDir(dir).filePath(name));
        // Only files older than minAgeSeconds are removed, so recent temporaries stay; only
        // removals that succeed are counted.
        if (info.lastModified() < limit && QFile::remove(info.filePath())) {
            ++removed;
        }
    }
    return removed;
}
