/*
 * Drives one mixer line, the microphone source found by find(), through the audio component's
 * mixer. Every method that touches the mixer does nothing while source_ is 0. keepAndMute saves
 * the user's values, which restore later puts back.
 */
#include "app/main/MicrophoneLine.h"

#include "audio/Audio.h"
#include "audio/MixerSettings.h"

MicrophoneLine::MicrophoneLine(mixer::MixerSystem& mixers, TAudio& audio)
    : mixers_(mixers), audio_(audio) {}

void MicrophoneLine::find(const std::function<void(QString)>& report) {
    source_ = FindMicrophoneSource(mixers_, static_cast<unsigned>(audio_.MixerDeviceID()), report);
}

// Without a line the mixer is left alone: line (0, 0) is the whole playback side.
void MicrophoneLine::keepAndMute() {
    if (source_ == 0) {
        return;
    }
    uint8_t flags = 0;
    audio_.Mixer().GetControl(0, static_cast<uint16_t>(source_), savedLeft_, savedRight_,
                              savedMute_, flags);
    set(0, 0, true);
}

void MicrophoneLine::restore() {
    if (source_ != 0) {
        set(savedLeft_, savedRight_, savedMute_);
    }
}

// Mono with left ticked gives (65535, 65535, unmuted), and with left unticked it mutes. Stereo
// with left only gives (65535, 0, unmuted).
void MicrophoneLine::listen(bool left, bool right, bool mono) {
    if (source_ == 0) {
        return;
    }
    if (mono) {
        set(kFullVolume, kFullVolume, !left);
    } else {
        set(left ? kFullVolume : 0, right ? kFullVolume : 0, !left && !right);
    }
}

void MicrophoneLine::openForPlayback() {
    if (source_ != 0) {
        set(kFullVolume, kFullVolume, false);
    }
}

void MicrophoneLine::set(uint16_t left, uint16_t right, bool mute) {
    audio_.Mixer().SetControl(0, static_cast<uint16_t>(source_), left, right, mute);
}
