#pragma once
// Wave-in over ALSA. Device 0 (and the mapper, -1) is ALSA's "default"
// device, so the program follows PulseAudio / PipeWire desktops; then each
// card's capture PCM through the plug layer.
//
// The device is opened at the recorder's rate only where it takes that rate
// without ALSA's own rate conversion (whose quality depends on the plugins
// installed; "linear" does not filter and aliases). Otherwise it runs at its
// nearest native rate and the program converts, through a filtering
// resampler, to the recorder's rate and sample size.
#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/platform/Resampler.h"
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
    OverrunNote lastOverrun() const override;
    std::string failureText() const override;
    // The rate the device runs at (the recorder's rate unless converted).
    unsigned deviceRate() const { return deviceRate_; }

private:
    void capture();  // the capture thread
    // Reads into the oldest queued header; false when the device has failed.
    bool readInto(WaveHeader* header);
    // Reads up to `frames` device frames, waiting a while when none are
    // ready: the frames read (0: none yet), or the error that ends capture.
    snd_pcm_sframes_t readDevice(void* dst, snd_pcm_uframes_t frames);
    // Fills up to `bytes` of the recorder's format from the converter: the
    // bytes written, or the error that ends capture.
    long readPeriod(uint8_t* dst, uint32_t bytes);
    long readConverted(uint8_t* dst, uint32_t bytes);
    void convert(snd_pcm_uframes_t frames);
    // Sets the rate: the recorder's if native, else the nearest native one.
    int chooseRate(snd_pcm_hw_params_t* hw);
    void noteOverrun();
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
    unsigned deviceRate_ = 0;
    snd_pcm_uframes_t bufferFrames_ = 0;
    std::chrono::steady_clock::time_point lastRead_ = std::chrono::steady_clock::now();

    // Conversion path (capture thread): device frames as 16-bit, converted
    // samples waiting for a slot.
    std::unique_ptr<Resampler> resampler_;
    snd_pcm_uframes_t devicePeriod_ = 0;
    std::vector<int16_t> deviceBuffer_;
    std::vector<float> floats_;
    std::vector<float> converted_;
    std::vector<uint8_t> pending_;
    size_t pendingRead_ = 0;

    mutable std::mutex mutex_;  // guards queue_, idle_, failure_ and overrun_
    std::deque<WaveHeader*> queue_;
    bool idle_ = false;  // the capture thread sleeps until a slot comes
    std::string failure_;
    uint32_t filled_ = 0;  // bytes already in the oldest queued header (capture thread)
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<unsigned> overruns_{0};
    OverrunNote overrun_;  // guarded by mutex_
};

class AlsaWaveSystem : public WaveSystem {
public:
    struct Device {
        std::string pcm;   // ALSA PCM name
        std::string name;  // shown to the user, at most 31 characters
        int card = -1;     // the ALSA card; -1 for the default device
    };

    // `defaultPcm` is the PCM of device 0 and of the mapper.
    explicit AlsaWaveSystem(std::string defaultPcm = "default");

    // Capture devices in device-number order (index = device number).
    static std::vector<Device> captureDevices();

    unsigned waveInCount() override;
    MMResult waveInCaps(unsigned id, std::string& name) override;
    MMResult waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId, const WaveFormat& format,
                        WaveInCallback callback, void* instance) override;
    std::string waveInErrorText(MMResult code) override;
    unsigned waveOutCount() override;
    std::string waveOutErrorText(MMResult code) override;

private:
    std::string defaultPcm_;
    MMResult openFailure_ = MMSYSERR_NOERROR;  // of the last open that failed
    std::string openDetail_;                   // alsa-lib's messages about it
};

}  // namespace wave::alsa
