#pragma once
// Whole-file writes that never leave a partly written file behind: the bytes
// go to a temporary file beside the target, are flushed to the disk, and only
// then take the target's name. Every write error is seen (QSaveFile in Qt 6.4
// reports a short write to a full disk as success).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QFile;

namespace safewrite {

enum class Result { Written, Exists, Failed };
// Sync::No leaves flushing to the caller (a batch that syncs once at its end).
enum class Sync { Yes, No };

// The file's bytes, written one part after the other (no copy into one block).
using Parts = std::initializer_list<QByteArrayView>;

// Whether a file may be reached through a symbolic link in its place.
enum class Links { Follow, Refuse };

// Replaces the file at `path` if there is one. With Links::Follow a
// symbolic link there is written through (see followLinks); with
// Links::Refuse the link itself is replaced.
Result replaceFile(const QString& path, Parts parts, QString* error = nullptr,
                   Sync sync = Sync::Yes, Links links = Links::Follow);
// Never replaces: gives Exists (and writes nothing) when `path` is taken.
Result createFile(const QString& path, Parts parts, QString* error = nullptr,
                  Sync sync = Sync::Yes);

// Writes the parts to a new temporary file beside `target` (an encoded
// path); returns its name, or an empty array (and no file, the reason in
// `error`) when it cannot be written.
QByteArray writeTemporary(const QByteArray& target, Parts parts, QString* error = nullptr,
                          Sync sync = Sync::Yes);

// Writes all parts one after the other with as few calls as the kernel
// allows; false with errno set.
bool writeParts(int fd, Parts parts);

// A new file in the folder `dir` without a name (O_TMPFILE, the usual
// mode): nothing of it stays after a crash until linkUnnamed names it. -1
// where the file system or the kernel cannot make one.
int openUnnamed(const QByteArray& dir);
// Gives the unnamed file `fd` the name `to`, never over an existing file
// (errno EEXIST then). Returns 0 or -1 as link does.
int linkUnnamed(int fd, const QByteArray& to);

// The path a write to `path` must go to: the final target when `path` is a
// symbolic link (so the link stays a link), else `path` itself.
QString followLinks(const QString& path);

// Gives the file `from` the name `to` unless `to` exists (then errno is
// EEXIST). Returns 0 or -1 as rename does.
int renameNoReplace(const QByteArray& from, const QByteArray& to);

// The system's words for the last error (errno), prefixed with `what`.
// `what` is a text of the "SafeWrite" context (QT_TRANSLATE_NOOP), shown translated.
QString systemError(const char* what);

// Writes all of `bytes` to `fd` (retried on EINTR); false with errno set
// (ENOSPC where the disk took nothing more).
bool writeAll(int fd, QByteArrayView bytes);

// Why nothing can be written in `dir`: the reason a small file cannot be
// created, written and flushed there ("" when it can).
QString writeProblem(const QString& dir);

// The names of the files in `dir` (hidden ones too) that `wanted` takes,
// sorted: one pass over the folder, without wildcard patterns to compile.
QStringList fileNames(const QString& dir, const std::function<bool(const QString&)>& wanted);

// Removes the temporary files that an interrupted write (a crash, a kill, a
// power cut) left in `dir`, when they are older than `minAgeSeconds`, so a
// write still running in another process is never disturbed. Returns how
// many were removed.
int removeLeftovers(const QString& dir, int minAgeSeconds = 3600);

// The plain file calls of the recording journal and the library, one source
// per system (file descriptors as the C library's).

// Creates a new file from `pathTemplate`, whose last six characters
// ("XXXXXX") are replaced in place; readable by all. -1 on failure.
int createUniqueFile(QByteArray& pathTemplate);
// The same for a file that is only ever appended to (mode 0600).
int createAppendFile(QByteArray& pathTemplate);
// Opens an existing regular file for reading and writing, never through a
// symbolic link and without blocking on a pipe; -1 with the reason in
// `problem` otherwise.
int openReadWrite(const QByteArray& path, QString* problem = nullptr);
// Writes all of `bytes` at `offset`; the file position stays where it was.
bool writeAtOffset(int fd, QByteArrayView bytes, qint64 offset);
// The file's data reaches the disk.
bool syncData(int fd);
bool truncateFile(int fd, qint64 size);

// Something other than a regular file (a pipe, a folder, a device) has the
// name `path` itself (a link is not followed).
bool isOtherThanFile(const QString& path);
// A regular file has the name `path` itself (a link is not followed).
bool isRegularFile(const QString& path);
enum class Opened { Yes, Missing, Refused };
// Opens a file for reading that must be a regular one, without blocking on
// a pipe in its place; Refused with the reason in `problem`. With
// Links::Refuse a symbolic link of that name is refused too.
Opened openRegularFile(const QString& path, QFile& file, qint64* size, QString* problem,
                       Links links = Links::Follow);

// The process `pid` of this machine has ended (or never was).
bool processGone(qint64 pid);
// Holds a lock on the folder `dir` itself for a short check-and-change that
// two processes must not interleave; the system drops it when the holder
// dies. Returns a handle for unlockFolder, -1 where none can be taken.
int lockFolderBriefly(const QString& dir);
void unlockFolder(int handle);
// The system's reason the folder `path` cannot be made ("" when it can; it
// is removed again).
QString makeFolderProblem(const QString& path);

}  // namespace safewrite
