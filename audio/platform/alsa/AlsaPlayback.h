#pragma once
// Wave-out on ALSA: plays a PCM WAV file on a named device ("default" goes
// through PulseAudio or PipeWire where they run). The samples are written
// from a thread of the player's own; its end is posted to the main thread.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/MediaPlayer.h"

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
};
