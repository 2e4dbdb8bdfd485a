/*
 * Presents ALSA mixer elements as a tree of destination and source lines. alsaLayout() splits the
 * elements into a playback side and then a capture side. Each side has a main element (named
 * Master or Capture, otherwise its first) and the rest as sources. AlsaLines looks lines up by
 * destination, source, component type or line id, and fills each through fill(). Destinations are
 * positions in sides_, so when there are no playback elements the capture side is destination 0.
 */
#include "audio/platform/alsa/AlsaLines.h"

#include <regex>

namespace mixer {

namespace {

// Line identifiers: destination in the high half, 0 for the destination's
// own line or source index + 1 in the low half.
uint32_t lineIdOf(uint32_t destination, uint32_t slot) {
    // For example, destination 1 with source index 2 (slot 3) gives 0x00010003; elementOf() splits
    // it back.
    return (destination << 16) | slot;
}

// The name names this input itself, with an optional place before it and a
// number after it ("Mic", "Front Mic", "Mic 2", "Mic,1"), not a stage of it
// ("Mic Boost", "Mic Bias Level").
bool namesInput(const std::string& name, const char* input) {
    // The pattern is built on each call. For example, Mic matches Front Mic, Mic 2 and Mic,1, but
    // not Mic Boost.
    const std::regex re(std::string("^(.* )?") + input + "( ?[0-9]+)?(,[0-9]+)?$");
    return std::regex_match(name, re);
}

}  // namespace

uint32_t alsaComponentType(const AlsaElementInfo& e, bool captureSide) {
    const bool ownVolume = captureSide ? e.captureVolume : e.playbackVolume;
    const bool ownSwitch = captureSide ? e.captureSwitch : e.playbackSwitch;
    // Only an element with a volume or switch of its own on this side, not common to both sides,
    // gets a source type. A common volume gives SRC_UNDEFINED unless the element also has a
    // separate switch.
    if (!(ownVolume && !e.commonVolume) && !(ownSwitch && !e.commonSwitch)) {
        return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
    }
    // Both Mic and Microphone map to the microphone type.
    if (namesInput(e.name, "Mic") || namesInput(e.name, "Microphone")) {
        return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    }
    if (namesInput(e.name, "Aux")) {
        return MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
    }
    if (namesInput(e.name, "Line")) {
        return MIXERLINE_COMPONENTTYPE_SRC_LINE;
    }
    return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

std::vector<AlsaSide> alsaLayout(const std::vector<AlsaElementInfo>& elements) {
    std::vector<AlsaSide> sides;
    // Playback is laid out before capture. An element with both roles appears on both sides.
    for (const bool capture : {false, true}) {
        std::vector<size_t> members;
        for (size_t i = 0; i < elements.size(); ++i) {
            if (capture ? elements[i].capture() : elements[i].playback()) {
                members.push_back(i);
            }
        }
        if (members.empty()) {
            continue;
        }
        const char* mainName = capture ? "Capture" : "Master";
        const auto it = std::find_if(members.begin(), members.end(),
                                     [&](size_t i) { return elements[i].name == mainName; });
        AlsaSide side;
        side.capture = capture;
        // Without an element named exactly Master or Capture, the side's first element in element
        // order becomes its main line.
        side.main = it != members.end() ? *it : members.front();
        for (size_t i : members) {
            if (i != side.main) {
                side.sources.push_back(i);
            }
        }
        sides.push_back(std::move(side));
    }
    // Sides with no elements are left out, so there are zero, one or two destinations.
    return sides;
}

// ---- lines -----------------------------------------------------------------

AlsaLines::AlsaLines(std::vector<AlsaElementInfo> elements)
    : elements_(std::move(elements)), sides_(alsaLayout(elements_)) {}

void AlsaLines::fill(const AlsaSide& side, size_t element, uint32_t destination, uint32_t source,
                     uint32_t slot, MixerLine& out) const {
    const AlsaElementInfo& e = elements_[element];
    out.destination = destination;
    out.source = source;
    out.lineId = lineIdOf(destination, slot);
    out.componentType = alsaComponentType(e, side.capture);
    out.connections = 0;
    out.name = e.name;
    // A line reports one channel when the element is mono on this side, otherwise two.
    out.channels = (side.capture ? e.captureMono : e.playbackMono) ? 1 : 2;
    const bool volume = side.capture ? e.captureVolume : e.playbackVolume;
    const bool toggle = side.capture ? e.captureSwitch : e.playbackSwitch;
    // controls counts this side's volume and switch, from 0 to 2.
    out.controls = (volume ? 1 : 0) + (toggle ? 1 : 0);
}

MMResult AlsaLines::byDestination(uint32_t destination, MixerLine& out) const {
    if (destination >= sides_.size()) {
        return MMSYSERR_INVALPARAM;
    }
    const AlsaSide& side = sides_[destination];
    fill(side, side.main, destination, 0, 0, out);
    // The side overrides the source type that fill() derived for the main element.
    out.componentType =
        side.capture ? MIXERLINE_COMPONENTTYPE_DST_WAVEIN : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    out.connections = static_cast<uint32_t>(side.sources.size());
    return MMSYSERR_NOERROR;
}

MMResult AlsaLines::bySource(uint32_t destination, uint32_t source, MixerLine& out) const {
    if (destination >= sides_.size() || source >= sides_[destination].sources.size()) {
        return MMSYSERR_INVALPARAM;
    }
    const AlsaSide& side = sides_[destination];
    // Source lines use slot source+1, so slot 0 stays free for the destination's own line.
    fill(side, side.sources[source], destination, source, source + 1, out);
    return MMSYSERR_NOERROR;
}

MMResult AlsaLines::byComponentType(uint32_t componentType, MixerLine& out) const {
    for (uint32_t d = 0; d < sides_.size(); ++d) {
        MixerLine line;
        // The search covers each destination and then its sources, and the first match wins. With
        // no match the result is MMSYSERR_INVALPARAM and out is left unchanged.
        byDestination(d, line);
        if (line.componentType == componentType) {
            out = line;
            return MMSYSERR_NOERROR;
        }
        for (uint32_t s = 0; s < sides_[d].sources.size(); ++s) {
            bySource(d, s, line);
            if (line.componentType == componentType) {
                out = line;
                return MMSYSERR_NOERROR;
            }
        }
    }
    return MMSYSERR_INVALPARAM;
}

bool AlsaLines::elementOf(uint32_t lineId, size_t& element, bool& captureSide) const {
    const uint32_t d = lineId >> 16;
    const uint32_t slot = lineId & 0xFFFF;
    // slot may equal the number of sources because source slots count from 1; slot 0 is the main
    // element.
    if (d >= sides_.size() || slot > sides_[d].sources.size()) {
        return false;
    }
    const AlsaSide& side = sides_[d];
    element = slot == 0 ? side.main : side.sources[slot - 1];
    captureSide = side.capture;
    return true;
}

}  // namespace mixer
