#pragma once
// Mixer lines of one device, with their volume, mute and peak-meter controls.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/platform/MixerApi.h"

class TAudio;

struct TMixDetails {
    uint16_t destination = 0xFFFF;
    uint16_t source = 0xFFFF;
    QString name;
    uint32_t volumeControl = 0xFFFF;
    uint32_t muteControl = 0xFFFF;
    uint32_t peakControl = 0xFFFF;
    uint16_t leftVolume = 0;
    uint16_t rightVolume = 0;
    uint16_t peakChannels = 0;
    uint16_t flags = 0;
    bool muted = false;
    bool monoVolume = false;
    bool onSpeakers = false;
    bool hasControls = false;
};

class TMixerSettings {
public:
    explicit TMixerSettings(TAudio* owner);
    ~TMixerSettings();

    bool OpenMixer(int deviceNumber);
    bool SetControl(uint16_t destination, uint16_t source, uint16_t left, uint16_t right,
                    bool mute);
    bool GetControl(uint16_t destination, uint16_t source, uint16_t& left, uint16_t& right,
                    bool& mute, uint8_t& lineFlags);

    bool ready() const { return ready_; }
    // The line list in enumeration order; the device's own record first.
    const std::vector<TMixDetails>& lines() const { return lines_; }

private:
    void closeDevice();
    void setError(const char* text);
    void addDeviceRecord(const mixer::MixerCaps& caps);
    bool enumerate(uint32_t destinations);
    void addLine(const mixer::MixerLine& line, bool onSpeakers);
    void readControl(const mixer::MixerControl& control, uint32_t lineChannels, TMixDetails& rec);
    void notify(uintptr_t mixerHandle, uint32_t controlId);
    void raiseChange(uintptr_t mixerHandle, uint32_t controlId);
    const TMixDetails* find(uint16_t destination, uint16_t source) const;

    TAudio* owner_;
    std::unique_ptr<mixer::MixerDevice> device_;
    // A device closed from inside its own notification lives until it returns.
    std::vector<std::unique_ptr<mixer::MixerDevice>> retired_;
    int notifying_ = 0;
    std::vector<TMixDetails> lines_;
    bool ready_ = false;
};

// The microphone line under destination 0 of mixer `mixerId` (the mixer the
// audio component controls): its source number + 1, or 0 when there is none.
// `report` receives the texts the start-up shows when the mixer fails.
int FindMicrophoneSource(mixer::MixerSystem& mixers, unsigned mixerId,
                         const std::function<void(QString)>& report);
