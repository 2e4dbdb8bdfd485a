#pragma once
// Mixer devices over ALSA's simple mixer. Mixer i is sound card i; numbers
// past the last card (and mixer 0 when there is no card, as under a sound
// server alone) name ALSA's "default" control device.
//
// Destination 0 is the playback side: its own line is "Master" (or the first
// playback element), its sources the other elements with a playback volume or
// switch, in ALSA's order. Destination 1 is the capture side, built the same
// way around "Capture". Volumes map linearly onto 0..65535; the mute value is
// the inverse of the element's switch.
#include <string>

#include "audio/platform/MixerApi.h"

namespace mixer {

class AlsaMixerSystem : public MixerSystem {
public:
    // `fallback` is the control device used past the last card.
    explicit AlsaMixerSystem(std::string fallback = "default");

    unsigned mixerCount() override;
    MMResult mixerCaps(unsigned id, MixerCaps& out) override;
    MMResult mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) override;
    MMResult mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                       ChangeNotify notify) override;

    // The ALSA name mixer `id` opens: "hw:N" or the fallback.
    std::string deviceName(unsigned id) const;

private:
    std::string fallback_;
};

}  // namespace mixer
