#pragma once
// Wave-out over the Windows multimedia API: plays a PCM WAV file on a winmm
// device (WAVE_MAPPER by default, the one chosen in the system settings).
// The whole rest of the file goes to the device as one buffer; winmm's end
// message is posted to the main thread.
#include <QObject>
#include <atomic>
#include <memory>

#include "audio/platform/MediaPlayer.h"

class WinmmPlayback : public MediaPlayer {
public:
    explicit WinmmPlayback(int device = -1);
    ~WinmmPlayback() override;
    WinmmPlayback(const WinmmPlayback&) = delete;
    WinmmPlayback& operator=(const WinmmPlayback&) = delete;

    bool open(const QString& path) override;
    bool play() override;
    void stop() override;
    bool pause() override;
    bool resume() override;
    void close() override;
    int64_t position() const override;
    int64_t length() const override;

    // Called by winmm on its own thread when the buffer of `generation` is done.
    void onDone(uint64_t generation);

private:
    struct Buffer;

    int64_t deviceFrames() const;  // frames the device has played of this play
    void finish(bool reachedEnd);

    int device_;
    PcmSound sound_;
    void* handle_ = nullptr;  // HWAVEOUT
    std::unique_ptr<Buffer> buffer_;
    int64_t startFrame_ = 0;
    int64_t playedFrames_ = 0;  // where a stopped or paused play stands
    bool running_ = false;
    bool paused_ = false;
    uint64_t generation_ = 0;               // main thread only
    std::unique_ptr<QObject> mainContext_;  // lives on the main thread
};
