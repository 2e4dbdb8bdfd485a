/*
 * Plays a loaded PCM sound on an ALSA playback device from a worker thread of its own. open loads
 * the file and sets up the device, and play starts run on the worker. run writes the samples in
 * chunks through writeAll, either as stored or through writeConverted when the device runs at
 * another rate, and derives playedFrames_ from the device's delay. pause, resume and stop reach
 * the worker only through mutex_, wake_ and the request flags. When the worker ends it posts to
 * the main thread, tagged with a generation, so the end of an earlier play is ignored.
 */
#include "audio/platform/alsa/AlsaPlayback.h"

#include <alsa/asoundlib.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Microseconds. configure asks for a 200 ms buffer and a period a quarter of that, 50 ms; ALSA may
// pick nearby values.
constexpr unsigned kLatencyUs = 200000;  // device buffer: short, so stop and pause act soon
// Frames written per pass of writeAll, so pause and stop requests are seen between chunks; about 9
// ms of a 44100 Hz file.
constexpr int64_t kChunkFrames = 400;
// How long drainStep lets the delay stand unchanged before it takes the sound as played out.
constexpr int kStillDelayMs = 500;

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

// Any earlier sound is closed first, joining its worker, so a failure leaves the player empty.
// pcm_ and sound_ are set only once the device is set up, and error_ keeps the reason for a
// failure. The device is opened blocking, so snd_pcm_writei waits for room.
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
    // Any failure in configure is reported under the hw_params label, software parameters
    // included.
    err = configure(pcm, sound);
    if (err < 0) {
        error_ = alsaError("snd_pcm_hw_params", err);
        snd_pcm_close(pcm);
        return false;
    }
    sound_ = std::move(sound);
    pcm_ = pcm;
    playedFrames_ = 0;
    return true;
}

// The file's rate where the device takes it without ALSA converting, else
// the device's nearest rate in 16 bits and our own conversion.
int AlsaPlayback::configure(snd_pcm_t* pcm, const PcmSound& sound) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = 0;
    // Starts as the file's rate; set_rate_near may move it.
    unsigned rate = sound.sampleRate;
    // With resampling off the device offers only the rates it plays natively. The channel count
    // must match the file's exactly.
    if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 0)) < 0 ||
        (err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(pcm, hw, sound.channels)) < 0) {
        return err;
    }
    // Tested before the rate is fixed. For example, a 22050 Hz file on a device offering only
    // 48000 gives converting_ true and deviceRate_ 48000.
    converting_ = snd_pcm_hw_params_test_rate(pcm, hw, rate, 0) < 0;
    int dir = 0;
    if ((err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, &dir)) < 0) {
        return err;
    }
    // Converted output is always 16-bit, because writeConverted writes int16. An unconverted 8-bit
    // file goes out unsigned, as stored.
    const snd_pcm_format_t format =
        converting_ || sound.bitsPerSample != 8 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    unsigned buffer = kLatencyUs;
    unsigned period = kLatencyUs / 4;
    if ((err = snd_pcm_hw_params_set_format(pcm, hw, format)) < 0 ||
        (err = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, &dir)) < 0 ||
        (err = snd_pcm_hw_params_set_period_time_near(pcm, hw, &period, &dir)) < 0 ||
        (err = snd_pcm_hw_params(pcm, hw)) < 0) {
        return err;
    }
    // The start threshold is a whole buffer, so the device starts only once it is full. drainStep
    // starts it by hand for a sound shorter than that.
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if ((err = snd_pcm_sw_params_current(pcm, sw)) < 0 ||
        (err = snd_pcm_sw_params_set_start_threshold(pcm, sw, bufferFrames)) < 0 ||
        (err = snd_pcm_sw_params(pcm, sw)) < 0) {
        return err;
    }
    deviceRate_ = rate;
    return 0;
}

// Without conversion resampler_ stays null, and writeConverted then refuses.
void AlsaPlayback::restartConverter() {
    resampler_.reset();
    if (converting_) {
        resampler_ = std::make_unique<Resampler>(sound_.sampleRate, deviceRate_, sound_.channels);
    }
}

// Integer division truncates. For example, a 4800-frame delay at 48000 Hz for a 22050 Hz file
// gives 4800 * 22050 / 48000 = 2205 file frames.
int64_t AlsaPlayback::toFileFrames(int64_t deviceFrames) const {
    return converting_ ? deviceFrames * sound_.sampleRate / deviceRate_ : deviceFrames;
}

// Loops until every frame is written, advancing by r frames (r times the channel count in samples)
// after a short write. Underruns and suspends go through snd_pcm_recover and are retried; only an
// unrecoverable error returns false.
bool AlsaPlayback::writeDevice(const int16_t* samples, int64_t frames) {
    while (frames > 0) {
        snd_pcm_sframes_t r = snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(frames));
        if (r < 0) {
            if (snd_pcm_recover(pcm_, static_cast<int>(r), 1) < 0) {
                return false;
            }
            continue;
        }
        samples += r * sound_.channels;
        frames -= r;
    }
    return true;
}

bool AlsaPlayback::writeConverted(int64_t frame, int64_t n) {
    if (!resampler_ || !resampler_->ok()) {
        return false;
    }
    // Emptied first: whatever converted_ holds after the resampler call is what gets written.
    converted_.clear();
    if (n == 0) {
        resampler_->flush(converted_);
    } else {
        const size_t samples = static_cast<size_t>(n) * sound_.channels;
        floats_.resize(samples);
        const auto* bytes =
            reinterpret_cast<const uint8_t*>(sound_.data.constData()) + frame * sound_.frameBytes();
        for (size_t i = 0; i < samples; ++i) {
            // 8-bit samples are unsigned around 128 and 16-bit ones signed little-endian. For
            // example, byte 0 gives -1.0, and the byte pair 0x00, 0x80 gives -32768, which is also
            // -1.0.
            floats_[i] = sound_.bitsPerSample == 8
                             ? (bytes[i] - 128) / 128.0f
                             : int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 32768.0f;
        }
        resampler_->process(floats_.data(), static_cast<size_t>(n), converted_);
    }
    deviceSamples_.resize(converted_.size());
    for (size_t i = 0; i < converted_.size(); ++i) {
        // Scaled back by 32768 and clamped, so 1.0 becomes 32768 and is clamped to 32767.
        deviceSamples_[i] = static_cast<int16_t>(
            std::clamp(std::lround(converted_[i] * 32768.0f), -32768L, 32767L));
    }
    return writeDevice(deviceSamples_.data(),
                       static_cast<int64_t>(deviceSamples_.size() / sound_.channels));
}

bool AlsaPlayback::play() {
    if (!pcm_) {
        error_ = QCoreApplication::translate("SoundFile", "没有打开的文件");
        return false;
    }
    if (running_) {
        return resume();
    }
    // running_ is false here, so any worker has ended or is about to; joining it makes worker_
    // free for the new thread.
    joinWorker();
    // Play goes on from playedFrames_. That is where a stop left it, or the end after a finished
    // play.
    int64_t start = playedFrames_;
    if (start >= sound_.frames()) {
        start = 0;  // played to the end before: from the top
    }
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
        pauseRequested_ = false;
    }
    // Bumped on the main thread before the worker exists; the worker carries its copy back through
    // post.
    const uint64_t generation = ++generation_;
    // Set before the thread starts, so a pause or resume right after play sees a running worker.
    running_ = true;
    worker_ = std::thread([this, start, generation] { run(start, generation); });
    return true;
}

// The worker drops what the device holds. playedFrames_ keeps the stopped position, so the next
// play continues from there.
void AlsaPlayback::stop() {
    joinWorker();
}

// Blocks until the worker has dropped the device's buffer and holds, or until the worker has
// ended. It returns true in both cases.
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

// Returns true whether or not the worker was paused. A paused worker prepares the device again and
// writes on from its rewound frame.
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
    // The worker must be gone before pcm_ is closed, because it uses pcm_ without a lock.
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

// Nothing to do without a thread. stopRequested_ stays true until the next play clears it. The
// notify wakes a worker held in a pause or waiting in drainStep.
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

// The lambda runs on mainContext_'s thread through the queued connection, the only place
// generation_ is compared.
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
    // The device was dropped at the end of any earlier run. If preparing fails, the run ends as
    // Failed without writing anything.
    const int err = snd_pcm_prepare(pcm_);
    restartConverter();
    // Clears the stall tracking of drainStep for this run.
    lastDelay_ = -1;
    const End end = err < 0 ? End::Failed : writeAll(frame);
    // On a stop or failure this discards whatever the device still holds.
    snd_pcm_drop(pcm_);
    if (end == End::Finished) {
        // Only a finished play moves the position to the end, so the next play starts from frame
        // 0.
        playedFrames_ = sound_.frames();
    }
    {
        std::lock_guard lock(mutex_);
        // Changed under mutex_ so the predicate in pause cannot miss the change.
        running_ = false;
    }
    wake_.notify_all();  // a pause waiting for this play
    // Posted for every ending: finished, stopped or failed.
    post(generation);
}

AlsaPlayback::End AlsaPlayback::writeAll(int64_t& frame) {
    const int64_t total = sound_.frames();
    const int frameBytes = sound_.frameBytes();
    bool flushed = false;
    for (;;) {
        if (!holdWhilePaused(frame)) {
            return End::Stopped;
        }
        if (frame >= total) {
            // Once all file frames are in, the converter's held tail is written, only once, before
            // draining.
            if (converting_ && !flushed) {
                flushed = true;
                if (!writeConverted(total, 0)) {
                    return End::Failed;
                }
            }
            bool done = false;
            if (!drainStep(total, done)) {
                return End::Failed;
            }
            if (done) {
                return End::Finished;
            }
            continue;
        }
        // For example, with total 1000 and frame 800, n is 200.
        const int64_t n = std::min(kChunkFrames, total - frame);
        if (converting_) {
            if (!writeConverted(frame, n)) {
                return End::Failed;
            }
            frame += n;
        } else {
            snd_pcm_sframes_t r =
                snd_pcm_writei(pcm_, sound_.data.constData() + frame * frameBytes, n);
            if (r < 0) {
                r = snd_pcm_recover(pcm_, static_cast<int>(r), 1);
                if (r < 0) {
                    return End::Failed;
                }
                // A recovered error retries the same frame.
                continue;
            }
            frame += r;
        }
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) < 0) {
            delay = 0;
        }
        // The position is the frames written minus what the device still holds, counted in file
        // frames. If the delay cannot be read it counts as 0.
        playedFrames_ = std::max<int64_t>(0, frame - toFileFrames(delay));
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
    // The device calls below run without mutex_ held.
    lock.unlock();
    snd_pcm_sframes_t delay = 0;
    // On a device not yet running the delay counts as 0, and frame stays where writing had got to.
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0) {
        delay = 0;
    }
    // For example, frame 10000 with a 4800-frame device delay (48000 Hz device, 22050 Hz file)
    // goes back to 7795.
    frame = std::max<int64_t>(0, frame - toFileFrames(delay));
    playedFrames_ = frame;
    snd_pcm_drop(pcm_);
    restartConverter();  // resumes from `frame` with nothing of the old filter
    lock.lock();
    // Releases the wait in pause().
    pausedHeld_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return stopRequested_ || !pauseRequested_; });
    pausedHeld_ = false;
    if (stopRequested_) {
        return false;
    }
    lock.unlock();
    // The prepared device starts again once writing has refilled it to the start threshold.
    return snd_pcm_prepare(pcm_) >= 0;
}

// All samples are written: starts the device if the file was shorter than its
// start threshold, then waits a little for it to play them out.
bool AlsaPlayback::drainStep(int64_t total, bool& done) {
    // A device still prepared holds less than a full buffer and would never start on its own.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) {
        return false;
    }
    snd_pcm_sframes_t delay = 0;
    // The end is reached when the device has stopped running (for example after an underrun once
    // it played dry), when the delay cannot be read, or when nothing is left.
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 ||
        delay <= 0) {
        done = true;
        return true;
    }
    // A sound server may stop counting down once the stream has run dry
    // (PipeWire's pulse server under load): a delay that stands still for a
    // while is the end.
    const auto now = std::chrono::steady_clock::now();
    if (delay != lastDelay_) {
        lastDelay_ = delay;
        delaySince_ = now;
    } else if (now - delaySince_ > std::chrono::milliseconds(kStillDelayMs)) {
        done = true;
        return true;
    }
    // The position keeps moving while the tail plays.
    playedFrames_ = std::max<int64_t>(0, total - toFileFrames(delay));
    std::unique_lock lock(mutex_);
    // Sleeps up to 10 ms; a stop or pause request cuts it short and is handled on the next pass of
    // writeAll.
    wake_.wait_for(lock, std::chrono::milliseconds(10),
                   [this] { return stopRequested_ || pauseRequested_; });
    return true;
}
