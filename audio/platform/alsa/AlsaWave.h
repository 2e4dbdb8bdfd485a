#pragma once
// Wave-in over ALSA. Device 0 (and the mapper, -1) is ALSA's "default"
// device, so the program follows PulseAudio / PipeWire desktops; then each
// card's capture PCM through the plug layer, so 8-bit 8 kHz works anywhere.
#include <alsa/asoundlib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/platform/WaveApi.h"

namespace wave::alsa {

// Codes from ALSA failures carry the errno in their upper half, so the
// error text can name the ALSA reason.
MMResult alsaCode(MMResult base, int alsaError);

class AlsaWaveIn : public WaveIn {
public:
    AlsaWaveIn(snd_pcm_t* pcm, const WaveFormat& format, WaveInCallback callback, void* instance);
    ~AlsaWaveIn() override;
    AlsaWaveIn(const AlsaWaveIn&) = delete;
    AlsaWaveIn& operator=(const AlsaWaveIn&) = delete;

    // False when the wake-up descriptor could not be made.
    bool valid() const { return wakeFd_ >= 0; }
    // Sets the hardware parameters with periods of `periodFrames`.
    MMResult configure(snd_pcm_uframes_t periodFrames);

    MMResult prepareHeader(WaveHeader* header) override;
    MMResult unprepareHeader(WaveHeader* header) override;
    MMResult addBuffer(WaveHeader* header) override;
    MMResult start() override;
    MMResult reset() override;
    MMResult close() override;
    unsigned overruns() const override { return overruns_; }
    std::string failureText() const override;

private:
    void capture();  // the capture thread
    // Reads into the oldest queued header; false when the device has failed.
    bool readInto(WaveHeader* header);
    bool wait(bool withPcm);  // false when woken to stop
    // 0 when capture goes on after `err`, else the error that ends it.
    int recover(int err);
    void lost(int err);
    void stopThread();
    void wake();

    snd_pcm_t* pcm_;
    WaveFormat format_;
    WaveInCallback callback_;
    void* instance_;
    int wakeFd_ = -1;
    snd_pcm_uframes_t periodFrames_ = 0;
    snd_pcm_uframes_t wantPeriod_ = 0;

    mutable std::mutex mutex_;  // guards queue_ and failure_
    std::deque<WaveHeader*> queue_;
    std::string failure_;
    uint32_t filled_ = 0;  // bytes already in the oldest queued header (capture thread)
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<unsigned> overruns_{0};
};

class AlsaWaveSystem : public WaveSystem {
public:
    struct Device {
        std::string pcm;   // ALSA PCM name
        std::string name;  // shown to the user, at most 31 characters
        int card = -1;     // the ALSA card; -1 for the default device
    };

    // Capture devices in device-number order (index = device number).
    static std::vector<Device> captureDevices();

    unsigned waveInCount() override;
    MMResult waveInCaps(unsigned id, std::string& name) override;
    MMResult waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId, const WaveFormat& format,
                        WaveInCallback callback, void* instance) override;
    std::string waveInErrorText(MMResult code) override;
    unsigned waveOutCount() override;
    std::string waveOutErrorText(MMResult code) override;
};

}  // namespace wave::alsa
