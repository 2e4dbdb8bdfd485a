/*
 * Encodes ended recordings off the calling thread. Submit queues a job under mutex_, and waits
 * while the samples held in memory exceed the bound. The single worker takes jobs in order, writes
 * each through writeEncodedRecording, and posts a call to deliver on receiver_'s thread. Deliver
 * and drain hand the results to each job's callback on that thread. WriteEncodedRecording falls
 * back to a WAV file when encoding fails, reusing the journal by renaming it.
 */
#include "recording/RecordingEncoder.h"

#include <unistd.h>

#include <QFile>
#include <QMetaObject>
#include <memory>

#include "library/SafeWrite.h"

namespace {

// A plain WAV header is 44 bytes, and its data-chunk size sits in its last four bytes, at offset
// 40.
constexpr qint64 kHeaderSize = 44;
constexpr qint64 kReadBlock = 64 * 1024;

// Little-endian: b[at] is the lowest byte, so the bytes 10 00 00 00 give 16.
uint32_t le32(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    }
    return v;
}

// Feeds the journal's samples (as many as its header gives) to the encoder.
bool encodeJournal(const QByteArray& path, SoundEncoder& encoder, QString* error) {
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const QByteArray header = f.read(kHeaderSize);
    if (header.size() != kHeaderSize) {
        *error = QStringLiteral("journal without its header");
        return false;
    }
    // Only as many bytes as the header's data size are encoded; anything after them in the journal
    // is ignored.
    qint64 left = le32(header, 40);
    QByteArray block;
    while (left > 0) {
        // Reads at most 64 KiB at a time, so a long journal is never held whole in memory.
        block = f.read(std::min(left, kReadBlock));
        if (block.isEmpty()) {
            *error = QStringLiteral("journal shorter than its header says");
            return false;
        }
        left -= block.size();
        if (!encoder.write(reinterpret_cast<const uint8_t*>(block.constData()),
                           static_cast<size_t>(block.size()))) {
            *error = QStringLiteral("cannot encode");
            return false;
        }
    }
    return true;
}

bool feed(const PcmRecording& pcm, SoundEncoder& encoder, QString* error) {
    // A journal, when there is one, takes the place of the in-memory samples.
    if (!pcm.journalPath.isEmpty()) {
        return encodeJournal(pcm.journalPath, encoder, error);
    }
    if (!encoder.write(reinterpret_cast<const uint8_t*>(pcm.samples.constData()),
                       static_cast<size_t>(pcm.samples.size()))) {
        *error = QStringLiteral("cannot encode");
        return false;
    }
    return true;
}

QByteArray encode(const PcmRecording& pcm, QString* error) {
    SoundEncoder encoder;
    if (!encoder.begin(pcm.info.format.encodeFormat(), error)) {
        return {};
    }
    const bool fed = feed(pcm, encoder, error);
    // Finish runs even when feeding failed, so the encoder is always ended; a failed feed then
    // discards its output, and an empty array means failure to the caller.
    QByteArray file = encoder.finish(error);
    return fed ? file : QByteArray();
}

// The journal is already the WAV file: it only needs its name.
bool keepAsWav(const PcmRecording& pcm, QString& fileName, const RandomSource& random,
               QString* error) {
    const QString& date = pcm.info.nameDateText();
    const QString& time = pcm.info.nameTimeText();
    fileName = plainRecordFileName(date, time);
    if (pcm.journalPath.isEmpty()) {
        return writeRecordingFile(pcm.dir, fileName, date, time, pcm.samples, random, error,
                                  pcm.syncToDisk);
    }
    // The journal already holds a complete WAV file, so it is only renamed into place and no bytes
    // are copied.
    return renameToFreeName(pcm.journalPath, pcm.dir, fileName, date, time, random, error);
}

}  // namespace

bool writeEncodedRecording(const PcmRecording& pcm, QString& fileName, const RandomSource& random,
                           QString* error, QString* encodeError) {
    QString why;
    const QByteArray file = encode(pcm, &why);
    // An empty result from encode covers every encoding failure, so each of them falls back to
    // WAV.
    if (file.isEmpty()) {
        if (encodeError) {
            *encodeError = why.isEmpty() ? QStringLiteral("cannot encode") : why;
        }
        return keepAsWav(pcm, fileName, random, error);
    }
    fileName = pcm.info.fileName;
    if (!writeEncodedFile(pcm.dir, fileName, pcm.info.nameDateText(), pcm.info.nameTimeText(), file,
                          random, error, pcm.syncToDisk)) {
        return false;
    }
    // The journal is removed only after the encoded file is written; if writing fails, the return
    // above leaves it in place.
    if (!pcm.journalPath.isEmpty()) {
        ::unlink(pcm.journalPath.constData());
    }
    return true;
}

RecordingEncoder::RecordingEncoder(RandomSource random)
    : random_(std::move(random)), worker_([this] { work(); }) {}

RecordingEncoder::~RecordingEncoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void RecordingEncoder::submit(PcmRecording pcm, Finished then) {
    {
        std::unique_lock lock(mutex_);
        // File input read as fast as it goes outruns a slow codec: its
        // recordings wait in memory, up to a bound.
        idle_.wait(lock, [this] { return queuedBytes_ <= kQueuedBytes; });
        queuedBytes_ += pcm.samples.size();
        todo_.push_back({std::move(pcm), std::move(then)});
    }
    wake_.notify_one();
}

int RecordingEncoder::pending() const {
    std::lock_guard lock(mutex_);
    // busy_ counts the job being written, which sits in neither queue.
    return static_cast<int>(todo_.size() + done_.size()) + busy_;
}

void RecordingEncoder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
        if (todo_.empty()) {
            return;  // stopping, and everything handed over is written
        }
        Job job = std::move(todo_.front());
        todo_.pop_front();
        ++busy_;
        // The job's bytes are released as it is taken, and submitters waiting on the bound are
        // woken.
        queuedBytes_ -= job.pcm.samples.size();
        idle_.notify_all();
        // Encoding and writing run without the lock, so submit, pending and deliver are not held
        // up meanwhile.
        lock.unlock();
        Done d{std::move(job.pcm), {}, false, {}, {}};
        d.written = writeEncodedRecording(d.pcm, d.fileName, random_, &d.error, &d.encodeError);
        d.pcm.samples = QByteArray();  // not needed any more
        lock.lock();
        --busy_;
        done_.push_back({std::move(d), std::move(job.then)});
        idle_.notify_all();
        // Each result posts one call; deliver empties done_ on every call, so a later post may
        // find it empty and simply return.
        QMetaObject::invokeMethod(
            &receiver_, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void RecordingEncoder::deliver() {
    for (;;) {
        Result r;
        {
            std::lock_guard lock(mutex_);
            if (done_.empty()) {
                return;
            }
            r = std::move(done_.front());
            done_.pop_front();
        }
        // The callback runs outside the lock, so it may call submit or pending without
        // deadlocking.
        if (r.then) {
            r.then(r.done);
        }
    }
}

void RecordingEncoder::drain() {
    {
        std::unique_lock lock(mutex_);
        // Waits until no job is queued and none is being written; the deliver that follows then
        // reports them all in order.
        idle_.wait(lock, [this] { return todo_.empty() && busy_ == 0; });
    }
    deliver();
}
