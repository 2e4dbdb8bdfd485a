#include "recording/RecordsFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

bool RecordsFolder::usable(const QString& dir) {
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        return false;
    }
    // Permission bits say little (root, ACLs, read-only mounts): try it.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".probe-XXXXXX")));
    return probe.open();
}

QString RecordsFolder::besideProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("records"));
}

QString RecordsFolder::fallback() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("records"));
}

QString RecordsFolder::resolve(const QString& override, QString* error) {
    return resolve(override, besideProgram(), fallback(), error);
}

QString RecordsFolder::resolve(const QString& override, const QString& besideProgram,
                               const QString& fallback, QString* error) {
    if (!override.isEmpty()) {
        const QString dir = QDir(override).absolutePath();
        if (usable(dir)) {
            return dir;
        }
        if (error) {
            *error = QStringLiteral("cannot create or write the records folder %1").arg(dir);
        }
        return {};
    }
    for (const QString& dir : {besideProgram, fallback}) {
        if (usable(dir)) {
            return QDir(dir).absolutePath();
        }
    }
    if (error) {
        *error = QStringLiteral("cannot create or write the records folder %1 nor %2")
                     .arg(besideProgram, fallback);
    }
    return {};
}
