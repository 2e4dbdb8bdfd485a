// Whole-file writes on Windows: a temporary file made with CREATE_NEW, every
// write checked, FlushFileBuffers, then MoveFileExW (replacing only where the
// caller allows it; MOVEFILE_WRITE_THROUGH returns once the rename is on disk).
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "library/SafeWrite.h"

namespace safewrite {
namespace {

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString systemError(const char* what, DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = n ? QString::fromWCharArray(text, n).trimmed() : QString::number(code);
    LocalFree(text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), reason);
}

// Six characters, as the leftover sweep expects ("*.tmp-??????").
QString randomSuffix() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) {
        s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(36)]);
    }
    return s;
}

bool writeAll(HANDLE file, QByteArrayView bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr)) {
            return false;
        }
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
QString writeTemporary(const QString& target, Parts parts, QString* error, Sync sync) {
    QString name;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
        name = target + QStringLiteral(".tmp-") + randomSuffix();
        file = CreateFileW(nativePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (error) {
            *error = systemError("cannot create file", GetLastError());
        }
        return {};
    }
    bool ok = true;
    for (QByteArrayView part : parts) {
        ok = ok && writeAll(file, part);
    }
    ok = ok && (sync == Sync::No || FlushFileBuffers(file));
    const DWORD code = GetLastError();
    if (!CloseHandle(file) || !ok) {
        if (error) {
            *error = systemError("cannot write file", ok ? GetLastError() : code);
        }
        DeleteFileW(nativePath(name).c_str());
        return {};
    }
    return name;
}

}  // namespace

Result replaceFile(const QString& path, Parts parts, QString* error, Sync sync) {
    const QString temp = writeTemporary(path, parts, error, sync);
    if (temp.isEmpty()) {
        return Result::Failed;
    }
    if (!MoveFileExW(nativePath(temp).c_str(), nativePath(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error) {
            *error = systemError("cannot rename file", GetLastError());
        }
        DeleteFileW(nativePath(temp).c_str());
        return Result::Failed;
    }
    return Result::Written;
}

Result createFile(const QString& path, Parts parts, QString* error, Sync sync) {
    if (QFile::exists(path)) {
        return Result::Exists;
    }
    const QString temp = writeTemporary(path, parts, error, sync);
    if (temp.isEmpty()) {
        return Result::Failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the rename fails on a taken name.
    if (!MoveFileExW(nativePath(temp).c_str(), nativePath(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        if (error) {
            *error = systemError("cannot rename file", code);
        }
        DeleteFileW(nativePath(temp).c_str());
        return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? Result::Exists
                                                                         : Result::Failed;
    }
    return Result::Written;
}

}  // namespace safewrite
