#pragma once
// Simulated wave-in devices: fed from a WAV file or a generator, delivering
// on demand, paced in real time, or when a test asks. Calls can be made to
// fail with a given code.
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/platform/WavReader.h"
#include "audio/platform/WaveApi.h"

namespace wave::sim {

// Capture bytes in the format a device was opened with.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Called at every open; a non-zero code fails the open.
    virtual MMResult begin(const WaveFormat& format) {
        (void)format;
        return MMSYSERR_NOERROR;
    }
    // Writes at most `bytes` (a whole number of frames) and returns how many
    // it wrote; 0 means the input is exhausted.
    virtual size_t read(uint8_t* dst, size_t bytes) = 0;
};

// Bytes made by a function a test gives.
class GeneratorSource : public SampleSource {
public:
    using Fn = std::function<size_t(uint8_t* dst, size_t bytes)>;
    explicit GeneratorSource(Fn fn) : fn_(std::move(fn)) {}
    size_t read(uint8_t* dst, size_t bytes) override { return fn_(dst, bytes); }

private:
    Fn fn_;
};

// Endless silence (128) in 8 bits, zeros in 16 bits.
class SilenceSource : public SampleSource {
public:
    MMResult begin(const WaveFormat& format) override;
    size_t read(uint8_t* dst, size_t bytes) override;

private:
    uint8_t value_ = 128;
};

// A PCM WAV file (8 or 16 bits, mono or stereo, 8000 Hz) delivered as
// 8-bit unsigned samples in the channel count the device was opened with.
class WavFileSource : public SampleSource {
public:
    // Null with `error` set when the file cannot feed the recorder.
    static std::unique_ptr<WavFileSource> open(const QString& path, QString& error);

    MMResult begin(const WaveFormat& format) override;
    size_t read(uint8_t* dst, size_t bytes) override;
    const WavInfo& info() const { return reader_.info(); }

private:
    WavReader reader_;
    uint16_t outChannels_ = 1;
    std::vector<uint8_t> raw_;
};

// Another source read in large blocks and handed out in the sizes asked
// for: one read call per block instead of one per capture buffer. Each
// request is filled whole while the input lasts, as the source itself would.
class ReadAheadSource : public SampleSource {
public:
    static constexpr size_t kDefaultBlock = 256 * 1024;

    explicit ReadAheadSource(std::shared_ptr<SampleSource> inner,
                             size_t blockBytes = kDefaultBlock);
    MMResult begin(const WaveFormat& format) override;
    size_t read(uint8_t* dst, size_t bytes) override;

private:
    std::shared_ptr<SampleSource> inner_;
    std::vector<uint8_t> block_;
    size_t blockBytes_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

struct SimDevice {
    std::string name;
    std::shared_ptr<SampleSource> source;  // null: silence; shared by every opening
};

class SimWaveSystem;

class SimWaveIn : public WaveIn {
public:
    SimWaveIn(SimWaveSystem& system, std::shared_ptr<SampleSource> source, const WaveFormat& format,
              WaveInCallback callback, void* instance);
    ~SimWaveIn() override;

    MMResult prepareHeader(WaveHeader* header) override;
    MMResult unprepareHeader(WaveHeader* header) override;
    MMResult addBuffer(WaveHeader* header) override;
    MMResult start() override;
    MMResult reset() override;
    MMResult close() override;
    unsigned overruns() const override { return overruns_; }
    OverrunNote lastOverrun() const override;
    std::string failureText() const override;

    // Manual delivery: fills the oldest queued header (at most `maxBytes`)
    // and reports it. False when nothing is queued, capture is not started
    // or the input is exhausted.
    bool deliverNext(uint32_t maxBytes = UINT32_MAX);
    // The device vanishes: reports WIM_ERROR and fills nothing more.
    void fail(const std::string& why);

    size_t queued() const;
    std::vector<WaveHeader*> queuedHeaders() const;
    bool started() const { return started_; }
    const WaveFormat& format() const { return format_; }

private:
    bool fillFront(uint32_t maxBytes);  // the header is reported after the lock is dropped
    void pace();
    void stopPacer();

    SimWaveSystem& system_;
    std::shared_ptr<SampleSource> source_;
    WaveFormat format_;
    WaveInCallback callback_;
    void* instance_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<WaveHeader*> queue_;
    std::thread pacer_;
    bool stopping_ = false;
    std::atomic<bool> started_{false};
    std::atomic<bool> exhausted_{false};
    std::atomic<bool> failed_{false};
    std::atomic<unsigned> overruns_{0};
    mutable std::mutex noteMutex_;
    OverrunNote overrun_;
    void noteOverrun(uint32_t lostMs);
    std::string failure_;
};

class SimWaveSystem : public WaveSystem {
public:
    enum class Delivery { OnDemand, Paced, Manual };
    enum class Call { Open, Prepare, Unprepare, AddBuffer, Start, Reset, Close };
    static constexpr int kCalls = 7;

    // One device of silence, manual delivery.
    SimWaveSystem();
    explicit SimWaveSystem(std::vector<SimDevice> devices, Delivery delivery = Delivery::Manual);
    ~SimWaveSystem() override;

    void setDevices(std::vector<SimDevice> devices) { devices_ = std::move(devices); }
    void setDelivery(Delivery d) { delivery_ = d; }
    Delivery delivery() const { return delivery_; }
    void setWaveOutCount(unsigned n) { waveOuts_ = n; }

    // The `nth` next call of `call` (1 = the very next one) returns `code`
    // instead of doing its work; it fails once.
    void failCall(Call call, MMResult code, int nth = 1);
    void clearFailures();
    int calls(Call call) const { return calls_[static_cast<int>(call)]; }
    // The text this "system" gives for a code, replacing the standard one.
    void setErrorText(MMResult code, std::string text) { texts_[code] = std::move(text); }

    // Invoked once on the main thread when the open device's input ends.
    std::function<void()> onExhausted;

    // The open device, or null.
    SimWaveIn* device() const { return open_; }
    int lastDeviceId() const { return lastId_; }
    const WaveFormat& lastFormat() const { return lastFormat_; }
    // Frames filled by every device of this system so far.
    uint64_t framesDelivered() const { return frames_; }

    unsigned waveInCount() override { return static_cast<unsigned>(devices_.size()); }
    MMResult waveInCaps(unsigned id, std::string& name) override;
    MMResult waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId, const WaveFormat& format,
                        WaveInCallback callback, void* instance) override;
    std::string waveInErrorText(MMResult code) override;
    unsigned waveOutCount() override { return waveOuts_; }
    std::string waveOutErrorText(MMResult code) override { return waveInErrorText(code); }

private:
    friend class SimWaveIn;
    // Counts the call; a non-zero result is an injected failure.
    MMResult enter(Call call);
    void reportExhausted();
    void closed(SimWaveIn* device);

    std::vector<SimDevice> devices_;
    Delivery delivery_ = Delivery::Manual;
    unsigned waveOuts_ = 1;
    std::array<int, kCalls> calls_{};
    struct Failure {
        Call call;
        int atCall;
        MMResult code;
    };
    std::vector<Failure> failures_;
    std::map<MMResult, std::string> texts_;
    SimWaveIn* open_ = nullptr;
    int lastId_ = 0;
    WaveFormat lastFormat_;
    std::atomic<uint64_t> frames_{0};
    std::unique_ptr<QObject> context_;  // main-thread receiver of posted notices
};

}  // namespace wave::sim
