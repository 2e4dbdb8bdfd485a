// The sweep of temporary files left by interrupted writes (every platform).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/SafeWrite.h"

int safewrite::removeLeftovers(const QString& dir, int minAgeSeconds) {
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    int removed = 0;
    const QFileInfoList found =
        QDir(dir).entryInfoList({QStringLiteral("*.tmp-??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : found) {
        if (info.lastModified() < limit && QFile::remove(info.filePath())) {
            ++removed;
        }
    }
    return removed;
}
