#pragma once
// The program's own sound: what capture delivers and what recordings hold.
// One channel's samples are unsigned bytes at 8 bits and signed
// little-endian pairs at 16 bits.
#include <cstdint>

struct SampleFormat {
    int rate = 8000;  // samples a second: 8000, 16000 or 48000
    int bits = 8;     // 8 or 16

    int bytesPerSample() const { return bits / 8; }
    int64_t bytesPerSecond() const { return int64_t{rate} * bytesPerSample(); }
    // Milliseconds of sound in `bytes` of one channel.
    int64_t msOf(int64_t bytes) const { return bytes * 1000 / bytesPerSecond(); }
    // Bytes of one channel for `ms`, in whole samples.
    int64_t bytesFor(int64_t ms) const { return ms * rate / 1000 * bytesPerSample(); }
    // One of the rates and sizes the program records in.
    bool supported() const {
        return (rate == 8000 || rate == 16000 || rate == 48000) && (bits == 8 || bits == 16);
    }
    bool operator==(const SampleFormat&) const = default;
};
