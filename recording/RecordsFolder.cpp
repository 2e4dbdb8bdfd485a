/*
 * Chooses the folder for recordings and the library file. An explicit override is used alone;
 * otherwise the folder beside the program and then the application data folder are tried in that
 * order. usable judges each candidate by creating it and then opening a temporary file in it. When
 * nothing works, resolve reports every folder it tried, and wanted and problem give the folder to
 * name and the system's reason.
 */
#include "recording/RecordsFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

#include "library/SafeWrite.h"

namespace {

QString cannotUse(const QString& dirs) {
    return QCoreApplication::translate("RecordsFolder", "无法创建或写入录音文件夹 %1").arg(dirs);
}

}  // namespace

bool RecordsFolder::usable(const QString& dir) {
    // mkpath also creates missing parent folders, and it fails when any of them cannot be made.
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        return false;
    }
    // Permission bits say little (root, ACLs, read-only mounts): try it.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".probe-XXXXXX")));
    // The probe file is removed again when `probe` goes out of scope, because QTemporaryFile
    // removes its file by default.
    return probe.open();
}

bool RecordsFolder::isInstalledProgramDir(const QString& dir) {
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    // A folder named "bin" counts wherever it lies, so a build tree whose output folder is "bin"
    // also counts as installed.
    if (QDir(clean).dirName() == QStringLiteral("bin") ||
        clean.startsWith(QStringLiteral("/usr/"))) {
        return true;
    }
    // Unset outside Windows. %LOCALAPPDATA%\Programs is the user's own
    // programs folder, where a per-user installer puts the program.
    struct Root {
        const char* variable;
        const char* below;
    };
    for (const Root& r : {Root{"ProgramFiles", ""}, Root{"ProgramFiles(x86)", ""},
                          Root{"ProgramW6432", ""}, Root{"LOCALAPPDATA", "/Programs"}}) {
        const QString value = qEnvironmentVariable(r.variable);
        if (value.isEmpty()) {
            continue;
        }
        const QString root = QDir::cleanPath(QDir::fromNativeSeparators(value) + r.below);
        // The added slash means only folders strictly below the root match: the root itself does
        // not, and neither does a sibling such as "Program Files Extra". Case is ignored because
        // Windows paths ignore it.
        if (clean.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString RecordsFolder::besideProgram() {
    return besideProgram(
        QCoreApplication::applicationDirPath(),
        QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows);
}

QString RecordsFolder::besideProgram(const QString& programDir, bool windows) {
    if (isInstalledProgramDir(programDir)) {
        return {};
    }
    const QString beside = QDir(programDir).filePath(QStringLiteral("records"));
    // On Windows any folder that is not installed qualifies. Elsewhere the folder qualifies only
    // if a database.dat already exists in it.
    if (windows || QFileInfo::exists(QDir(beside).filePath(QStringLiteral("database.dat")))) {
        return beside;
    }
    return {};
}

QString RecordsFolder::fallback() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The result is empty when Qt knows no writable data location.
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("records"));
}

QString RecordsFolder::resolve(const QString& override, QString* error) {
    return resolve(override, besideProgram(), fallback(), error);
}

QString RecordsFolder::resolve(const QString& override, const QString& besideProgram,
                               const QString& fallback, QString* error) {
    if (!override.isEmpty()) {
        // A relative override is taken against the current working directory.
        const QString dir = QDir(override).absolutePath();
        if (usable(dir)) {
            return dir;
        }
        if (error) {
            *error = cannotUse(dir);
        }
        // A failing override does not fall back to the other candidates.
        return {};
    }
    QStringList tried;
    for (const QString& dir : {besideProgram, fallback}) {
        if (dir.isEmpty()) {
            continue;  // no such candidate (an installed program has none beside it)
        }
        if (usable(dir)) {
            // The chosen folder is returned absolute, but `tried` keeps each name as it was given.
            return QDir(dir).absolutePath();
        }
        tried << dir;
    }
    if (error) {
        *error = cannotUse(tried.isEmpty()
                               ? QCoreApplication::translate("RecordsFolder", "（无已知文件夹）")
                               : tried.join(QCoreApplication::translate("RecordsFolder", " 或 ")));
    }
    return {};
}

QString RecordsFolder::wanted(const QString& override) {
    if (!override.isEmpty()) {
        return QDir(override).absolutePath();
    }
    const QString last = fallback();
    // The fallback folder is the one resolve tries last, so it is named first; the folder beside
    // the program is used only when there is no fallback.
    return last.isEmpty() ? besideProgram() : last;
}

QString RecordsFolder::problem(const QString& dir) {
    if (dir.isEmpty()) {
        return QString::fromLocal8Bit(strerror(ENOENT));
    }
    // The first folder on the way that is missing is the one that could not
    // be made; making it again gives the system's reason.
    QString missing = QDir(dir).absolutePath();
    QString parent = QFileInfo(missing).absolutePath();
    // The loop walks up until a parent exists. The `parent != missing` test stops it at the root,
    // whose parent is itself. Example: for /a/b/c with only /a present, the loop ends with
    // `missing` = /a/b.
    while (!QFileInfo::exists(parent) && parent != missing) {
        missing = parent;
        parent = QFileInfo(missing).absolutePath();
    }
    if (!QFileInfo(dir).isDir()) {
        // A folder that does not exist gets the reason from making its first missing folder. An
        // existing folder gets the reason writing into it fails.
        return safewrite::makeFolderProblem(missing);
    }
    return safewrite::writeProblem(dir);
}
