/*
 * Low-level POSIX file helpers: writes that loop over short and interrupted writes, whole files
 * written into a randomly named temporary beside the target and then renamed over it or into a
 * free name, opens that refuse links or anything but a regular file, and small checks for folders,
 * processes and locks. Failures come back as false, -1, an empty name or a Result, with errno left
 * for systemError to turn into a translated message. writeTemporary underlies replaceFile and
 * createFile; both unlink the temporary when the rename fails, so the target stays as it was.
 */
#include "library/SafeWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace safewrite {

// errno is read at call time, so this must follow the failing system call directly; the text is
// translated in the SafeWrite context, where the messages below are marked.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QCoreApplication::translate("SafeWrite", what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

namespace {

// What one write call's result `n` means: call again (EINTR), stop with
// errno set (ENOSPC where the disk took nothing more), or go on.
enum class Step { Again, Failed, Wrote };
// Example: -1 with EINTR asks again; 0 becomes a failure with ENOSPC; 512 is progress.
Step stepOf(ssize_t n) {
    if (n < 0 && errno == EINTR) {
        return Step::Again;
    }
    if (n <= 0) {
        if (n == 0) {
            errno = ENOSPC;
        }
        return Step::Failed;
    }
    return Step::Wrote;
}

// Calls `write(data, size, done)` until all of `bytes` is written; false
// with errno set.
template <class Write>
bool writeLoop(QByteArrayView bytes, Write write) {
    const char* p = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        // done is passed so that a positioned writer can add it to its offset.
        const ssize_t n = write(p + done, static_cast<size_t>(bytes.size() - done), done);
        const Step step = stepOf(n);
        if (step == Step::Failed) {
            return false;
        }
        // Again loops without advancing.
        if (step == Step::Wrote) {
            done += n;
        }
    }
    return true;
}

}  // namespace

bool writeAll(int fd, QByteArrayView bytes) {
    return writeLoop(bytes, [fd](const char* p, size_t n, qsizetype) { return ::write(fd, p, n); });
}

namespace {

// Six letters or digits, as mkstemp puts in place of "XXXXXX".
void fillTemplate(char* x) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One 64-bit random value gives six base-62 digits, least significant first; 62^6 is about 5.7
    // * 10^10, well below 2^64.
    quint64 bits = QRandomGenerator::global()->generate64();
    for (int i = 0; i < 6; ++i) {
        x[i] = kChars[bits % 62];
        bits /= 62;
    }
}

}  // namespace

bool writeParts(int fd, Parts parts) {
    constexpr int kMaxParts = 8;
    iovec io[kMaxParts];
    int count = 0;
    for (QByteArrayView part : parts) {
        // At most eight non-empty parts; a part after the eighth, even an empty one, makes the
        // call fail before anything is written.
        if (count == kMaxParts) {
            return false;
        }
        // Empty parts are left out so that a zero-length vector never reaches writev.
        if (!part.isEmpty()) {
            io[count++] = {const_cast<char*>(part.constData()), static_cast<size_t>(part.size())};
        }
    }
    iovec* next = io;
    while (count > 0) {
        const ssize_t n = ::writev(fd, next, count);
        const Step step = stepOf(n);
        if (step == Step::Failed) {
            return false;
        }
        if (step == Step::Again) {
            continue;
        }
        auto done = static_cast<size_t>(n);
        // After a partial writev, fully written vectors are dropped and the next one trimmed: with
        // parts of 10 and 5 bytes and 12 written, the first goes and the second starts 2 bytes in,
        // with 3 left.
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

int openUnnamed(const QByteArray& dir) {
#ifdef O_TMPFILE
    // The file has no name in dir until linkUnnamed gives it one.
    return ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    Q_UNUSED(dir);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int linkUnnamed(int fd, const QByteArray& to) {
    // Linking the descriptor's /proc entry with AT_SYMLINK_FOLLOW names the open file itself;
    // linkat fails if `to` already exists.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW);
}

QByteArray writeTemporary(const QByteArray& target, Parts parts, QString* error, Sync sync) {
    // Created with the usual mode: the kernel applies the umask (and a
    // folder's default permissions), no umask call needed.
    QByteArray name = target + ".tmp-XXXXXX";
    // x points at the six placeholder characters at the end of name.
    char* x = name.data() + name.size() - 6;
    int fd = -1;
    // Up to 100 names are tried; only EEXIST leads to another try, and any other open error stops
    // at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fillTemplate(x);
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法创建文件"));
        }
        return {};
    }
    bool ok = writeParts(fd, parts);
    // fsync runs only on request; once a step fails, ok stays false.
    ok = ok && (sync == Sync::No || ::fsync(fd) == 0);
    const int savedErrno = errno;
    // The temporary is unlinked on any failure, close's included, so no partial file remains under
    // the temporary name.
    if (::close(fd) != 0 || !ok) {
        if (ok) {
            errno = savedErrno;
        }
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法写入文件"));
        }
        ::unlink(name.constData());
        return {};
    }
    // The temporary's name; the callers here rename it into place or unlink it.
    return name;
}

int renameNoReplace(const QByteArray& fromName, const QByteArray& toName) {
    const char* from = fromName.constData();
    const char* to = toName.constData();
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL or ENOSYS mean the flag or the call is not supported; any other error, such as
    // EEXIST, is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
#endif
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    return -1;
}

QString followLinks(const QString& path) {
    QString current = path;
    // A loop of links ends here; the write then fails on the last one.
    for (int hops = 0; hops < 40; ++hops) {
        // Stops at the first path that is not a link, a missing path included.
        const QFileInfo info(current);
        if (!info.isSymLink()) {
            break;
        }
        const QByteArray name = QFile::encodeName(current);
        QByteArray target(4096, '\0');
        // readlink adds no terminating zero; one byte is held back and the result is truncated to
        // n.
        const ssize_t n = ::readlink(name.constData(), target.data(), target.size() - 1);
        if (n <= 0) {
            break;
        }
        target.truncate(n);
        // A relative target is resolved against the link's own folder.
        current = QDir(info.absolutePath()).absoluteFilePath(QFile::decodeName(target));
    }
    return current;
}

// Empty when a file can be created in dir, written with 4096 bytes and synced; otherwise the first
// failure's message. The probe file is removed in either case.
QString writeProblem(const QString& dir) {
    QByteArray name = QFile::encodeName(QDir(dir).filePath(QStringLiteral(".probe-XXXXXX")));
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法创建一个文件"));
    }
    // Enough bytes to need a block of the disk.
    const QByteArray bytes(4096, 'x');
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const QString error =
        ok ? QString() : systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法写入一个文件"));
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

Result replaceFile(const QString& path, Parts parts, QString* error, Sync sync, Links links) {
    // With Links::Follow a link's final target is replaced and the link stays; otherwise the path
    // itself is replaced, even if it is a link.
    const QByteArray target = QFile::encodeName(links == Links::Follow ? followLinks(path) : path);
    const QByteArray temp = writeTemporary(target, parts, error, sync);
    if (temp.isEmpty()) {
        return Result::Failed;
    }
    // rename replaces the target in one step, so readers see either the old content or the new,
    // never a mix.
    if (::rename(temp.constData(), target.constData()) != 0) {
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法重命名文件"));
        }
        ::unlink(temp.constData());
        return Result::Failed;
    }
    return Result::Written;
}

Result createFile(const QString& path, Parts parts, QString* error, Sync sync) {
    // No check beforehand: the rename refuses a taken name.
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = writeTemporary(target, parts, error, sync);
    if (temp.isEmpty()) {
        return Result::Failed;
    }
    if (renameNoReplace(temp, target) != 0) {
        // errno is read before unlink can change it; EEXIST from either rename path means the name
        // is taken.
        const bool exists = errno == EEXIST;
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法重命名文件"));
        }
        ::unlink(temp.constData());
        return exists ? Result::Exists : Result::Failed;
    }
    return Result::Written;
}

int createUniqueFile(QByteArray& pathTemplate) {
    // mkostemp creates the file with mode 0600 and writes the chosen name into the caller's
    // template.
    const int fd = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
    // Made readable by others; on failure the new file is removed again and -1 returned.
    if (fd >= 0 && ::fchmod(fd, 0644) != 0) {
        ::close(fd);
        ::unlink(pathTemplate.constData());
        return -1;
    }
    return fd;
}

int createAppendFile(QByteArray& pathTemplate) {
    // Keeps mkostemp's own mode; O_APPEND makes every write go to the end.
    return ::mkostemp(pathTemplate.data(), O_APPEND | O_CLOEXEC);
}

int openReadWrite(const QByteArray& path, QString* problem) {
    // Never through a link: a link in the records folder must not let the
    // program write into a file elsewhere.
    const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // ELOOP is what O_NOFOLLOW gives for a link, and it is reported as a link.
    if (fd < 0) {
        if (problem) {
            *problem = errno == ELOOP ? QCoreApplication::translate("SafeWrite", "符号链接")
                                      : QString::fromLocal8Bit(strerror(errno));
        }
        return -1;
    }
    struct stat st {};
    // O_NONBLOCK lets the open return on a FIFO; fstat then rejects anything that is not a regular
    // file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (problem) {
            *problem = QCoreApplication::translate("SafeWrite", "不是普通文件");
        }
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAtOffset(int fd, QByteArrayView bytes, qint64 offset) {
    // pwrite leaves the descriptor's file offset where it was.
    return writeLoop(bytes, [fd, offset](const char* p, size_t n, qsizetype done) {
        return ::pwrite(fd, p, n, offset + done);
    });
}

// fdatasync skips metadata that is not needed to read the data back.
bool syncData(int fd) {
    return ::fdatasync(fd) == 0;
}

bool truncateFile(int fd, qint64 size) {
    return ::ftruncate(fd, size) == 0;
}

bool isOtherThanFile(const QString& path) {
    struct stat st {};
    // lstat: a link or a folder counts as other than a file, while a missing path is false both
    // here and in isRegularFile.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

Opened openRegularFile(const QString& path, QFile& file, qint64* size, QString* problem,
                       Links links) {
    // size and problem must point to storage: they are written without a check.
    const QByteArray name = QFile::encodeName(path);
    const bool follow = links == Links::Follow;
    struct stat st {};
    // Missing only on ENOENT; any other stat error is left to open, which reports it.
    if ((follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0 &&
        errno == ENOENT) {
        return Opened::Missing;
    }
    // Without blocking: a pipe in its place must not hang the caller.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        *problem = !follow && errno == ELOOP ? QCoreApplication::translate("SafeWrite", "符号链接")
                                             : QString::fromLocal8Bit(strerror(errno));
        return Opened::Refused;
    }
    // After a successful open, file owns fd (AutoCloseHandle); otherwise fd is closed here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = QCoreApplication::translate("SafeWrite", "不是普通文件");
    } else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *problem = file.errorString();
    }
    if (!file.isOpen()) {
        ::close(fd);
        return Opened::Refused;
    }
    *size = st.st_size;
    return Opened::Yes;
}

bool processGone(qint64 pid) {
    // Ids outside 1..INT_MAX cannot be probed and count as gone.
    if (pid <= 0 || pid > INT_MAX) {
        return true;
    }
    // Signal 0 only checks existence; EPERM means the process exists but cannot be signalled, so
    // the /proc check follows.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return true;
    }
    // A process killed but not yet reaped by its parent still answers kill().
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An unreadable stat file counts as still running.
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    // The process name in parentheses may itself contain ')', so the last one is taken; the state
    // letter sits two bytes after it, past a space.
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
    // Z is a zombie and X a dead process.
    return state == 'Z' || state == 'X';
}

int lockFolderBriefly(const QString& dir) {
    // The directory descriptor is the lock's handle; closing it releases the lock.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // Blocks until the exclusive lock is held; an interrupted wait is retried.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

void unlockFolder(int handle) {
    if (handle >= 0) {
        ::close(handle);  // drops the lock
    }
}

QString makeFolderProblem(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Tests by creating the folder and removing it at once: an empty result means it can be made,
    // and an existing path gives the EEXIST message.
    if (::mkdir(name.constData(), 0777) == 0) {
        ::rmdir(name.constData());
        return {};
    }
    return QString::fromLocal8Bit(strerror(errno));
}

}  // namespace safewrite
