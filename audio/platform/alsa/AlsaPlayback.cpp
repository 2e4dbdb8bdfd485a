#include "audio/platform/alsa/AlsaPlayback.h"

#include <alsa/asoundlib.h>

#include <QMetaObject>
#include <algorithm>
#include <chrono>

namespace {

constexpr unsigned kLatencyUs = 200000;  // device buffer: short, so stop and pause act soon
constexpr int64_t kChunkFrames = 400;

QString alsaError(const char* what, int err) {
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                        QString::fromUtf8(snd_strerror(err)));
}

}  // namespace

AlsaPlayback::AlsaPlayback(QString device)
    : device_(std::move(device)), mainContext_(std::make_unique<QObject>()) {}

AlsaPlayback::~AlsaPlayback() {
    close();
}

bool AlsaPlayback::open(const QString& path) {
    close();
    error_.clear();
    PcmSound sound;
    if (!LoadPcmSound(path, sound, &error_)) {
        return false;
    }
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, device_.toUtf8().constData(), SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        error_ = alsaError("snd_pcm_open", err);
        return false;
    }
    const snd_pcm_format_t format =
        sound.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    err = snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, sound.channels,
                             sound.sampleRate, 1, kLatencyUs);
    if (err < 0) {
        error_ = alsaError("snd_pcm_set_params", err);
        snd_pcm_close(pcm);
        return false;
    }
    sound_ = std::move(sound);
    pcm_ = pcm;
    playedFrames_ = 0;
    return true;
}

bool AlsaPlayback::play() {
    if (!pcm_) {
        error_ = QStringLiteral("no file open");
        return false;
    }
    if (running_) {
        return resume();
    }
    joinWorker();
    int64_t start = playedFrames_;
    if (start >= sound_.frames()) {
        start = 0;  // played to the end before: from the top
    }
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
        pauseRequested_ = false;
    }
    const uint64_t generation = ++generation_;
    running_ = true;
    worker_ = std::thread([this, start, generation] { run(start, generation); });
    return true;
}

void AlsaPlayback::stop() {
    joinWorker();
}

bool AlsaPlayback::pause() {
    if (!running_) {
        return false;
    }
    std::unique_lock lock(mutex_);
    pauseRequested_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return pausedHeld_ || !running_; });
    return true;
}

bool AlsaPlayback::resume() {
    if (!running_) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        pauseRequested_ = false;
    }
    wake_.notify_all();
    return true;
}

void AlsaPlayback::close() {
    joinWorker();
    if (pcm_) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    sound_ = PcmSound{};
    playedFrames_ = 0;
}

int64_t AlsaPlayback::position() const {
    return sound_.framesToMs(playedFrames_);
}

int64_t AlsaPlayback::length() const {
    return sound_.framesToMs(sound_.frames());
}

void AlsaPlayback::joinWorker() {
    if (!worker_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void AlsaPlayback::post(uint64_t generation) {
    // Runs on the main thread; a notification from an older play is dropped.
    QMetaObject::invokeMethod(
        mainContext_.get(),
        [this, generation] {
            if (generation == generation_ && onNotify) {
                onNotify();
            }
        },
        Qt::QueuedConnection);
}

// The worker: writes the samples, waits while paused, waits for the device to
// play what it holds, and reports the end.
void AlsaPlayback::run(int64_t startFrame, uint64_t generation) {
    int64_t frame = startFrame;
    playedFrames_ = frame;
    const int err = snd_pcm_prepare(pcm_);
    const End end = err < 0 ? End::Failed : writeAll(frame);
    snd_pcm_drop(pcm_);
    if (end == End::Finished) {
        playedFrames_ = sound_.frames();
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();  // a pause waiting for this play
    post(generation);
}

AlsaPlayback::End AlsaPlayback::writeAll(int64_t& frame) {
    const int64_t total = sound_.frames();
    const int frameBytes = sound_.frameBytes();
    for (;;) {
        if (!holdWhilePaused(frame)) {
            return End::Stopped;
        }
        if (frame >= total) {
            bool done = false;
            if (!drainStep(total, done)) {
                return End::Failed;
            }
            if (done) {
                return End::Finished;
            }
            continue;
        }
        const int64_t n = std::min(kChunkFrames, total - frame);
        snd_pcm_sframes_t r = snd_pcm_writei(pcm_, sound_.data.constData() + frame * frameBytes, n);
        if (r < 0) {
            r = snd_pcm_recover(pcm_, static_cast<int>(r), 1);
            if (r < 0) {
                return End::Failed;
            }
            continue;
        }
        frame += r;
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) < 0) {
            delay = 0;
        }
        playedFrames_ = std::max<int64_t>(0, frame - delay);
    }
}

// Returns false when stopped. On a pause the device drops what it holds and
// `frame` goes back to the first frame not yet heard.
bool AlsaPlayback::holdWhilePaused(int64_t& frame) {
    std::unique_lock lock(mutex_);
    if (stopRequested_) {
        return false;
    }
    if (!pauseRequested_) {
        return true;
    }
    lock.unlock();
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0) {
        delay = 0;
    }
    frame = std::max<int64_t>(0, frame - delay);
    playedFrames_ = frame;
    snd_pcm_drop(pcm_);
    lock.lock();
    pausedHeld_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return stopRequested_ || !pauseRequested_; });
    pausedHeld_ = false;
    if (stopRequested_) {
        return false;
    }
    lock.unlock();
    return snd_pcm_prepare(pcm_) >= 0;
}

// All samples are written: starts the device if the file was shorter than its
// start threshold, then waits a little for it to play them out.
bool AlsaPlayback::drainStep(int64_t total, bool& done) {
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) {
        return false;
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 ||
        delay <= 0) {
        done = true;
        return true;
    }
    playedFrames_ = std::max<int64_t>(0, total - delay);
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(10),
                   [this] { return stopRequested_ || pauseRequested_; });
    return true;
}
