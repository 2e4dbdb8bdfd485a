#pragma once
// One open ALSA mixer: its controls, and alsa-lib's change events pumped
// through the Qt event loop. Also the few calls the enumeration of mixers
// (AlsaMixer.cpp) shares with it.
#include <alsa/asoundlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "audio/platform/MixerApi.h"

namespace mixer {

// The engine's result for an alsa-lib error code.
MMResult fromAlsa(int err);
// Opens `device` as a loaded simple mixer; alsa-lib's error code on failure.
int openSimpleMixer(const std::string& device, snd_mixer_t*& out);
// The card's mixer or card name, else the device name.
std::string productNameOf(snd_mixer_t* m, const std::string& device);
// How many destinations the mixer's elements lay out.
uint32_t destinationCount(snd_mixer_t* m);
// The device over an opened mixer, which it then owns and closes.
std::unique_ptr<MixerDevice> openedMixerDevice(snd_mixer_t* m, ChangeNotify notify);

}  // namespace mixer
