// Windows has no per-folder sync for a normal user (flushing a volume needs
// administrator rights): each file in the folder is flushed on its own.
#include <windows.h>

#include <QDir>

#include "base/FolderSync.h"

bool syncFolder(const QString& dir) {
    const QDir folder(dir);
    if (!folder.exists()) {
        return false;
    }
    bool ok = true;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const std::wstring path = QDir::toNativeSeparators(folder.filePath(name)).toStdWString();
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            continue;  // held by someone else: not one of ours to flush
        }
        ok = FlushFileBuffers(file) && ok;
        CloseHandle(file);
    }
    return ok;
}
