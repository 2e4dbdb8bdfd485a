#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include "library/Library.h"
#include "library/SafeWrite.h"

// The records folder's claim (.morrigalstane.lock) and its take-over.
namespace {

// A claim nobody holds: unreadable (empty, garbage: a kill while it was
// written) or made on this machine by a process that has ended.
bool claimIsStale(QLockFile& lock, qint64* holder) {
    QString host, app;
    *holder = 0;
    if (!lock.getLockInfo(holder, &host, &app) || *holder <= 0) {
        *holder = 0;
        return true;
    }
    return (host.isEmpty() || host == QSysInfo::machineHostName()) &&
           safewrite::processGone(*holder);
}

}  // namespace

void Library::takeOverStaleClaim(const QString& lockPath) {
    if (!safewrite::isRegularFile(lockPath)) {
        return;  // none (or not a file: refused by the caller)
    }
    // Under a lock of the folder, so two starts never both remove a claim
    // and each take a new one.
    const int guard = safewrite::lockFolderBriefly(recordsDir_);
    QLockFile reader(lockPath);
    qint64 former = 0;
    if (safewrite::isRegularFile(lockPath) && claimIsStale(reader, &former)) {
        QFile::remove(lockPath);
        // Qt's own guard for removing a stale claim, left by a kill.
        QFile::remove(lockPath + QStringLiteral(".rmlock"));
        takenOver_ = TakenOver{true, former};
    }
    safewrite::unlockFolder(guard);
}

QString Library::claimTakenOverLine() const {
    if (!takenOver_.taken) {
        return {};
    }
    const QString lockPath = QDir(recordsDir_).filePath(".morrigalstane.lock");
    return takenOver_.formerHolder > 0
               ? QStringLiteral(
                     "took over the records folder's claim %1 of process %2, which has "
                     "ended")
                     .arg(lockPath)
                     .arg(takenOver_.formerHolder)
               : QStringLiteral("took over the records folder's claim %1, which could not be read")
                     .arg(lockPath);
}

bool Library::lockFolder(qint64* holderPid, QString* problem) {
    if (lock_) {
        return true;
    }
    const QString lockPath = QDir(recordsDir_).filePath(".morrigalstane.lock");
    if (safewrite::isOtherThanFile(lockPath)) {
        // A pipe there would hang the read of the holder's process id.
        if (problem) {
            *problem = lockPath + QStringLiteral(": not a regular file");
        }
        return false;
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);  // only a dead holder's claim is stale, never an old one
    // Taken over here, not by Qt, so the user hears of it.
    takeOverStaleClaim(lockPath);
    if (!lock->tryLock(0)) {
        takenOver_ = {};
        if (lock->error() != QLockFile::LockFailedError && problem) {
            // Not another program: the claim could not be written at all.
            *problem = safewrite::writeProblem(recordsDir_);
            if (problem->isEmpty()) {
                *problem = QStringLiteral("cannot write the lock file");
            }
        }
        if (holderPid) {
            QString host, app;
            *holderPid = 0;
            lock->getLockInfo(holderPid, &host, &app);
        }
        return false;
    }
    lock_ = std::move(lock);
    // Nothing else writes here now: what an interrupted write left goes.
    safewrite::removeLeftovers(recordsDir_, 0);
    return true;
}
