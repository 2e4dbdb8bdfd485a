#include "library/Library.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSysInfo>
#include <algorithm>

#include "base/Gb18030.h"
#include "base/SafeWrite.h"
#include "library/LibrarySaver.h"
#include "library/LibraryVolumes.h"

namespace {

constexpr int kTextMax = 128;
constexpr int kFieldSize = 1 + kTextMax;
constexpr char kHeaderText[] = "Kestrowmalin, Inc. Morrigalstane. ";  // 34 bytes + 2 zero bytes

const char* const kChannelNames[] = {"左", "右", "单声"};
const char* const kNotListened = "否";

// Length of the GB18030 character starting at s[i]: 1, 2 or 4 bytes.
int gbCharLength(const QByteArray& s, int i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        return 1;
    }
    if (i + 1 < s.size()) {
        const auto b2 = static_cast<unsigned char>(s[i + 1]);
        if (b2 >= 0x30 && b2 <= 0x39) {
            return 4;
        }
    }
    return 2;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void putLe16(QByteArray& out, uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

LibraryEntry entryFromBytes(const char* p) {
    LibraryEntry e;
    for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
        const char* field = p + f * kFieldSize;
        // A length byte above 128 is garbage: take the whole field.
        const int len = std::min<int>(static_cast<unsigned char>(field[0]), kTextMax);
        e.fields[f] = QByteArray(field + 1, len);
    }
    return e;
}

// `blank`: a field written empty.
void appendEntry(QByteArray& out, const LibraryEntry& e, int blank = -1) {
    for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
        const QByteArray& text = f == blank ? QByteArray() : e.fields[f];
        const int len = std::min<int>(text.size(), kTextMax);
        out.append(static_cast<char>(len));
        out.append(text.constData(), len);
        out.append(kTextMax - len, '\0');
    }
}

}  // namespace

QString LibraryEntry::text(int field) const {
    return Library::decode(fields[field]);
}

void LibraryEntry::setText(int field, const QString& text) {
    fields[field] = Library::encode(text);
}

Library::Library(QString recordsDir, QString fileName)
    : recordsDir_(std::move(recordsDir)),
      fileName_(fileName.isEmpty() ? volumes::kCurrentName : std::move(fileName)),
      saver_(std::make_unique<LibrarySaver>(*this)) {}

Library::~Library() {
    saver_.reset();  // the last save ends before the list goes away
    if (pendingFd_ >= 0) {
        ::close(pendingFd_);  // the file stays until a save lists its entries
    }
}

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
    entries_.clear();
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
    entries_.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray raw = file.read(kEntrySize);
        if (raw.size() < kEntrySize) {
            break;  // stop at the last whole entry
        }
        entries_.push_back(entryFromBytes(raw.constData()));
    }
    return true;
}

void Library::DropMissingFiles() {
    for (LibraryEntry& e : entries_) {
        if (e.fields[LibraryEntry::FileName].isEmpty()) {
            continue;
        }
        // A name that is not a plain file name inside the records folder is
        // never looked up on disk; the entry is kept as it is.
        const QString path = recordingPath(e.text(LibraryEntry::FileName));
        if (path.isEmpty()) {
            continue;
        }
        if (!QFileInfo::exists(path)) {
            e.fields[LibraryEntry::FileName].clear();
        }
    }
    PurgeDeleted();
}

void Library::PurgeDeleted() {
    if (std::erase_if(entries_, [](const LibraryEntry& e) {
            return e.fields[LibraryEntry::FileName].isEmpty();
        }) > 0) {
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
    entries_.push_back(std::move(e));
    noteChanged();
    if (onEntryAdded) {
        onEntryAdded();
    }
}

bool Library::full() const {
    return entries_.size() >= static_cast<size_t>(kMaxEntries);  // the count's 16 bits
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
        name =
            volumes::renameToVolume(QFile::encodeName(safewrite::followLinks(job.target)),
                                    recordsDir_, volumes::dateRange(entries_, recordsDir_), &error);
    }
    if (name.isEmpty()) {
        if (onVolumeClosed) {
            onVolumeClosed(QString(), static_cast<int>(entries_.size()), error);
        }
        return false;
    }
    volumeStep(3);
    const int count = static_cast<int>(entries_.size());
    if (volumeNames_) {
        for (const LibraryEntry& e : entries_) {
            volumeNames_->insert(e.fields[LibraryEntry::FileName]);
        }
    }
    entries_.clear();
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

QByteArray Library::serialize() const {
    QByteArray out;
    const auto count = static_cast<uint16_t>(std::min<size_t>(entries_.size(), kMaxEntries));
    out.reserve(kHeaderSize + kEntrySize * count);
    out.append(kHeaderText, sizeof(kHeaderText) - 1);
    out.append(2, '\0');
    putLe16(out, count);
    for (int i = 0; i < count; ++i) {
        appendEntry(out, entries_[i], LibraryEntry::Mark);  // marks are never saved
    }
    return out;
}

void Library::clearMarks() {
    for (LibraryEntry& e : entries_) {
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
    const bool listed = std::any_of(entries_.begin(), entries_.end(), [&](const auto& x) {
        return x.fields[LibraryEntry::FileName] == name;
    });
    if (listed || listedInVolume(name)) {
        return true;
    }
    if (!full() || closeVolume(nullptr)) {
        entries_.push_back(std::move(e));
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

Library::SaveJob Library::prepareSave() {
    SaveJob job;
    job.bytes = serialize();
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
    job.ok =
        safewrite::replaceFile(job.target, {job.bytes}, &job.error) == safewrite::Result::Written;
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
    if (entries_.empty()) {
        return dropEmptyVolume(error);  // database.dat on disk stays as it is
    }
    if (recordsDir_.isEmpty()) {
        if (error) {
            *error = QStringLiteral("no records folder");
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
            *error = safewrite::systemError("cannot remove file");
        }
        return false;
    }
    return true;
}

void Library::SaveDatabaseInBackground() {
    if (entries_.empty() && isVolume()) {
        dropEmptyVolume(nullptr);
        return;
    }
    if (entries_.empty() || recordsDir_.isEmpty()) {
        return;
    }
    saver_->request(prepareSave());
}

void Library::waitForSaves() {
    saver_->waitIdle();
}

QByteArray Library::encode(const QString& text) {
    // ASCII is the same in GB18030: no converter needed (file names, dates,
    // times and lengths).
    if (isAscii(QStringView(text))) {
        return text.left(kTextMax).toLatin1();
    }
    const QByteArray all = gb18030::encode(text);
    int cut = 0;
    while (cut < all.size()) {
        const int len = gbCharLength(all, cut);
        if (cut + len > kTextMax) {
            break;
        }
        cut += len;
    }
    return all.left(cut);
}

QString Library::decode(const QByteArray& bytes) {
    if (isAscii(QByteArrayView(bytes))) {
        return QString::fromLatin1(bytes);
    }
    return gb18030::decode(bytes);
}

QString Library::channelName(int channel) {
    if (channel < 0 || channel > 2) {
        return {};
    }
    return QString::fromUtf8(kChannelNames[channel]);
}
