#pragma once
// The audio component: recorder, player and mixer over the platform layer.
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/platform/SampleFormat.h"
#include "audio/platform/WaveApi.h"

class TAudio;
class TMixerSettings;
namespace mixer {
class MixerSystem;
}

enum class TChannels : uint8_t { Mono = 0, Stereo = 1 };
enum class TBPS : uint8_t { _8 = 0, _16 = 1 };

// Sender, LP (left or single channel), RP (right channel or nullptr), BufferSize.
using TNotifyAudioRecordEvent = std::function<void(TAudio*, uint8_t*, uint8_t*, uint16_t)>;
// Sender, interleaved two-channel 8-bit frames (left, right, ...), frame count.
using TNotifyAudioFramesEvent = std::function<void(TAudio*, uint8_t*, uint16_t)>;
using TNotifyMixerChange = std::function<void(TMixerSettings*, uint16_t, uint16_t)>;
using TNotifyPlayedEvent = std::function<void(TAudio*)>;

// Format settings and the four-slot buffer set shared by recorder and player.
class TAudioSettings {
public:
    static constexpr int kSlots = 4;

    explicit TAudioSettings(TAudio* owner);
    virtual ~TAudioSettings();
    TAudioSettings(const TAudioSettings&) = delete;
    TAudioSettings& operator=(const TAudioSettings&) = delete;

    TChannels Channels() const { return channels_; }
    void setChannels(TChannels value);
    TBPS BitsPerSample() const { return bits_; }
    void setBitsPerSample(TBPS value);
    uint16_t SampleRate() const { return sampleRate_; }
    void setSampleRate(uint16_t value);
    uint16_t NoSamples() const { return noSamples_; }

    bool AllocBuffers();
    void FreeBuffers();

    // Read access for tests and the platform glue.
    const wave::WaveFormat* format() const { return format_.get(); }
    uint16_t bufferLength() const { return bufferLength_; }
    wave::WaveHeader* header(int slot) const { return headers_[slot].get(); }
    uint8_t* rightBuffer(int slot) const { return right_[slot].get(); }
    int headIndex() const { return head_; }
    int tailIndex() const { return tail_; }
    bool isOpen() const { return open_; }
    bool isActive() const { return active_; }
    int allocCount() const { return allocCount_; }  // how often buffers were built

    // Test hook for running out of memory: the next `okAllocations`
    // allocations of AllocBuffers succeed and the one after fails; -1 (the
    // default) turns it off.
    static void simulateOutOfMemory(int okAllocations);

protected:
    friend class TAudio;
    friend class TRecorder;  // NoSamples goes to the player too
    // Store the value on this object only and rebuild if it changed.
    void applyChannels(TChannels v);
    void applyBits(TBPS v);
    void applySampleRate(uint16_t v);
    void applyNoSamples(uint16_t v);
    void rebuild();
    TAudioSettings* partner() const;  // the other settings object of the owner

    TAudio* owner_;
    std::array<std::unique_ptr<wave::WaveHeader>, kSlots> headers_;
    std::array<std::unique_ptr<uint8_t[]>, kSlots> data_;
    std::array<std::unique_ptr<uint8_t[]>, kSlots> right_;
    int head_ = 0;
    int tail_ = 0;
    bool open_ = false;
    TChannels channels_ = TChannels::Mono;
    TBPS bits_ = TBPS::_8;
    uint16_t sampleRate_ = 11025;
    uint16_t noSamples_ = 8192;
    std::unique_ptr<wave::WaveFormat> format_;
    uint16_t bufferLength_ = 0;
    bool active_ = false;
    int allocCount_ = 0;
};

class RecorderReceiver;

// Captures from the wave-in device numbered by the owner's AudioDeviceID.
class TRecorder : public TAudioSettings {
public:
    explicit TRecorder(TAudio* owner);
    ~TRecorder() override;

    void setNoSamples(uint16_t value);
    // The rate and sample size of capture, in buffers of 62.5 ms at every
    // rate (500 frames at 8000 Hz).
    void setSound(const SampleFormat& sound);
    bool SplitChannels() const { return split_; }
    void setSplitChannels(bool value);
    uint16_t TrigLevel() const { return trigLevel_; }
    void setTrigLevel(uint16_t value) { trigLevel_ = value; }
    bool Triggered = false;

    bool Start();
    bool Stop();
    bool Open();
    bool Close();
    bool AddNextBuffer();

    bool CheckTrigger(const uint8_t* data, uint32_t n);
    // De-interleaves n bytes of `data` in place (left) and into `right`; returns n / 2.
    uint32_t SplitStereo(uint8_t* data, uint8_t* right, uint32_t n) const;

    // Direct delivery: a filled slot is handed on inside the device's report
    // instead of through the event queue. Only for a device that reports on
    // the main thread and outside its own calls (manual delivery); the
    // order and the data are the same.
    void setDirectDelivery(bool value) { direct_ = value; }

    // Which opening of the device this is; posted messages carry it.
    uint32_t opening() const { return opening_; }
    // Overruns and device loss seen by the open device (0 when closed).
    unsigned overruns() const;

private:
    friend class RecorderReceiver;
    static void callback(wave::WaveIn* device, unsigned msg, void* instance, wave::WaveHeader* h);
    void deliver(uint32_t opening);  // main thread: one WIM_DATA
    void deviceLost(uint32_t opening);
    void overrun(uint32_t opening, const wave::OverrunNote& note, unsigned total);

    std::unique_ptr<wave::WaveIn> device_;
    bool split_ = false;
    bool direct_ = false;
    bool resetting_ = false;
    uint16_t trigLevel_ = 0;
    uint32_t opening_ = 0;
    RecorderReceiver* receiver_ = nullptr;
};

// Playback side: carries format settings only; never opens a device.
class TPlayer : public TAudioSettings {
public:
    explicit TPlayer(TAudio* owner);
    void Stop();
};

class TAudio : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kVersion = "4.1 (32bit)";

    TAudio(wave::WaveSystem& waves, mixer::MixerSystem& mixers, QObject* parent = nullptr);
    ~TAudio() override;

    int AudioDeviceID() const { return audioDeviceId_; }
    void setAudioDeviceID(int value);
    int MixerDeviceID() const { return mixerDeviceId_; }
    void setMixerDeviceID(int value);
    bool SeparateCtrls = false;
    QString Version() const { return version_; }
    void setVersion(const QString&) { version_ = kVersion; }

    TRecorder& Recorder() { return *recorder_; }
    TPlayer& Player() { return *player_; }
    TMixerSettings& Mixer() { return *mixer_; }
    QString ErrorText() const { return errorText_; }

    TNotifyAudioRecordEvent OnRecord;
    // When set, raised instead of OnRecord for a buffer the recorder would
    // split (8 bits, two channels, SplitChannels): the frames as captured.
    TNotifyAudioFramesEvent OnRecordFrames;
    TNotifyPlayedEvent OnBufferPlayed;
    TNotifyPlayedEvent OnPlayed;
    TNotifyMixerChange OnMixerChange;
    // Raised on the main thread when an open device stops delivering for good
    // (unplugged); the recorder has been stopped. Not part of OnRecord.
    std::function<void(const QString&)> OnDeviceLost;
    // Raised on the main thread for each overrun of the open capture device
    // (sound lost, capture goes on), with the device's count so far.
    std::function<void(const wave::OverrunNote&, unsigned total)> OnOverrun;

    wave::WaveSystem& waves() { return waves_; }
    mixer::MixerSystem& mixers() { return mixers_; }

    // The desktop session is ending: stop the devices, stay alive.
    void sessionEnding();

    // Error texts: the prefix alone, or prefix + blank + the system's text.
    void setError(const QString& text) { errorText_ = text; }
    void setWaveInError(const QString& prefix, wave::MMResult code);
    void setWaveOutError(const QString& prefix, wave::MMResult code);

private:
    wave::WaveSystem& waves_;
    mixer::MixerSystem& mixers_;
    int audioDeviceId_ = -1;
    int mixerDeviceId_ = 0;
    QString version_ = kVersion;
    QString errorText_;
    std::unique_ptr<TRecorder> recorder_;
    std::unique_ptr<TPlayer> player_;
    std::unique_ptr<TMixerSettings> mixer_;
};

// The line that reports an overrun: when, about how much was lost, how many
// so far.
QString overrunText(const wave::OverrunNote& note, unsigned total);
