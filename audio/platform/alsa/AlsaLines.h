#pragma once
// The lines of one ALSA mixer laid out from alsa-lib's element descriptions
// alone: destination 0 is the playback side, its own line "Master" (or the
// first playback element) and its sources the other elements with a playback
// volume or switch, in ALSA's order; destination 1 is the capture side, built
// the same way around "Capture". Real cards' element lists go through this
// same code in the tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/platform/MixerApi.h"

namespace mixer {

// A simple element as alsa-lib describes it: its name ("Mic" or "Mic,1"),
// and what snd_mixer_selem_has_* answer. An element with a common volume or
// switch reports it for both directions as well.
struct AlsaElementInfo {
    std::string name;
    bool playbackVolume = false;
    bool playbackSwitch = false;
    bool captureVolume = false;
    bool captureSwitch = false;
    bool commonVolume = false;
    bool commonSwitch = false;
    bool playbackMono = false;
    bool captureMono = false;

    bool playback() const { return playbackVolume || playbackSwitch; }
    bool capture() const { return captureVolume || captureSwitch; }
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

// The component type of a source line. A microphone (or auxiliary, or line)
// source is an element named after that input with a volume or switch of its
// own on the line's side: on the playback side that is the input played
// through the speakers. Gain stages ("Mic Boost") and elements with only a
// common (direction-less) control are undefined sources.
uint32_t alsaComponentType(const AlsaElementInfo& element, bool captureSide);

// The lines of one mixer: what the real device answers for its line queries,
// from the element descriptions alone.
class AlsaLines {
public:
    explicit AlsaLines(std::vector<AlsaElementInfo> elements);

    uint32_t destinations() const { return static_cast<uint32_t>(sides_.size()); }
    MMResult byDestination(uint32_t destination, MixerLine& out) const;
    MMResult bySource(uint32_t destination, uint32_t source, MixerLine& out) const;
    MMResult byComponentType(uint32_t componentType, MixerLine& out) const;
    // The element behind a line and the side it sits on; false for no line.
    bool elementOf(uint32_t lineId, size_t& element, bool& captureSide) const;
    const std::vector<AlsaElementInfo>& elements() const { return elements_; }

private:
    void fill(const AlsaSide& side, size_t element, uint32_t destination, uint32_t source,
              uint32_t slot, MixerLine& out) const;

    std::vector<AlsaElementInfo> elements_;
    std::vector<AlsaSide> sides_;
};

}  // namespace mixer
