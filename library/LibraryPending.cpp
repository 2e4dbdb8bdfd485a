#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "base/SafeWrite.h"
#include "library/Library.h"
#include "library/LibraryFormat.h"

using library_format::appendEntry;
using library_format::entryFromBytes;

// Entries kept but not yet saved: a file each (.unsaved-<name>), or one
// batch file for file input; listed again at the next start.
QString Library::pendingPath(const QByteArray& fileName) const {
    return QDir(recordsDir_).filePath(QStringLiteral(".unsaved-") + decode(fileName));
}

void Library::writePending(const LibraryEntry& e) {
    if (recordsDir_.isEmpty() || !isPlainFileName(e.text(LibraryEntry::FileName))) {
        return;
    }
    QByteArray bytes;
    appendEntry(bytes, e, LibraryEntry::Mark);
    if (pendingInOneFile_ && appendPending(bytes)) {
        return;
    }
    const QString path = pendingPath(e.fields[LibraryEntry::FileName]);
    const auto sync = syncPending_ ? safewrite::Sync::Yes : safewrite::Sync::No;
    if (safewrite::replaceFile(path, {bytes}, nullptr, sync, safewrite::Links::Refuse) ==
        safewrite::Result::Written) {
        pending_.push_back(path);
    }
}

bool Library::appendPending(const QByteArray& bytes) {
    if (pendingFd_ < 0) {
        QByteArray path =
            QFile::encodeName(QDir(recordsDir_).filePath(QStringLiteral(".unsaved.batch-XXXXXX")));
        const int fd = safewrite::createAppendFile(path);
        if (fd < 0) {
            return false;
        }
        pendingFd_ = fd;
        pendingFile_ = QFile::decodeName(path);
        pendingFileEntries_ = 0;
        pending_.push_back(pendingFile_);
    }
    // A write cut short leaves a piece of an entry, which the next start
    // skips; the entry then goes into a file of its own.
    if (!safewrite::writeAll(pendingFd_, bytes)) {
        return false;
    }
    ++pendingFileEntries_;
    return true;
}

bool Library::takeUnsavedEntry(const char* raw, int& added) {
    LibraryEntry e = entryFromBytes(raw);
    const QByteArray& name = e.fields[LibraryEntry::FileName];
    const QString wav = recordingPath(decode(name));
    if (wav.isEmpty() || !safewrite::isRegularFile(wav)) {
        return false;
    }
    const bool listed = std::any_of(entries_->begin(), entries_->end(), [&](const auto& x) {
        return x.fields[LibraryEntry::FileName] == name;
    });
    if (listed || listedInVolume(name)) {
        return true;
    }
    if (!full() || closeVolume(nullptr)) {
        own().push_back(std::move(e));
        ++added;
    }
    return true;
}

int Library::listUnsavedEntries() {
    int added = 0;
    if (recordsDir_.isEmpty()) {
        return 0;
    }
    // A file per entry, and the files of batches (file input) that hold
    // their entries one after the other.
    const QStringList found = safewrite::fileNames(recordsDir_, [](const QString& name) {
        return name.startsWith(QStringLiteral(".unsaved-")) ||
               name.startsWith(QStringLiteral(".unsaved.batch-"));
    });
    for (const QString& name : found) {
        const QFileInfo info(QDir(recordsDir_).filePath(name));
        if (info.fileName().contains(QStringLiteral(".tmp-"))) {
            continue;  // a write that did not finish
        }
        const bool ownFile = info.fileName().startsWith(QStringLiteral(".unsaved-"));
        // Without blocking, and never through a link: a pipe or a link
        // named like these files is not ours and is removed.
        QFile f;
        qint64 size = 0;
        QString problem;
        QByteArray raw;
        if (safewrite::openRegularFile(info.filePath(), f, &size, &problem,
                                       safewrite::Links::Refuse) == safewrite::Opened::Yes) {
            raw = ownFile ? f.read(kEntrySize) : f.readAll();
        }
        if (raw.size() < kEntrySize ||
            (ownFile &&
             pendingPath(entryFromBytes(raw.constData()).fields[LibraryEntry::FileName]) !=
                 info.filePath())) {
            QFile::remove(info.filePath());
            continue;
        }
        // A piece of an entry at the end (a write cut short) is left out.
        bool anyRecording = false;
        for (qsizetype at = 0; at + kEntrySize <= raw.size(); at += kEntrySize) {
            anyRecording = takeUnsavedEntry(raw.constData() + at, added) || anyRecording;
        }
        if (!anyRecording) {
            QFile::remove(info.filePath());
            continue;
        }
        pending_.push_back(info.filePath());  // gone once a save lists it
    }
    if (added > 0) {
        noteChanged();
        if (onEntryAdded) {
            onEntryAdded();
        }
    }
    return added;
}
