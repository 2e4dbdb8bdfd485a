/*
 * Keeps a running recording's samples in a journal file (WAV header, then samples) with a .info
 * text beside it, or in memory when no journal can be made, and turns them into the recording file
 * at its end or at the next start. A SampleStore is used as begin, then append repeatedly, then
 * finish or finishPcm and close, or else abandon; every path passes through reset, which closes
 * the descriptor and clears the counts. Ending a journal seals its header at offset 0, flushes,
 * writes the chosen name into the .info, renames, lists the recording, then removes the .info, and
 * each step is reported to the hook. Recovery walks the folder's journals: data files are sealed
 * and renamed as at a live end, and an .info whose data file is gone re-lists a finished
 * recording.
 */
#include "recording/RecordingJournal.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "audio/platform/SoundFileReader.h"
#include "base/SafeWrite.h"
#include "library/Library.h"
#include "recording/ChannelController.h"
#include "recording/RecordingEncoder.h"

namespace {

// While null, reached() does nothing; the store and recovery report through the same hook, so a
// test sees the same steps in both.
void (*stepHook)(journal::Step) = nullptr;

void reached(journal::Step step) {
    if (stepHook) {
        stepHook(step);
    }
}

// Size of the canonical WAV header; a journal's sample bytes start here, so byte k of the samples
// sits at 44 + k.
constexpr int kHeaderSize = 44;
// Appended to a journal's whole path to name its info file, as ".journal-<slot>-XXXXXX.info".
const QString kInfoSuffix = QStringLiteral(".info");

// Writes at `offset` and leaves the file position after the bytes.
bool writeAt(int fd, const QByteArray& bytes, off_t offset) {
    // Fails when the seek lands anywhere but `offset`, as well as when the write fails.
    return ::lseek(fd, offset, SEEK_SET) == offset && safewrite::writeAll(fd, bytes);
}

// Writes at `offset`; the file position stays.
bool putAt(int fd, const QByteArray& bytes, off_t offset) {
    // An empty buffer counts as written, so a recording held entirely in its journal needs no
    // write for its memory tail.
    return bytes.isEmpty() || safewrite::writeAtOffset(fd, bytes, offset);
}

// One key=value per line, the form readInfo parses. Sound, format and name keys are written only
// when they differ from the defaults, so a reader keeps its defaults when they are absent.
QByteArray infoText(const JournalInfo& info) {
    QByteArray text;
    text += "file=" + info.fileName.toUtf8() + '\n';
    text += "date=" + info.date.toUtf8() + '\n';
    text += "time=" + info.time.toUtf8() + '\n';
    text += "channel=" + QByteArray::number(info.channel) + '\n';
    text += "cancel=" + QByteArray::number(info.cancelSeconds) + '\n';
    if (info.sound != SampleFormat{}) {
        text += "rate=" + QByteArray::number(info.sound.rate) + '\n';
        text += "bits=" + QByteArray::number(info.sound.bits) + '\n';
    }
    if (info.format.encoded()) {
        text += "format=" + info.format.name().toUtf8() + '\n';
        text += "opus-kbps=" + QByteArray::number(info.format.opusKbps) + '\n';
    }
    if (!info.nameDate.isEmpty()) {
        text += "namedate=" + info.nameDate.toUtf8() + '\n';
        text += "nametime=" + info.nameTime.toUtf8() + '\n';
    }
    return text;
}

// A link or a pipe named like an .info is refused, without blocking.
bool readInfo(const QString& path, JournalInfo& info, QString* problem = nullptr) {
    QFile f;
    qint64 size = 0;
    QString why;
    const safewrite::Opened opened =
        safewrite::openRegularFile(path, f, &size, &why, safewrite::Links::Refuse);
    // A missing file is reported as "missing"; a refused link, pipe or other failure gives the
    // reason openRegularFile put in `why`.
    if (opened != safewrite::Opened::Yes) {
        if (problem) {
            *problem = path + QStringLiteral(": ") +
                       (opened == safewrite::Opened::Missing ? QStringLiteral("missing") : why);
        }
        return false;
    }
    int found = 0;
    // At most 64 KiB is read. Lines without '=' are skipped, and keys not listed here are ignored.
    for (const QByteArray& line : f.read(64 * 1024).split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0) {
            continue;
        }
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        // Only file, date, time and channel count; the info is accepted only when exactly four
        // were found.
        found += key == "file" || key == "date" || key == "time" || key == "channel";
        if (key == "file") {
            info.fileName = value;
        } else if (key == "date") {
            info.date = value;
        } else if (key == "time") {
            info.time = value;
        } else if (key == "channel") {
            // Forced into 0..2: 7 becomes 2, and a non-number (toInt gives 0) becomes 0.
            info.channel = std::clamp(value.toInt(), 0, 2);
        } else if (key == "cancel") {
            info.cancelSeconds = value.toInt();
        } else if (key == "format") {
            // An unknown format word falls back to WAV, so such a journal is renamed as is rather
            // than encoded.
            info.format.kind = RecordingFormat::parse(value).value_or(RecordingFormat::Kind::Wav);
        } else if (key == "opus-kbps") {
            info.format.opusKbps = value.toInt();
        } else if (key == "rate") {
            // A zero, negative or unparsable rate falls back to the default format's rate.
            info.sound.rate = value.toInt() > 0 ? value.toInt() : SampleFormat{}.rate;
        } else if (key == "bits") {
            // Any bits value other than 16 reads as 8.
            info.sound.bits = value.toInt() == 16 ? 16 : 8;
        } else if (key == "namedate") {
            info.nameDate = value;
        } else if (key == "nametime") {
            info.nameTime = value;
        }
    }
    if (found != 4 && problem) {
        *problem = path + QStringLiteral(": incomplete");
    }
    return found == 4;
}

// Gives the file its recording name, or another free one made from the date
// and time when the name is taken. The .info names the file before the
// file takes the name, so a kill after the rename finds the recording by it.
bool renameToRecording(const QByteArray& from, const QString& dir, QString& fileName,
                       JournalInfo info, const QString& infoPath, safewrite::Sync sync,
                       const RandomSource& random, QString* error) {
    // A name that is not a plain file name is replaced before any rename by a free one made from
    // the naming date and time.
    if (!Library::isPlainFileName(fileName)) {
        fileName = MakeRecordFileName(info.nameDateText(), info.nameTimeText(), dir, random);
    }
    // Runs before each rename attempt: the .info is rewritten with the candidate name (only when
    // it changed) and flushed per `sync`. A kill after the rename thus finds the file under the
    // name it took, and a failed rewrite stops the rename.
    const auto noteName = [&](const QString& name, QString* why) {
        if (name != info.fileName) {
            info.fileName = name;
            if (safewrite::replaceFile(infoPath, {infoText(info)}, why, sync,
                                       safewrite::Links::Refuse) != safewrite::Result::Written) {
                return false;
            }
        }
        // Reported even when the name was unchanged and the .info was left as it was.
        reached(journal::Step::NameChosen);
        return true;
    };
    // `info` is a copy, so each chosen name reaches the .info file only, not the caller's
    // JournalInfo; the caller sees it through `fileName`.
    if (!renameToFreeName(from, dir, fileName, info.nameDateText(), info.nameTimeText(), random,
                          error, noteName)) {
        return false;
    }
    reached(journal::Step::Renamed);
    return true;
}

}  // namespace

// ---- the store --------------------------------------------------------------

SampleStore::~SampleStore() {
    // A recording still running when the program ends without finishing it
    // stays in its journal for the next start.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Empties the store. It closes the journal's descriptor but deletes neither the journal nor its
// .info, so a caller that fails leaves both on disk for recovery.
void SampleStore::reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    finished_ = false;
    failed_ = false;
    journalTried_ = false;
    count_ = journalCount_ = 0;
    dataPath_.clear();
    infoPath_.clear();
    // A small buffer is kept for the next recording; a large one goes back.
    constexpr qsizetype kKeepBytes = 2 * 1024 * 1024;
    // After a 10 MiB recording the buffer is freed; after a 1 MiB one its capacity stays and only
    // its size goes to 0.
    if (memory_.capacity() > kKeepBytes) {
        memory_ = QByteArray();
    } else {
        memory_.resize(0);
    }
}

void SampleStore::begin(const QString& dir, const QString& slotTag, const JournalInfo& info,
                        uint32_t maxSamples, bool syncToDisk, uint32_t journalAfter) {
    // A store reused without close drops its earlier descriptor here.
    reset();
    dir_ = dir;
    slotTag_ = slotTag;
    info_ = info;
    // A 16-bit recording ends on a whole sample.
    maxSamples_ = maxSamples - maxSamples % static_cast<uint32_t>(info.sound.bytesPerSample());
    sync_ = syncToDisk;
    journalAfter_ = journalAfter;
    // The once-a-second flush clock starts at the recording's start.
    lastFlush_ = std::chrono::steady_clock::now();
    // Otherwise spill makes the journal the first time memory holds journalAfter bytes.
    if (journalAfter_ == 0) {
        openJournal();
    }
}

void SampleStore::openJournal() {
    // Tried once per recording: after a failed create, later spills keep the samples in memory
    // instead of retrying.
    if (dir_.isEmpty() || journalTried_) {
        return;
    }
    journalTried_ = true;
    // createUniqueFile replaces the XXXXXX; that path plus ".info" names the info file, the
    // pairing recoverOne relies on.
    QByteArray path =
        QFile::encodeName(QDir(dir_).filePath(QStringLiteral(".journal-%1-XXXXXX").arg(slotTag_)));
    const int fd = safewrite::createUniqueFile(path);
    if (fd < 0) {
        return;  // kept in memory
    }
    infoPath_ = QFile::decodeName(path) + kInfoSuffix;
    // Flushed in every mode: without its .info no journal is recovered.
    if (!safewrite::writeAll(fd, wavHeader(0, info_.sound)) ||
        safewrite::replaceFile(infoPath_, {infoText(info_)}, nullptr, safewrite::Sync::Yes,
                               safewrite::Links::Refuse) != safewrite::Result::Written) {
        ::close(fd);
        ::unlink(path.constData());
        QFile::remove(infoPath_);
        infoPath_.clear();
        return;
    }
    // A journal is adopted only once both its header and its .info are written; until then fd_
    // stays -1 and append keeps samples in memory.
    fd_ = fd;
    dataPath_ = path;
}

// True only when all n bytes reached the journal; on false the caller keeps them in memory
// instead.
bool SampleStore::writeJournal(const char* data, size_t n) {
    if (fd_ < 0 || failed_) {
        return false;  // once a write failed, the rest stays in order in memory
    }
    if (!safewrite::writeAll(fd_, QByteArrayView(data, static_cast<qsizetype>(n)))) {
        // A partial write is overwritten by the retry at the end.
        ::lseek(fd_, kHeaderSize + journalCount_, SEEK_SET);
        // failed_ stays set until reset, so every later buffer goes to memory behind the journal's
        // bytes, and finishing writes memory at 44 + journalCount_, keeping the order.
        failed_ = true;
        return false;
    }
    // The file position stays at 44 + journalCount_ after every successful write.
    journalCount_ += static_cast<qsizetype>(n);
    return true;
}

// Memory is cleared only once the whole buffer reached the journal; on failure it stays, and later
// buffers append behind it.
void SampleStore::spill() {
    openJournal();
    if (writeJournal(memory_.constData(), static_cast<size_t>(memory_.size()))) {
        memory_.resize(0);
    }
}

bool SampleStore::append(const uint8_t* data, size_t n) {
    // Limit 1000, count_ 990 and n 32 store 10 bytes, and append returns false.
    const qsizetype room = static_cast<qsizetype>(maxSamples_) - count_;
    const auto stored =
        static_cast<size_t>(std::clamp<qsizetype>(room, 0, static_cast<qsizetype>(n)));
    if (stored == 0) {
        // Nothing fits: true only for an empty buffer, so once the limit is reached every further
        // buffer reports as not kept.
        return n == 0;
    }
    const char* p = reinterpret_cast<const char*>(data);
    // Memory takes the bytes when journalling is deferred or when the direct journal write failed.
    if (journalAfter_ != 0 || !writeJournal(p, stored)) {
        try {
            memory_.append(p, static_cast<qsizetype>(stored));
        } catch (const std::bad_alloc&) {
            // Out of memory: the buffer is squeezed and these bytes are not counted.
            memory_.squeeze();
            return false;
        }
    }
    count_ += static_cast<qsizetype>(stored);
    // In deferred mode memory moves to the journal each time it reaches journalAfter bytes; after
    // a failed write it only grows.
    if (journalAfter_ != 0 && !failed_ && memory_.size() >= static_cast<qsizetype>(journalAfter_)) {
        spill();
    }
    // Flushes at most once a second; a store with no journal skips it.
    flushEachSecond();
    return stored == n;
}

void SampleStore::flushEachSecond() {
    if (fd_ < 0) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlush_ >= std::chrono::seconds(1)) {
        lastFlush_ = now;
        safewrite::syncData(fd_);
    }
}

// The error names the target path, as "<dir>/<fileName>: <reason>"; fileName may already hold
// another free name by then.
bool SampleStore::finish(QString& fileName, const RandomSource& random, QString* error) {
    QString why;
    if (!finishFile(fileName, random, &why)) {
        // The file it was to become, and the system's reason.
        if (error) {
            *error = QDir(dir_).filePath(fileName) + QStringLiteral(": ") + why;
        }
        return false;
    }
    return true;
}

bool SampleStore::finishFile(QString& fileName, const RandomSource& random, QString* error) {
    // No journal: the whole recording is in memory and is written with its header in one pass.
    if (fd_ < 0) {
        return writeRecordingFile(dir_, fileName, info_.nameDateText(), info_.nameTimeText(),
                                  memory_, random, error, sync_, info_.sound);
    }
    // Order: memory tail after the journal's bytes, then the header with the full byte count at 0,
    // then a flush. The sample bytes come from count_, so 44 + count_ is the file's size.
    const bool ok = putAt(fd_, memory_, kHeaderSize + journalCount_) &&
                    putAt(fd_, wavHeader(static_cast<uint32_t>(count_), info_.sound), 0) &&
                    (!sync_ || safewrite::syncData(fd_));
    if (!ok) {
        *error = safewrite::systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法写入文件"));
        reset();  // the journal stays for the next start
        return false;
    }
    ::close(fd_);
    // Closed before the rename; Sealed is reported once header and samples are written.
    fd_ = -1;
    reached(journal::Step::Sealed);
    // On failure the sealed journal and its .info stay on disk for the next start.
    if (!renameToRecording(dataPath_, dir_, fileName, info_, infoPath_, safewrite::Sync::Yes,
                           random, error)) {
        reset();
        return false;
    }
    // Set only after the rename, so close removes the .info only for a recording that has its
    // name.
    finished_ = true;
    return true;
}

// Hands the recording to an encoder. Without a journal the memory bytes move into out.samples;
// otherwise the journal is sealed as in finishFile and its paths move to `out`, so the reset below
// cannot reach them.
bool SampleStore::finishPcm(PcmRecording& out, QString* error) {
    out.dir = dir_;
    out.info = info_;
    out.syncToDisk = sync_;
    if (fd_ < 0) {
        out.samples = std::exchange(memory_, QByteArray());
        reset();
        return true;
    }
    const bool ok = putAt(fd_, memory_, kHeaderSize + journalCount_) &&
                    putAt(fd_, wavHeader(static_cast<uint32_t>(count_), info_.sound), 0) &&
                    (!sync_ || safewrite::syncData(fd_));
    // `error` may be null here; the journal's paths pass to `out` only when sealing succeeded.
    if (!ok && error) {
        *error = safewrite::systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法写入文件"));
    }
    if (ok) {
        out.journalPath = std::exchange(dataPath_, QByteArray());
        out.infoPath = std::exchange(infoPath_, QString());
    }
    reset();  // the journal stays: with the encoder, or for the next start
    return ok;
}

// Without a journal nothing is dropped.
void SampleStore::keepWritten() {
    if (fd_ < 0) {
        return;
    }
    memory_.resize(0);
    // count_ falls back to what the journal holds, so the header finishing writes later counts
    // only those bytes.
    count_ = journalCount_;
    // A write cut short may have left a piece past the kept samples.
    safewrite::truncateFile(fd_, kHeaderSize + journalCount_);
}

void SampleStore::close() {
    // After the entry: until it is written beside the library, the .info
    // is what finds the recording again.
    if (finished_ && !infoPath_.isEmpty()) {
        reached(journal::Step::EntryPending);
        QFile::remove(infoPath_);
        reached(journal::Step::InfoRemoved);
    }
    // For an unfinished store the journal and .info stay; reset only closes the descriptor.
    reset();
}

void SampleStore::abandon() {
    const bool journal = fd_ >= 0;
    // Copied because reset clears them.
    const QByteArray dataPath = dataPath_;
    const QString infoPath = infoPath_;
    reset();  // closed first: Windows removes no open file
    if (journal) {
        ::unlink(dataPath.constData());
    }
    if (!infoPath.isEmpty()) {
        QFile::remove(infoPath);
    }
}

// ---- recovery at start ----------------------------------------------------

namespace journal {
namespace {

// Compares the encoded name with every entry's file-name field, one by one.
bool isListed(const Library& library, const QString& fileName) {
    const QByteArray name = Library::encode(fileName);
    return std::any_of(library.entries().begin(), library.entries().end(),
                       [&](const auto& e) { return e.fields[LibraryEntry::FileName] == name; });
}

// Whole seconds, truncated: 24000 bytes at 8000 bytes a second gives 3.
QString lengthText(qint64 bytes, const SampleFormat& sound) {
    return ChannelController::elapsedText(static_cast<uint32_t>(bytes / sound.bytesPerSecond()));
}

// Bytes per second of a WAV recording's header (its own, not ours).
int64_t wavBytesPerSecond(const QString& path) {
    // Reads the byte-rate field at offsets 28..31. The loop runs from 31 down, so the
    // little-endian bytes 40 1F 00 00 give 8000.
    QFile f(path);
    const QByteArray h = f.open(QIODevice::ReadOnly) ? f.read(kHeaderSize) : QByteArray();
    int64_t v = 0;
    for (int i = 31; h.size() == kHeaderSize && i >= 28; --i) {
        v = (v << 8) | static_cast<uint8_t>(h[i]);
    }
    // A short or unreadable file, or a zero rate, falls back to the default format's rate.
    return v > 0 ? v : SampleFormat{}.bytesPerSecond();
}

// A WAV recording's length from its size; an encoded one's from its header.
QString fileLengthText(const QFileInfo& file) {
    // Case-insensitive, so NAME.WAV counts as WAV: its seconds are (size - 44) / byte rate, never
    // below 0.
    if (recordSuffix(file.fileName()).compare(QStringLiteral(".wav"), Qt::CaseInsensitive) == 0) {
        const int64_t perSecond = wavBytesPerSecond(file.filePath());
        return ChannelController::elapsedText(
            static_cast<uint32_t>(std::max<qint64>(0, file.size() - kHeaderSize) / perSecond));
    }
    SoundFileReader reader;
    // An encoded file that cannot be opened is listed with length 0.
    const qint64 ms = reader.open(file.filePath()) ? reader.lengthMs() : 0;
    return ChannelController::elapsedText(static_cast<uint32_t>(ms / 1000));
}

// The journal ended (its file has its recording name) but its entry may
// not have been made: a kill between the two.
void listFinished(Library& library, const QString& infoPath, Recovery& r) {
    if (!safewrite::isRegularFile(infoPath) && !safewrite::isOtherThanFile(infoPath)) {
        return;  // its journal's recovery just removed it
    }
    JournalInfo info;
    // Listed only when the file exists under the .info's name and has no entry yet; either way the
    // .info is then removed.
    if (readInfo(infoPath, info) && Library::isPlainFileName(info.fileName)) {
        const QString wav = library.recordingPath(info.fileName);
        if (safewrite::isRegularFile(wav) && !isListed(library, info.fileName)) {
            library.AddKeptRecording(info.fileName, info.date, info.time,
                                     fileLengthText(QFileInfo(wav)), info.channel);
            reached(Step::EntryPending);
            ++r.listed;
        }
    }
    QFile::remove(infoPath);
    reached(Step::InfoRemoved);
}

// The journal's samples as a finished WAV file: its header, the size of
// whole samples, flushed. False with the reason.
bool seal(int fd, qint64 samples, const SampleFormat& sound, QString* why) {
    // The header goes first, then the cut to 44 + samples drops a half sample or anything past the
    // limit, then the flush.
    const bool ok = writeAt(fd, wavHeader(static_cast<uint32_t>(samples), sound), 0) &&
                    safewrite::truncateFile(fd, kHeaderSize + samples) && safewrite::syncData(fd);
    if (!ok) {
        *why = safewrite::systemError(QT_TRANSLATE_NOOP("SafeWrite", "无法写入文件"));
    }
    return ok;
}

// Gives a recovered journal its recording name, encoded first when its
// recording was to be FLAC or Opus.
bool endRecovered(const QByteArray& journal, const QString& dir, QString& fileName,
                  const JournalInfo& info, const QString& infoPath, const RandomSource& random,
                  QString* why) {
    // A WAV recording only needs its name; FLAC or Opus is encoded from the journal as PCM input.
    if (!info.format.encoded()) {
        return renameToRecording(journal, dir, fileName, info, infoPath, safewrite::Sync::Yes,
                                 random, why);
    }
    PcmRecording pcm;
    pcm.dir = dir;
    pcm.info = info;
    pcm.journalPath = journal;
    // A non-plain name is replaced by the plain one with the format's suffix, such as ".flac".
    if (!Library::isPlainFileName(info.fileName)) {
        pcm.info.fileName =
            plainRecordFileName(info.nameDateText(), info.nameTimeText(), info.format.suffix());
    }
    return writeEncodedRecording(pcm, fileName, random, why);
}

void recoverOne(Library& library, const QString& dataPath, const RandomSource& random,
                Recovery& r) {
    const QString infoPath = dataPath + kInfoSuffix;
    // Read before sealing changes it; it can become r.interrupted.
    const QDateTime modified = QFileInfo(dataPath).lastModified();
    const QByteArray name = QFile::encodeName(dataPath);
    QString why;
    // Only a regular file of the folder itself: never written through a link.
    const int fd = safewrite::openReadWrite(name, &why);
    if (fd < 0) {
        r.problems << dataPath + QStringLiteral(": ") + why;
        return;
    }
    const qint64 size = QFileInfo(dataPath).size();
    JournalInfo info;
    // Without a usable .info a header-only journal is deleted; one holding samples is left and
    // reported.
    if (!readInfo(infoPath, info, &why)) {
        ::close(fd);
        if (size <= kHeaderSize) {
            QFile::remove(dataPath);  // made, but nothing recorded into it
        } else {
            r.problems << dataPath + QStringLiteral(": ") + why;
        }
        return;
    }
    const qint64 width = info.sound.bytesPerSample();
    // Capped at what a WAV header can describe: size 1045 with 2-byte samples gives 1001 bytes,
    // then 1000.
    const qint64 bytes = std::min<qint64>(std::max<qint64>(0, size - kHeaderSize), kMaxWavSamples);
    const qint64 samples = bytes - bytes % width;  // a sample cut by the kill goes
    // Shorter than its Cancel seconds: both files go and the journal counts as discarded, as a
    // live recording would be dropped.
    if (info.sound.msOf(samples) < static_cast<qint64>(info.cancelSeconds) * 1000) {
        ::close(fd);
        QFile::remove(dataPath);
        QFile::remove(infoPath);
        ++r.discarded;
        return;
    }
    const bool sealed = seal(fd, samples, info.sound, &why);
    ::close(fd);
    // Starts as the .info's name; endRecovered may replace it with another free one.
    QString fileName = info.fileName;
    if (!sealed) {
        r.problems << dataPath + QStringLiteral(": ") + why;
        return;
    }
    reached(Step::Sealed);
    // Listed only once it has its name; a failure leaves the sealed journal for a later start.
    if (!endRecovered(name, library.recordsDir(), fileName, info, infoPath, random, &why)) {
        r.problems << dataPath + QStringLiteral(": ") + why;
        return;
    }
    library.AddKeptRecording(fileName, info.date, info.time, lengthText(samples, info.sound),
                             info.channel);
    reached(Step::EntryPending);
    QFile::remove(infoPath);
    reached(Step::InfoRemoved);
    ++r.recordings;
    // Keeps the latest modification time among the recovered journals.
    if (!r.interrupted.isValid() || modified > r.interrupted) {
        r.interrupted = modified;
    }
}

}  // namespace

void setStepHook(void (*hook)(Step)) {
    stepHook = hook;
}

// Returns data files and their .info files alike; names containing ".tmp-" are left out.
QStringList findJournals(const QString& dir) {
    QStringList out;
    const QStringList names = safewrite::fileNames(
        dir, [](const QString& name) { return name.startsWith(QStringLiteral(".journal-")); });
    for (const QString& n : names) {
        if (!n.contains(QStringLiteral(".tmp-"))) {
            out << QDir(dir).filePath(n);
        }
    }
    return out;
}

Recovery recover(Library& library, const RandomSource& random) {
    Recovery r;
    // Starts with the count listUnsavedEntries returns; listFinished adds to it.
    r.listed = library.listUnsavedEntries();
    for (const QString& path : findJournals(library.recordsDir())) {
        // A .info is handled on its own only when its data file is gone; otherwise recoverOne
        // reads it for its data file.
        if (!path.endsWith(kInfoSuffix)) {
            recoverOne(library, path, random, r);
        } else if (const QString data = path.left(path.size() - kInfoSuffix.size());
                   !safewrite::isRegularFile(data) && !safewrite::isOtherThanFile(data)) {
            listFinished(library, path, r);
        }
    }
    // Saved once, after every journal, and only when entries were added.
    if (r.recordings + r.listed > 0) {
        QString error;
        if (!library.SaveDatabase(&error)) {
            r.problems << library.databasePath() + QStringLiteral(": ") + error;
        }
    }
    return r;
}

}  // namespace journal
