#pragma once
// Wave-in over the Windows multimedia API (winmm). Device numbers are
// winmm's own: 0 .. waveInGetNumDevs()-1, and WAVE_MAPPER (-1) for the
// device the user chose in the system settings.
//
// No Windows header here: its macros carry the same names as our enums.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "audio/platform/WaveApi.h"

namespace wave::winmm {

// winmm's own text for a code, as UTF-8 ("" when it has none).
std::string systemErrorText(MMResult code, bool input);

class WinmmWaveIn : public WaveIn {
public:
    WinmmWaveIn(WaveInCallback callback, void* instance);
    ~WinmmWaveIn() override;
    WinmmWaveIn(const WinmmWaveIn&) = delete;
    WinmmWaveIn& operator=(const WinmmWaveIn&) = delete;

    MMResult open(int deviceId, const WaveFormat& format);

    MMResult prepareHeader(WaveHeader* header) override;
    MMResult unprepareHeader(WaveHeader* header) override;
    MMResult addBuffer(WaveHeader* header) override;
    MMResult start() override;
    MMResult reset() override;
    MMResult close() override;
    std::string failureText() const override;

    // Called by winmm on its own thread.
    void onDriverMessage(unsigned msg, uintptr_t param1);

private:
    struct Slot;

    WaveInCallback callback_;
    void* instance_;
    void* handle_ = nullptr;                              // HWAVEIN
    std::map<WaveHeader*, std::unique_ptr<Slot>> slots_;  // prepared headers
    std::mutex mutex_;
    std::condition_variable allBack_;
    int queued_ = 0;  // headers given to winmm and not reported yet
    std::atomic<bool> failed_{false};
    std::string failure_;
};

class WinmmWaveSystem : public WaveSystem {
public:
    unsigned waveInCount() override;
    MMResult waveInCaps(unsigned id, std::string& name) override;
    MMResult waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId, const WaveFormat& format,
                        WaveInCallback callback, void* instance) override;
    std::string waveInErrorText(MMResult code) override;
    unsigned waveOutCount() override;
    std::string waveOutErrorText(MMResult code) override;
};

}  // namespace wave::winmm
