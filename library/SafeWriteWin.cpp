// Whole-file writes on Windows: a temporary file made with CREATE_NEW, every
// write checked, FlushFileBuffers, then MoveFileExW (replacing only where the
// caller allows it; MOVEFILE_WRITE_THROUGH returns once the rename is on disk).
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>

#include "library/SafeWrite.h"

namespace safewrite {
namespace {

// Qt's forward slashes become backslashes, and the text becomes the wide string that the W
// functions of Windows take.
std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// FormatMessageW allocates the buffer itself, hence the pointer-to-pointer cast, and LocalFree
// releases it. When the system has no message, n is 0 and the code's number is shown instead.
QString reasonText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = n ? QString::fromWCharArray(text, n).trimmed() : QString::number(code);
    LocalFree(text);
    return reason;
}

// Like the public systemError, but the reason comes from a Windows error code, not errno. `what`
// must be a text of the SafeWrite context so that translate finds it.
QString systemError(const char* what, DWORD code) {
    return QStringLiteral("%1: %2").arg(QCoreApplication::translate("SafeWrite", what),
                                        reasonText(code));
}

// errno for a failed Windows call, so callers read one kind of error.
void setErrnoFrom(DWORD code) {
    // Every code not listed becomes EIO, so callers can still tell "exists", "missing", "refused"
    // and "full" apart from all other failures.
    switch (code) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
    }
}

// Opens through the wide-character C runtime, so names outside the local code page work. Binary
// mode keeps the bytes unchanged, _O_NOINHERIT keeps the descriptor from child processes, and
// _SH_DENYNO lets others open the file meanwhile. Returns -1 with errno set by _wsopen_s.
int openWide(const QString& path, int flags) {
    int fd = -1;
    const std::wstring name = nativePath(path);
    if (_wsopen_s(&fd, name.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0) {
        return -1;
    }
    return fd;
}

// Six characters, as the leftover sweep expects ("*.tmp-??????").
QString randomSuffix() {
    // bounded(36) picks an index from 0 to 35 into the 36 letters and digits, giving 36^6 (about
    // 2.2 billion) names.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) {
        s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(36)]);
    }
    return s;
}

// Each call writes at most 1 GiB (1 << 30) so the count fits a DWORD: a 3 GiB view takes three
// calls.
bool writeAll(HANDLE file, QByteArrayView bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr)) {
            return false;
        }
        // A write that succeeds with 0 bytes would loop forever. It is taken as a full disk so the
        // caller reads ERROR_DISK_FULL.
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

// Writes the bytes to a fresh temporary file beside `target`; returns its name
// or an empty string (and no file) on failure.
QString writeTemporaryFile(const QString& target, Parts parts, QString* error, Sync sync) {
    QString name;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Tries up to 100 random names. CREATE_NEW fails on a taken name, which only means trying
    // again; any other failure, such as no access or a missing folder, ends the search at once.
    // Share mode 0 keeps others from opening the file while it is written.
    for (int tries = 0; tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
        name = target + QStringLiteral(".tmp-") + randomSuffix();
        file = CreateFileW(nativePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    // The reason reported is that of the last attempt, so 100 taken names report
    // ERROR_FILE_EXISTS.
    if (file == INVALID_HANDLE_VALUE) {
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法创建文件"), GetLastError());
        }
        return {};
    }
    // Once a part fails, && skips the remaining writes and the flush, so the failing call's error
    // is still the last one. With Sync::No, FlushFileBuffers is never called.
    bool ok = true;
    for (QByteArrayView part : parts) {
        ok = ok && writeAll(file, part);
    }
    ok = ok && (sync == Sync::No || FlushFileBuffers(file));
    // Saved before CloseHandle, which may replace the last error.
    const DWORD code = GetLastError();
    // The handle is closed in every case. A failed close also counts as a failed write. If the
    // writes succeeded and only the close failed, the close's error is reported. The temporary
    // file is then deleted so no partial file stays.
    if (!CloseHandle(file) || !ok) {
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法写入文件"),
                                 ok ? GetLastError() : code);
        }
        DeleteFileW(nativePath(name).c_str());
        return {};
    }
    return name;
}

}  // namespace

// MoveFileExW replaces a link itself, whatever `links` asks.
Result replaceFile(const QString& path, Parts parts, QString* error, Sync sync, Links) {
    // MOVEFILE_REPLACE_EXISTING lets the finished temporary file take the name over an old file.
    // If the rename fails, the temporary file is deleted so no leftover stays beside the target.
    const QString temp = writeTemporaryFile(path, parts, error, sync);
    if (temp.isEmpty()) {
        return Result::Failed;
    }
    if (!MoveFileExW(nativePath(temp).c_str(), nativePath(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法重命名文件"), GetLastError());
        }
        DeleteFileW(nativePath(temp).c_str());
        return Result::Failed;
    }
    return Result::Written;
}

Result createFile(const QString& path, Parts parts, QString* error, Sync sync) {
    // This early check avoids writing a whole temporary file for a taken name. A file that appears
    // after the check is still caught by the rename below.
    if (QFile::exists(path)) {
        return Result::Exists;
    }
    const QString temp = writeTemporaryFile(path, parts, error, sync);
    if (temp.isEmpty()) {
        return Result::Failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the rename fails on a taken name.
    if (!MoveFileExW(nativePath(temp).c_str(), nativePath(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
        // Saved before DeleteFileW can replace it. An exists code means something took the name
        // between the check and the rename. The error text is then set even though the result is
        // Exists.
        const DWORD code = GetLastError();
        if (error) {
            *error = systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法重命名文件"), code);
        }
        DeleteFileW(nativePath(temp).c_str());
        return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? Result::Exists
                                                                         : Result::Failed;
    }
    return Result::Written;
}

// Reads errno, so it must run right after the failing C-runtime call, before anything else can
// change errno.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QCoreApplication::translate("SafeWrite", what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// _write takes an unsigned count but returns an int, so each call asks for at most INT_MAX bytes.
bool writeAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const int n = _write(fd, p, static_cast<unsigned>(std::min<qsizetype>(left, INT_MAX)));
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The names are encoded bytes and are decoded for the wide-character call. setErrnoFrom turns a
// taken name into EEXIST.
int renameNoReplace(const QByteArray& fromName, const QByteArray& toName) {
    // Without MOVEFILE_REPLACE_EXISTING the rename fails on a taken name.
    if (MoveFileExW(nativePath(QFile::decodeName(fromName)).c_str(),
                    nativePath(QFile::decodeName(toName)).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return 0;
    }
    setErrnoFrom(GetLastError());
    return -1;
}

// Follows the chain one link at a time, at most 40 hops, so a loop of links ends. After 40 hops
// the last path reached is returned, even if it is still a link.
QString followLinks(const QString& path) {
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink()) {
            break;
        }
        current = info.symLinkTarget();
    }
    return current;
}

QString writeProblem(const QString& dir) {
    // Probes the way a real write works: it creates a unique ".probe-" file, writes 4096 bytes,
    // flushes them with _commit and removes the file.
    QByteArray name = QFile::encodeName(QDir(dir).filePath(QStringLiteral(".probe-XXXXXX")));
    const int fd = createUniqueFile(name);
    if (fd < 0) {
        return systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法创建一个文件"));
    }
    // Enough bytes to need a block of the disk.
    const QByteArray bytes(4096, 'x');
    const bool ok = writeAll(fd, bytes) && syncData(fd);
    // The message is built before _close and the removal, either of which could change errno.
    const QString error =
        ok ? QString() : systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法写入一个文件"));
    _close(fd);
    QFile::remove(QFile::decodeName(name));
    return error;
}

namespace {

// Replaces the final XXXXXX with random characters. _O_CREAT | _O_EXCL never opens an existing
// file. A taken name (EEXIST) is retried up to 100 times; any other error stops at once. On
// success the template becomes the name made, e.g. "a.XXXXXX" becomes "a.k3x9q0". On failure it
// stays unchanged.
int createUnique(QByteArray& pathTemplate, int flags) {
    const QString pattern = QFile::decodeName(pathTemplate);
    if (!pattern.endsWith(QStringLiteral("XXXXXX"))) {
        errno = EINVAL;
        return -1;
    }
    for (int tries = 0; tries < 100; ++tries) {
        const QString name = pattern.left(pattern.size() - 6) + randomSuffix();
        const int fd = openWide(name, flags | _O_CREAT | _O_EXCL);
        if (fd >= 0) {
            pathTemplate = QFile::encodeName(name);
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return -1;
}

}  // namespace

int createUniqueFile(QByteArray& pathTemplate) {
    return createUnique(pathTemplate, _O_RDWR);
}

// _O_APPEND moves every write to the current end of the file.
int createAppendFile(QByteArray& pathTemplate) {
    return createUnique(pathTemplate, _O_RDWR | _O_APPEND);
}

// A link, or anything existing that is not a regular file, is refused before opening. A missing
// file passes this check and then fails in openWide, because _O_CREAT is not given; errno's text
// becomes the problem.
int openReadWrite(const QByteArray& path, QString* problem) {
    const QString name = QFile::decodeName(path);
    const QFileInfo info(name);
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        if (problem) {
            *problem = info.isSymLink() ? QCoreApplication::translate("SafeWrite", "符号链接")
                                        : QCoreApplication::translate("SafeWrite", "不是普通文件");
        }
        return -1;
    }
    const int fd = openWide(name, _O_RDWR);
    if (fd < 0 && problem) {
        *problem = QString::fromLocal8Bit(strerror(errno));
    }
    return fd;
}

// A failure gives an empty QString, which encodes to the empty array the header promises.
QByteArray writeTemporary(const QByteArray& target, Parts parts, QString* error, Sync sync) {
    return QFile::encodeName(writeTemporaryFile(QFile::decodeName(target), parts, error, sync));
}

// The first part that fails stops the rest and leaves errno as writeAll set it.
bool writeParts(int fd, Parts parts) {
    for (QByteArrayView part : parts) {
        if (!writeAll(fd, part)) {
            return false;
        }
    }
    return true;
}

// Windows has no unnamed files: callers take the temporary file's way.
int openUnnamed(const QByteArray&) {
    errno = ENOTSUP;
    return -1;
}

// Fails the same way as openUnnamed, whatever it is given.
int linkUnnamed(int, const QByteArray&) {
    errno = ENOTSUP;
    return -1;
}

// Saves the position, seeks to `offset`, writes, and seeks back. The restore runs even after a
// failed write, and the result is true only if both succeed. Example: at position 100, writing 8
// bytes at offset 0 fills bytes 0–7 and leaves the position at 100.
bool writeAtOffset(int fd, QByteArrayView bytes, qint64 offset) {
    const qint64 position = _lseeki64(fd, 0, SEEK_CUR);
    const bool ok =
        position >= 0 && _lseeki64(fd, offset, SEEK_SET) == offset && writeAll(fd, bytes);
    return _lseeki64(fd, position, SEEK_SET) == position && ok;
}

bool syncData(int fd) {
    return _commit(fd) == 0;
}

// _chsize_s takes a 64-bit size. A size larger than the file pads it with zero bytes.
bool truncateFile(int fd, qint64 size) {
    return _chsize_s(fd, size) == 0;
}

// A missing path gives false, so only something that exists and is not a regular file counts.
bool isOtherThanFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

// isFile alone would follow a link to a regular file, so isSymLink rules links out.
bool isRegularFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// `problem` and `size` are written without null checks: a refusal sets `problem`, success sets
// `size`. The link test comes first because exists and isFile look through a link to its target. A
// missing file gives Missing and leaves `problem` alone.
Opened openRegularFile(const QString& path, QFile& file, qint64* size, QString* problem,
                       Links links) {
    // No pipe can take a file's name in a folder on Windows: a plain open.
    const QFileInfo info(path);
    if (links == Links::Refuse && info.isSymLink()) {
        *problem = QCoreApplication::translate("SafeWrite", "符号链接");
        return Opened::Refused;
    }
    if (!info.exists()) {
        return Opened::Missing;
    }
    if (!info.isFile()) {
        *problem = QCoreApplication::translate("SafeWrite", "不是普通文件");
        return Opened::Refused;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return Opened::Refused;
    }
    *size = file.size();
    return Opened::Yes;
}

// Windows process ids are DWORDs, so a pid outside 1 to 0xffffffff counts as gone. If OpenProcess
// fails for another reason, such as denied access, the process counts as running. An opened
// process counts as ended once its exit code is not STILL_ACTIVE.
bool processGone(qint64 pid) {
    if (pid <= 0 || pid > 0xffffffffLL) {
        return true;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    }
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

// No folder locks here: the take-over is not guarded against a second
// program doing the same at the same moment.
int lockFolderBriefly(const QString&) {
    // -1 is the "none can be taken" answer, so callers go on without a lock.
    return -1;
}

// Accepts any handle, -1 included, and does nothing.
void unlockFolder(int) {}

// Makes the folder and removes it again at once. An existing folder fails with the system's
// "already exists" text. The reason has no prefix, unlike systemError.
QString makeFolderProblem(const QString& path) {
    const std::wstring name = nativePath(path);
    if (CreateDirectoryW(name.c_str(), nullptr)) {
        RemoveDirectoryW(name.c_str());
        return {};
    }
    return reasonText(GetLastError());
}

}  // namespace safewrite
