#pragma once
// The microphone line of the mixer the audio component controls: looked up
// for each mixer, muted while nobody listens, opened for the library's
// playback, and given the user's own values back at the end.
#include <QString>
#include <cstdint>
#include <functional>

#include "audio/platform/MixerApi.h"

class TAudio;

class MicrophoneLine {
public:
    static constexpr uint16_t kFullVolume = 65535;

    MicrophoneLine(mixer::MixerSystem& mixers, TAudio& audio);

    // Looks the line up on the audio component's mixer; `report` receives
    // the texts to show when the mixer fails.
    void find(const std::function<void(QString)>& report);
    // The line's source number + 1; 0 when the mixer has none.
    int source() const { return source_; }
    bool present() const { return source_ != 0; }

    // Keeps the user's values, then mutes the line: nothing is heard at start.
    void keepAndMute();
    // The values kept by keepAndMute, back on the line.
    void restore();
    // Monitoring: the ticked halves at full volume (mono: both, by `left`).
    void listen(bool left, bool right, bool mono);
    // Full volume, unmuted, for playing recordings.
    void openForPlayback();

    uint16_t savedLeft() const { return savedLeft_; }
    uint16_t savedRight() const { return savedRight_; }
    bool savedMute() const { return savedMute_; }

private:
    void set(uint16_t left, uint16_t right, bool mute);

    mixer::MixerSystem& mixers_;
    TAudio& audio_;
    int source_ = 0;
    uint16_t savedLeft_ = 0;
    uint16_t savedRight_ = 0;
    bool savedMute_ = false;
};
