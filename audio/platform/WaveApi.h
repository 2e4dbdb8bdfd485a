#pragma once
// The few operating-system sound calls the engine needs: wave-in capture and
// the wave-out device count. Modelled on a driver API with buffer headers and
// a callback, so the engine's step order stays visible above it.
#include <cstdint>
#include <memory>
#include <string>

namespace wave {

using MMResult = uint32_t;

// Result codes. 0 is success; the rest name the failure for errorText().
enum : MMResult {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_ALLOCATED = 4,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7,
    MMSYSERR_INVALFLAG = 10,
    MMSYSERR_INVALPARAM = 11,
    WAVERR_BADFORMAT = 32,
    WAVERR_STILLPLAYING = 33,
    WAVERR_UNPREPARED = 34,
    // Our own: the device went away while open (USB unplugged, server gone).
    WAVERR_DEVICELOST = 40,
};

constexpr int WAVE_MAPPER = -1;

// Messages delivered to a wave-in callback. WIM_ERROR is our own: the open
// device has failed for good (unplugged, sound server gone); the header is
// null and the device's failureText() says why. Nothing is filled after it.
// WIM_OVERRUN is our own too: sound was lost because no slot was free in
// time; capture goes on, and lastOverrun() says when and how much.
enum : unsigned {
    WIM_OPEN = 958,
    WIM_CLOSE = 959,
    WIM_DATA = 960,
    WIM_ERROR = 961,
    WIM_OVERRUN = 962
};

// Header flags.
enum : uint32_t { WHDR_DONE = 1, WHDR_PREPARED = 2, WHDR_INQUEUE = 16 };

struct WaveFormat {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 1;
    uint32_t samplesPerSec = 8000;
    uint32_t avgBytesPerSec = 8000;
    uint16_t blockAlign = 1;
    uint16_t bitsPerSample = 8;
    uint16_t cbSize = 0;
};

// One buffer slot handed to a device. The device writes `data` and
// `bytesRecorded`, then reports the header through WIM_DATA.
struct WaveHeader {
    uint8_t* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;
    uintptr_t user = 0;
    uint32_t flags = 0;
    uint32_t loops = 0;
};

class WaveIn;

// One overrun: when it was noticed (milliseconds since the epoch) and about
// how much sound it cost.
struct OverrunNote {
    int64_t whenMs = 0;
    uint32_t lostMs = 0;
};

// Called with WIM_OPEN and WIM_CLOSE on the thread that opens / closes, and
// with WIM_DATA and WIM_ERROR on the device's capture thread (or inside
// reset()). It must not call back into the device.
using WaveInCallback = void (*)(WaveIn* device, unsigned msg, void* instance, WaveHeader* header);

// An open wave-in device.
class WaveIn {
public:
    virtual ~WaveIn() = default;
    virtual MMResult prepareHeader(WaveHeader* header) = 0;
    virtual MMResult unprepareHeader(WaveHeader* header) = 0;
    // Queues a prepared header; the device fills queued headers in order.
    virtual MMResult addBuffer(WaveHeader* header) = 0;
    virtual MMResult start() = 0;
    // Stops capture and returns every queued header through WIM_DATA before
    // it returns (bytesRecorded may be 0).
    virtual MMResult reset() = 0;
    // Reports WIM_CLOSE. After success the object may be destroyed.
    virtual MMResult close() = 0;
    // Counters for diagnostics (overruns recovered so far).
    virtual unsigned overruns() const { return 0; }
    // The latest overrun; may be read from the callback's WIM_OVERRUN.
    virtual OverrunNote lastOverrun() const { return {}; }
    // Why the device failed, once WIM_ERROR has been reported ("" before).
    virtual std::string failureText() const { return {}; }
};

// The platform: device enumeration and opening.
class WaveSystem {
public:
    virtual ~WaveSystem() = default;
    virtual unsigned waveInCount() = 0;
    // The product name of capture device `id` (UTF-8), at most 31 characters.
    virtual MMResult waveInCaps(unsigned id, std::string& name) = 0;
    // Opens `deviceId` (WAVE_MAPPER for the default device) in `format`.
    // Calls `callback` with WIM_OPEN before it returns on success.
    virtual MMResult waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId,
                                const WaveFormat& format, WaveInCallback callback,
                                void* instance) = 0;
    virtual std::string waveInErrorText(MMResult code) = 0;
    virtual unsigned waveOutCount() = 0;
    virtual std::string waveOutErrorText(MMResult code) = 0;
};

// Header bookkeeping shared by the backends.

// Gives a prepared header to the device's queue: refuses one that was not
// prepared, and one already queued (it would be filled twice).
inline MMResult markQueued(WaveHeader* header) {
    if (!(header->flags & WHDR_PREPARED)) {
        return WAVERR_UNPREPARED;
    }
    if (header->flags & WHDR_INQUEUE) {
        return WAVERR_STILLPLAYING;
    }
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->bytesRecorded = 0;
    return MMSYSERR_NOERROR;
}

// A queued header cannot be unprepared.
inline MMResult markUnprepared(WaveHeader* header) {
    if (header->flags & WHDR_INQUEUE) {
        return WAVERR_STILLPLAYING;
    }
    header->flags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// The device hands the header back with `bytes` recorded.
inline void markDone(WaveHeader* header, uint32_t bytes) {
    header->bytesRecorded = bytes;
    header->flags = (header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
}

// Texts shared by the backends for the standard codes ("" for unknown codes).
std::string standardErrorText(MMResult code);

}  // namespace wave
