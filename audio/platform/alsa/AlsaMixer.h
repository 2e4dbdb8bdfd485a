#pragma once
// Mixer devices over ALSA's simple mixer, numbered as the wave-in devices
// are: mixer 0 is ALSA's "default" control device (on a sound server, the
// server's own mixer), mixer k the card of wave-in device k. Capture and
// mixer thus always name the same hardware. The lines are laid out by
// AlsaLines; volumes map linearly onto 0..65535, and the mute value is the
// inverse of the element's switch.
#include <memory>
#include <string>

#include "audio/platform/MixerApi.h"
#include "audio/platform/alsa/AlsaLines.h"

namespace mixer {

class AlsaMixerSystem : public MixerSystem {
public:
    // `defaultDevice` is the control device of wave-in device 0.
    explicit AlsaMixerSystem(std::string defaultDevice = "default");

    unsigned mixerCount() override;
    MMResult mixerCaps(unsigned id, MixerCaps& out) override;
    MMResult mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) override;
    MMResult mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                       ChangeNotify notify) override;

    // The ALSA name mixer `id` opens: the default device or "hw:N"; empty
    // past the last wave-in device.
    std::string deviceName(unsigned id) const;

private:
    std::string default_;
};

}  // namespace mixer
