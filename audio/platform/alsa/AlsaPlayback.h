#pragma once
// Wave-out on ALSA: plays a PCM WAV file on a named device ("default" goes
// through PulseAudio or PipeWire where they run). The samples are written
// from a thread of the player's own; its end is posted to the main thread.
// A device that does not take the file's rate natively runs at its nearest
// rate, and the program converts (ALSA's own converter may not filter).
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/platform/MediaPlayer.h"
#include "audio/platform/Resampler.h"

typedef struct _snd_pcm snd_pcm_t;

class AlsaPlayback : public MediaPlayer {
public:
    explicit AlsaPlayback(QString device = QStringLiteral("default"));
    ~AlsaPlayback() override;
    AlsaPlayback(const AlsaPlayback&) = delete;
    AlsaPlayback& operator=(const AlsaPlayback&) = delete;

    bool open(const QString& path) override;
    bool play() override;
    void stop() override;
    // Returns once the device has let go of what it held: position() stays put.
    bool pause() override;
    bool resume() override;
    void close() override;
    int64_t position() const override;
    int64_t length() const override;

private:
    enum class End { Finished, Stopped, Failed };
    void run(int64_t startFrame, uint64_t generation);
    End writeAll(int64_t& frame);
    bool holdWhilePaused(int64_t& frame);
    bool drainStep(int64_t total, bool& done);
    // Writes file frames [frame, frame + n) through the converter; with
    // n == 0, what the converter still holds.
    bool writeConverted(int64_t frame, int64_t n);
    bool writeDevice(const int16_t* samples, int64_t frames);
    int configure(snd_pcm_t* pcm, const PcmSound& sound);
    void restartConverter();
    int64_t toFileFrames(int64_t deviceFrames) const;
    void joinWorker();
    void post(uint64_t generation);

    QString device_;
    PcmSound sound_;
    snd_pcm_t* pcm_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    bool pauseRequested_ = false;
    bool pausedHeld_ = false;  // the worker holds at the paused position
    std::atomic<int64_t> playedFrames_{0};
    std::atomic<bool> running_{false};      // the worker has not ended yet
    uint64_t generation_ = 0;               // main thread only
    std::unique_ptr<QObject> mainContext_;  // lives on the main thread
    unsigned deviceRate_ = 0;               // the file's rate unless converted
    bool converting_ = false;
    std::unique_ptr<Resampler> resampler_;  // worker thread
    std::vector<float> floats_, converted_;
    std::vector<int16_t> deviceSamples_;
    long lastDelay_ = -1;  // worker thread: the end's delay and since when
    std::chrono::steady_clock::time_point delaySince_;
};
