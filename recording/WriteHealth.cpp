/*
 * Records whether the records folder is blocked after a failed write. failed sets the block and
 * schedules the next probe; probe clears the block once a test file can be written.
 */
#include "recording/WriteHealth.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "base/SafeWrite.h"

bool WriteHealth::failed(uint32_t tick) {
    nextProbe_ = tick + kProbeEveryMs;
    const bool first = !blocked_;
    blocked_ = true;
    return first;
}

bool WriteHealth::probe(const QString& dir, uint32_t tick) {
    // The signed difference keeps working when the 32-bit tick wraps. Example: tick 0x10 against
    // nextProbe_ 0xFFFFFF00 gives +0x110, so the probe is due.
    if (!blocked_ || static_cast<int32_t>(tick - nextProbe_) < 0) {
        return false;
    }
    // The next probe is scheduled before this one runs, so a failing probe waits a full period.
    nextProbe_ = tick + kProbeEveryMs;
    if (!canWrite(dir, kProbeBytes)) {
        return false;
    }
    blocked_ = false;
    return true;
}

bool WriteHealth::canWrite(const QString& dir, int bytes) {
    QByteArray path = QFile::encodeName(QDir(dir).filePath(QStringLiteral(".probe.tmp-XXXXXX")));
    const int fd = safewrite::createUniqueFile(path);
    if (fd < 0) {
        return false;
    }
    const bool ok = safewrite::writeAll(fd, QByteArray(bytes, '\0'));
    ::close(fd);
    ::unlink(path.constData());
    return ok;
}
