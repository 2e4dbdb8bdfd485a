/*
 * Opens the folder read-only and has syncfs flush its whole file system; false when either step
 * fails.
 */
#include "base/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

bool syncFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}
