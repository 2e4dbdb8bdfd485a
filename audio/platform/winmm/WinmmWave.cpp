/*
 * Puts winmm wave-in behind the WaveIn interface. Each caller's WaveHeader gets a Slot holding the
 * WAVEHDR winmm works on, whose dwUser points back to that header. winmm calls waveInProc on its
 * own thread, which forwards to onDriverMessage; that method reports the buffer and lowers
 * queued_, the count that reset waits on under mutex_. WinmmWaveSystem opens devices, announces
 * WIM_OPEN itself, and looks up error texts in the program's table before winmm's.
 */
#include "audio/platform/winmm/WinmmWave.h"

#include <chrono>

#include "audio/platform/winmm/WinmmText.h"

// Last: winmm's macros share our enums' names (and values).
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace wave::winmm {

namespace {

// Device names from waveInCaps are cut to this many UTF-8 characters by cutUtf8.
constexpr size_t kNameLimit = 31;  // characters
// How long reset() waits for winmm to hand back the queued headers.
constexpr auto kResetWait = std::chrono::seconds(2);

// The handle is kept as void* so the header needs no windows.h.
HWAVEIN waveIn(void* handle) {
    return static_cast<HWAVEIN>(handle);
}

// `instance` is the WinmmWaveIn pointer given to waveInOpen in open, so the object must stay alive
// while the device is open.
void CALLBACK waveInProc(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    reinterpret_cast<WinmmWaveIn*>(instance)->onDriverMessage(msg, param1);
}

}  // namespace

// Picks the input or output lookup; toUtf8 stops at the NUL inside the MAXERRORLENGTH buffer, and
// an unknown code yields "".
std::string systemErrorText(MMResult code, bool input) {
    wchar_t text[MAXERRORLENGTH] = {};
    const MMRESULT r = input ? waveInGetErrorTextW(code, text, MAXERRORLENGTH)
                             : waveOutGetErrorTextW(code, text, MAXERRORLENGTH);
    return r == MMSYSERR_NOERROR ? winmm_text::toUtf8(text, MAXERRORLENGTH) : std::string();
}

// Held through unique_ptr in slots_, so the WAVEHDR winmm was handed keeps its address while other
// slots are added or erased.
struct WinmmWaveIn::Slot {
    WAVEHDR hdr{};
};

WinmmWaveIn::WinmmWaveIn(WaveInCallback callback, void* instance)
    : callback_(callback), instance_(instance) {}

// Reset comes first so that no header is still queued when the headers are unprepared and the
// device is closed.
WinmmWaveIn::~WinmmWaveIn() {
    if (handle_) {
        waveInReset(waveIn(handle_));
        for (auto& [header, slot] : slots_) {
            waveInUnprepareHeader(waveIn(handle_), &slot->hdr, sizeof(WAVEHDR));
        }
        waveInClose(waveIn(handle_));
    }
}

// cbSize is 0 because a PCM format carries no extra bytes. A negative deviceId selects
// WAVE_MAPPER, and handle_ is set only when winmm opens the device.
MMResult WinmmWaveIn::open(int deviceId, const WaveFormat& format) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = format.formatTag;
    wfx.nChannels = format.channels;
    wfx.nSamplesPerSec = format.samplesPerSec;
    wfx.nAvgBytesPerSec = format.avgBytesPerSec;
    wfx.nBlockAlign = format.blockAlign;
    wfx.wBitsPerSample = format.bitsPerSample;
    wfx.cbSize = 0;
    const UINT id = deviceId < 0 ? WAVE_MAPPER : static_cast<UINT>(deviceId);
    HWAVEIN h = nullptr;
    const MMRESULT r = waveInOpen(&h, id, &wfx, reinterpret_cast<DWORD_PTR>(&waveInProc),
                                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (r == MMSYSERR_NOERROR) {
        handle_ = h;
    }
    return r;
}

// Runs on winmm's thread. The byte count is recorded through markDone before the callback sees the
// header. Afterwards queued_ is lowered and allBack_ woken, so a waiting reset can return.
void WinmmWaveIn::onDriverMessage(unsigned msg, uintptr_t param1) {
    if (msg != WIM_DATA) {
        return;  // WIM_OPEN and WIM_CLOSE are reported by open and close themselves
    }
    auto* hdr = reinterpret_cast<WAVEHDR*>(param1);
    auto* header = reinterpret_cast<WaveHeader*>(hdr->dwUser);
    markDone(header, hdr->dwBytesRecorded);
    callback_(this, WIM_DATA, instance_, header);
    std::lock_guard lock(mutex_);
    --queued_;
    allBack_.notify_all();
}

// A null header or null data gives MMSYSERR_INVALPARAM. The slot is kept only if winmm prepares
// it, and the flags become exactly WHDR_PREPARED.
MMResult WinmmWaveIn::prepareHeader(WaveHeader* header) {
    if (!header || !header->data) {
        return MMSYSERR_INVALPARAM;
    }
    auto slot = std::make_unique<Slot>();
    slot->hdr.lpData = reinterpret_cast<LPSTR>(header->data);
    slot->hdr.dwBufferLength = header->bufferLength;
    slot->hdr.dwUser = reinterpret_cast<DWORD_PTR>(header);
    const MMRESULT r = waveInPrepareHeader(waveIn(handle_), &slot->hdr, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
        return r;
    }
    slots_[header] = std::move(slot);
    header->flags = WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// A header with no slot gets only markUnprepared's answer. If markUnprepared refuses a known
// header, both the slot and winmm's preparation stay as they are. Otherwise the slot is erased
// whatever waveInUnprepareHeader returns.
MMResult WinmmWaveIn::unprepareHeader(WaveHeader* header) {
    const auto it = slots_.find(header);
    if (it == slots_.end()) {
        return markUnprepared(header);
    }
    if (const MMResult r = markUnprepared(header); r != MMSYSERR_NOERROR) {
        return r;
    }
    const MMRESULT r = waveInUnprepareHeader(waveIn(handle_), &it->second->hdr, sizeof(WAVEHDR));
    slots_.erase(it);
    return r;
}

// queued_ is raised before waveInAddBuffer because winmm may report the buffer on its thread
// before the call returns; raising it afterwards could let onDriverMessage lower it first. A
// failed add undoes both the count and WHDR_INQUEUE. dwBytesRecorded is cleared so a reused header
// starts from zero.
MMResult WinmmWaveIn::addBuffer(WaveHeader* header) {
    const auto it = slots_.find(header);
    if (it == slots_.end()) {
        return WAVERR_UNPREPARED;
    }
    if (const MMResult r = markQueued(header); r != MMSYSERR_NOERROR) {
        return r;
    }
    {
        std::lock_guard lock(mutex_);
        ++queued_;
    }
    WAVEHDR& hdr = it->second->hdr;
    hdr.dwBytesRecorded = 0;
    const MMRESULT r = waveInAddBuffer(waveIn(handle_), &hdr, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
        header->flags &= ~WHDR_INQUEUE;
        std::lock_guard lock(mutex_);
        --queued_;
    }
    return r;
}

MMResult WinmmWaveIn::start() {
    return waveInStart(waveIn(handle_));
}

// If headers are still missing after kResetWait (2 s), the result is MMSYSERR_ERROR; otherwise it
// is waveInReset's own result. The predicate also covers a notify that came before the wait.
MMResult WinmmWaveIn::reset() {
    const MMRESULT r = waveInReset(waveIn(handle_));
    // winmm reports the returned headers from its own thread, maybe after
    // waveInReset has returned; the engine expects them all back by now.
    std::unique_lock lock(mutex_);
    if (!allBack_.wait_for(lock, kResetWait, [this] { return queued_ == 0; })) {
        return MMSYSERR_ERROR;
    }
    return r;
}

// On failure nothing changes. On success, clearing handle_ stops the destructor from resetting and
// closing again. The callback then gets WIM_CLOSE, matching the WIM_OPEN that waveInOpen sends.
MMResult WinmmWaveIn::close() {
    const MMRESULT r = waveInClose(waveIn(handle_));
    if (r != MMSYSERR_NOERROR) {
        return r;
    }
    handle_ = nullptr;
    slots_.clear();
    callback_(this, WIM_CLOSE, instance_, nullptr);
    return MMSYSERR_NOERROR;
}

std::string WinmmWaveIn::failureText() const {
    return {};
}

unsigned WinmmWaveSystem::waveInCount() {
    return waveInGetNumDevs();
}

// `name` is written only on success: the product name, at most MAXPNAMELEN wide characters,
// becomes at most kNameLimit UTF-8 characters.
MMResult WinmmWaveSystem::waveInCaps(unsigned id, std::string& name) {
    WAVEINCAPSW caps{};
    const MMRESULT r = waveInGetDevCapsW(id, &caps, sizeof(caps));
    if (r == MMSYSERR_NOERROR) {
        name = winmm_text::cutUtf8(winmm_text::toUtf8(caps.szPname, MAXPNAMELEN), kNameLimit);
    }
    return r;
}

// On failure `out` is untouched and the new device is destroyed. WIM_OPEN reaches the callback
// with the device before `out` takes ownership.
MMResult WinmmWaveSystem::waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId,
                                     const WaveFormat& format, WaveInCallback callback,
                                     void* instance) {
    auto device = std::make_unique<WinmmWaveIn>(callback, instance);
    const MMResult r = device->open(deviceId, format);
    if (r != MMSYSERR_NOERROR) {
        return r;
    }
    callback(device.get(), WIM_OPEN, instance, nullptr);
    out = std::move(device);
    return MMSYSERR_NOERROR;
}

// The program's standardErrorText wins; winmm's input text is used only when that is empty.
std::string WinmmWaveSystem::waveInErrorText(MMResult code) {
    const std::string ours = standardErrorText(code);
    return ours.empty() ? systemErrorText(code, true) : ours;
}

unsigned WinmmWaveSystem::waveOutCount() {
    return waveOutGetNumDevs();
}

// Same order as waveInErrorText, with winmm's output text as the fallback.
std::string WinmmWaveSystem::waveOutErrorText(MMResult code) {
    const std::string ours = standardErrorText(code);
    return ours.empty() ? systemErrorText(code, false) : ours;
}

}  // namespace wave::winmm
