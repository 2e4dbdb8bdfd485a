#include "library/Library.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSysInfo>
#include <algorithm>
#include <atomic>

#include "base/Gb18030.h"
#include "base/SafeWrite.h"
#include "library/LibraryFormat.h"
#include "library/LibrarySaver.h"
#include "library/LibraryVolumes.h"

using library_format::appendEntry;
using library_format::entryFromBytes;

namespace {

const char* const kNotListened = "否";

}  // namespace

Library::Library(QString recordsDir, QString fileName)
    : recordsDir_(std::move(recordsDir)),
      fileName_(fileName.isEmpty() ? volumes::kCurrentName : std::move(fileName)),
      entries_(std::make_shared<std::vector<LibraryEntry>>()),
      saver_(std::make_unique<LibrarySaver>(*this)) {}

Library::~Library() {
    saver_.reset();  // the last save ends before the list goes away
    if (pendingFd_ >= 0) {
        ::close(pendingFd_);  // the file stays until a save lists its entries
    }
}

std::vector<LibraryEntry>& Library::own() {
    if (entries_.use_count() > 1) {
        entries_ = std::make_shared<std::vector<LibraryEntry>>(*entries_);
    } else {
        // Pairs with the worker's release of its share: its reads are over.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *entries_;
}

QString Library::databasePath() const {
    return QDir(recordsDir_).filePath(fileName_);
}

bool Library::isVolume() const {
    return fileName_ != volumes::kCurrentName;
}

bool Library::isPlainFileName(const QString& fileName) {
    return !fileName.isEmpty() && !fileName.contains(u'/') && !fileName.contains(u'\\') &&
           !fileName.contains(QStringLiteral("..")) && !fileName.contains(QChar(0));
}

QString Library::recordingPath(const QString& fileName) const {
    if (!isPlainFileName(fileName)) {
        return {};
    }
    return QDir(recordsDir_).filePath(fileName);
}

QString Library::recordingFile(const QString& fileName) const {
    const QString path = recordingPath(fileName);
    return !path.isEmpty() && safewrite::isRegularFile(path) ? path : QString();
}

QString Library::savedBesidePath() const {
    return QDir(recordsDir_).filePath(besideName_);
}

bool Library::LoadDatabase(QString* error) {
    // A save of this list still being written would otherwise be read as
    // the older file, and the next save would drop what it added.
    waitForSaves();
    entries_ = std::make_shared<std::vector<LibraryEntry>>();
    noteChanged();
    unreadable_ = damaged_ = false;
    volumeNames_.reset();
    if (recordsDir_.isEmpty()) {
        return true;  // no records folder: nothing to read, and never the current one
    }
    safewrite::removeLeftovers(recordsDir_);
    QFile file;
    qint64 size = 0;
    QString problem;
    const safewrite::Opened opened =
        safewrite::openRegularFile(databasePath(), file, &size, &problem);
    if (opened == safewrite::Opened::Missing) {
        return true;
    }
    if (opened == safewrite::Opened::Refused) {
        unreadable_ = true;
        besideName_ =
            QStringLiteral("database-%1.dat")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        if (error) {
            *error = problem;
        }
        return false;
    }
    const QByteArray header = file.read(kHeaderSize);
    const int count = header.size() < kHeaderSize
                          ? 0  // too short to hold a count: empty library
                          : static_cast<unsigned char>(header[36]) |
                                (static_cast<unsigned char>(header[37]) << 8);
    damaged_ = size != kHeaderSize + static_cast<qint64>(kEntrySize) * count;
    std::vector<LibraryEntry>& entries = *entries_;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray raw = file.read(kEntrySize);
        if (raw.size() < kEntrySize) {
            break;  // stop at the last whole entry
        }
        entries.push_back(entryFromBytes(raw.constData()));
    }
    return true;
}

void Library::DropMissingFiles() {
    // Indexed through entries_ each time: own() may put a copy there.
    for (size_t i = 0; i < entries_->size(); ++i) {
        const LibraryEntry& e = (*entries_)[i];
        if (e.fields[LibraryEntry::FileName].isEmpty()) {
            continue;
        }
        // A name that is not a plain file name inside the records folder is
        // never looked up on disk; the entry is kept as it is.
        const QString path = recordingPath(e.text(LibraryEntry::FileName));
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            // A list a worker holds is copied only here, for a change.
            own()[i].fields[LibraryEntry::FileName].clear();
        }
    }
    PurgeDeleted();
}

void Library::PurgeDeleted() {
    const auto nameless = [](const LibraryEntry& e) {
        return e.fields[LibraryEntry::FileName].isEmpty();
    };
    // Looked for first: a list a worker holds is copied only for a change.
    if (std::any_of(entries_->begin(), entries_->end(), nameless)) {
        std::erase_if(own(), nameless);
        noteChanged();
    }
}

LibraryEntry Library::makeEntry(const QString& fileName, const QString& date, const QString& time,
                                const QString& length, int channel) const {
    LibraryEntry e;
    e.setText(LibraryEntry::FileName, fileName);
    e.setText(LibraryEntry::Date, date);
    e.setText(LibraryEntry::Time, time);
    e.setText(LibraryEntry::Channel, channelName(channel));
    e.setText(LibraryEntry::Length, length);
    e.setText(LibraryEntry::Listened, QString::fromUtf8(kNotListened));
    return e;
}

void Library::pushEntry(LibraryEntry e) {
    own().push_back(std::move(e));
    noteChanged();
    if (onEntryAdded) {
        onEntryAdded();
    }
}

bool Library::full() const {
    return entries_->size() >= static_cast<size_t>(kMaxEntries);  // the count's 16 bits
}

bool Library::AddEntry(const QString& fileName, const QString& date, const QString& time,
                       const QString& length, int channel) {
    if (full() && !closeVolume(nullptr)) {
        return false;
    }
    pushEntry(makeEntry(fileName, date, time, length, channel));
    return true;
}

void Library::volumeStep(int step) const {
    if (onVolumeStep) {
        onVolumeStep(step);
    }
}

bool Library::closeVolume(const LibraryEntry* incoming) {
    if (isVolume() || recordsDir_.isEmpty()) {
        return false;  // a volume stays as it was closed
    }
    saver_->cancelWaiting();
    waitForSaves();
    // The full list is saved as it stands (its own pending files go once
    // it is), then its file is renamed: at no moment do two files list an
    // entry, and the new entry waits in its pending file until the fresh
    // list is saved.
    SaveJob job = prepareSave();
    if (incoming) {
        writePending(*incoming);
    }
    volumeStep(1);
    performSave(job);
    finishSave(job);
    QString error = job.error;
    QString name;
    if (job.ok) {
        volumeStep(2);
        name = volumes::renameToVolume(QFile::encodeName(safewrite::followLinks(job.target)),
                                       recordsDir_, volumes::dateRange(*entries_, recordsDir_),
                                       &error);
    }
    if (name.isEmpty()) {
        if (onVolumeClosed) {
            onVolumeClosed(QString(), static_cast<int>(entries_->size()), error);
        }
        return false;
    }
    volumeStep(3);
    const int count = static_cast<int>(entries_->size());
    if (volumeNames_) {
        for (const LibraryEntry& e : *entries_) {
            volumeNames_->insert(e.fields[LibraryEntry::FileName]);
        }
    }
    entries_ = std::make_shared<std::vector<LibraryEntry>>();
    damaged_ = false;
    noteChanged();
    if (onVolumeClosed) {
        onVolumeClosed(QDir(recordsDir_).filePath(name), count, QString());
    }
    return true;
}

bool Library::listedInVolume(const QByteArray& fileName) {
    if (!volumeNames_) {
        volumeNames_.emplace();
        for (const volumes::Volume& v : volumes::find(recordsDir_)) {
            Library volume(recordsDir_, v.fileName);
            volume.LoadDatabase();
            for (const LibraryEntry& e : volume.entries()) {
                volumeNames_->insert(e.fields[LibraryEntry::FileName]);
            }
        }
    }
    return volumeNames_->contains(fileName);
}

void Library::clearMarks() {
    const auto marked = [](const LibraryEntry& e) {
        return !e.fields[LibraryEntry::Mark].isEmpty();
    };
    if (std::none_of(entries_->begin(), entries_->end(), marked)) {
        return;  // a list a worker holds is copied only for a change
    }
    for (LibraryEntry& e : own()) {
        e.fields[LibraryEntry::Mark].clear();
    }
}

bool Library::AddKeptRecording(const QString& fileName, const QString& date, const QString& time,
                               const QString& length, int channel) {
    LibraryEntry e = makeEntry(fileName, date, time, length, channel);
    const bool rolled = full();
    if (rolled && !closeVolume(&e)) {
        return false;  // its pending file, if written, lists it at the next start
    }
    if (!rolled) {
        writePending(e);
    }
    pushEntry(std::move(e));
    return true;
}

Library::SaveJob Library::prepareSave() {
    SaveJob job;
    // The list itself is shared, not copied: a change meanwhile copies it
    // (see own()), and the bytes are made on the saver's thread.
    job.entries = entries_;
    job.pending = pending_;
    job.pendingFileEntries = pendingFileEntries_;
    if (unreadable_) {
        // Never written over: the entries go beside it.
        job.target = savedBesidePath();
        job.beside = true;
        return job;
    }
    job.target = databasePath();
    if (damaged_ && !damagedCopied_) {
        damagedCopied_ = true;  // one copy, even with saves queued behind this one
        job.copyFrom = safewrite::followLinks(databasePath());
        job.copyTo = QDir(recordsDir_)
                         .filePath(QStringLiteral("database-damaged-original-%1.dat")
                                       .arg(QDateTime::currentDateTime().toString(
                                           QStringLiteral("yyyyMMdd-HHmmss"))));
    }
    return job;
}

bool Library::performSave(SaveJob& job) {
    if (!job.copyFrom.isEmpty()) {
        QFile original(job.copyFrom);
        if (original.exists()) {
            if (!original.open(QIODevice::ReadOnly)) {
                job.error = original.errorString();
                return job.ok = false;
            }
            const QByteArray bytes = original.readAll();
            if (safewrite::createFile(job.copyTo, {bytes}, &job.error) ==
                safewrite::Result::Failed) {
                return job.ok = false;  // never replaced before its copy exists
            }
            job.copied = true;
        }
    }
    // Written beside the old file and renamed over it, so a crash or a full
    // disk leaves the previous library whole.
    const QByteArray bytes = serialize(*job.entries);
    job.entries.reset();  // the last share of an old list goes here, not on the owner's thread
    job.ok = safewrite::replaceFile(job.target, {bytes}, &job.error) == safewrite::Result::Written;
    return job.ok;
}

void Library::finishSave(const SaveJob& job) {
    if (!job.copyFrom.isEmpty() && !job.copied) {
        damagedCopied_ = false;  // the next save tries again
    }
    if (job.copied && onNotice) {
        onNotice(Notice::DamagedCopied, job.copyTo);
    }
    if (!job.ok) {
        return;
    }
    // The batch file stays while it holds entries this save did not list.
    const bool batchListed = pendingFileEntries_ == job.pendingFileEntries;
    const QSet<QString> done(job.pending.begin(), job.pending.end());
    for (const QString& path : job.pending) {
        if (path == pendingFile_) {
            if (!batchListed) {
                continue;
            }
            ::close(pendingFd_);
            pendingFd_ = -1;
            pendingFile_.clear();
            pendingFileEntries_ = 0;
        }
        QFile::remove(path);
    }
    std::erase_if(pending_,
                  [&](const QString& path) { return done.contains(path) && path != pendingFile_; });
    if (job.beside && !besideNoticed_) {
        besideNoticed_ = true;
        if (onNotice) {
            onNotice(Notice::SavedBeside, job.target);
        }
    }
}

bool Library::SaveDatabase(QString* error) {
    saver_->cancelWaiting();
    waitForSaves();
    if (entries_->empty()) {
        return dropEmptyVolume(error);  // database.dat on disk stays as it is
    }
    if (recordsDir_.isEmpty()) {
        if (error) {
            *error = QCoreApplication::translate("Library", "没有录音文件夹");
        }
        return false;
    }
    SaveJob job = prepareSave();
    performSave(job);
    finishSave(job);
    if (!job.ok && error) {
        *error = job.error;
    }
    return job.ok;
}

bool Library::dropEmptyVolume(QString* error) {
    if (!isVolume() || unreadable_ || !QFileInfo::exists(databasePath())) {
        return true;
    }
    if (!QFile::remove(databasePath())) {
        if (error) {
            *error = safewrite::systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法删除文件"));
        }
        return false;
    }
    return true;
}

void Library::SaveDatabaseInBackground() {
    if (entries_->empty() && isVolume()) {
        dropEmptyVolume(nullptr);
        return;
    }
    if (entries_->empty() || recordsDir_.isEmpty()) {
        return;
    }
    saver_->request(prepareSave());
}

void Library::waitForSaves() {
    saver_->waitIdle();
}
