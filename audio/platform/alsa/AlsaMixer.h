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
#include <vector>

#include "audio/platform/MixerApi.h"

namespace mixer {

// A simple element as the layout sees it: its name ("Mic" or "Mic,1") and
// whether it has a playback or a capture volume or switch.
struct AlsaElementInfo {
    std::string name;
    bool playback = false;
    bool capture = false;
};

// One destination: its own line and its sources, as indices of the elements.
struct AlsaSide {
    bool capture = false;
    size_t main = 0;
    std::vector<size_t> sources;
};

// The destinations the elements (in ALSA's order) make: playback first,
// then capture; a side without elements is left out.
std::vector<AlsaSide> alsaLayout(const std::vector<AlsaElementInfo>& elements);
// The component type of a source line, from its element's name.
uint32_t alsaComponentType(const std::string& name);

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
