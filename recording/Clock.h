#pragma once
// Millisecond ticks for the recording logic. Tick differences are taken
// modulo 2^32, so a clock may wrap at any time.
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t tick() = 0;
};

// Live capture: the system's monotonic millisecond count, wrapped to 32 bits.
class SystemClock : public Clock {
public:
    uint32_t tick() override;
};

// File input: the time of the samples delivered so far, so a file processed
// faster than real time gives the recordings real time would.
class SampleClock : public Clock {
public:
    explicit SampleClock(uint32_t sampleRate = 8000) : rate_(sampleRate) {}

    // Called before each buffer is handed on, with the buffer's frames.
    void advance(uint32_t frames) { frames_ += frames; }
    uint64_t frames() const { return frames_; }
    uint64_t elapsedMs() const { return frames_ * 1000 / rate_; }
    uint32_t tick() override { return static_cast<uint32_t>(elapsedMs()); }

private:
    uint32_t rate_;
    uint64_t frames_ = 0;
};
