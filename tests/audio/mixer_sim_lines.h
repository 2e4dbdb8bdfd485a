/*
 * Builds SimMixerSpec values, the simulated mixer layouts the tests hand to SimMixer, from small
 * factory functions. control() fills a SimControl, and volume() and muteSwitch() fix its type.
 * line() and stereoLine() group controls into a SimLine, and destination() pairs a destination's
 * own line with its source lines. twoDestinations() combines these into a whole card with a
 * playback and a recording destination. Each function returns a fresh value and shares no state
 * with the others.
 */
#pragma once
// Building blocks for simulated mixer layouts.
#include <string>
#include <vector>

#include "audio/platform/sim/SimMixer.h"

namespace mixertest {

using mixer::ControlType;
using mixer::SimControl;
using mixer::SimDestination;
using mixer::SimLine;
using mixer::SimMixerSpec;

// The id defaults to 0 for every control unless the caller gives one, so several controls can
// share it.
inline SimControl control(ControlType type, std::vector<uint32_t> values, uint32_t id = 0) {
    SimControl c;
    c.id = id;
    c.type = type;
    c.values = std::move(values);
    return c;
}

// Holds one value per channel, e.g. {1000, 2000} for left and right.
inline SimControl volume(std::vector<uint32_t> values, uint32_t id = 0) {
    return control(ControlType::Volume, std::move(values), id);
}

// A mute control carries a single value: 1 when muted and 0 when not.
inline SimControl muteSwitch(bool muted, uint32_t id = 0) {
    return control(ControlType::Mute, {muted ? 1u : 0u}, id);
}

// The channel count is stored as given and is not checked against the number of values in each
// control.
inline SimLine line(std::string name, uint32_t channels, std::vector<SimControl> controls,
                    uint32_t componentType = mixer::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED) {
    SimLine l;
    l.name = std::move(name);
    l.channels = channels;
    l.controls = std::move(controls);
    l.componentType = componentType;
    return l;
}

// A stereo line with a volume and a mute control.
inline SimLine stereoLine(std::string name, uint32_t left = 1000, uint32_t right = 2000,
                          bool muted = false,
                          uint32_t componentType = mixer::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED) {
    // The volume control comes before the mute control in the line's control list.
    return line(std::move(name), 2, {volume({left, right}), muteSwitch(muted)}, componentType);
}

inline SimDestination destination(SimLine own, std::vector<SimLine> sources,
                                  uint32_t componentType) {
    SimDestination d;
    d.line = std::move(own);
    // Overwrites the component type that the own line came with, so a stereoLine built with the
    // default source type still becomes a destination of the given type.
    d.line.componentType = componentType;
    d.sources = std::move(sources);
    return d;
}

// Speakers with `playbackSources` sources, then recording with
// `recordSources` sources; every line stereo with volume and mute.
inline SimMixerSpec twoDestinations(int playbackSources, int recordSources) {
    // Each line in this spec uses stereoLine's defaults: volume 1000 and 2000, not muted.
    SimMixerSpec spec;
    spec.productName = "Sim Card";
    std::vector<SimLine> play;
    for (int i = 0; i < playbackSources; ++i) {
        // Names run from "Play 0" to "Play N-1"; a count of zero or less leaves the destination
        // with no sources.
        play.push_back(stereoLine("Play " + std::to_string(i)));
    }
    std::vector<SimLine> rec;
    for (int i = 0; i < recordSources; ++i) {
        rec.push_back(stereoLine("Rec " + std::to_string(i)));
    }
    // Speakers are pushed first and Recording second, so they sit at indexes 0 and 1 of
    // destinations.
    spec.destinations.push_back(destination(stereoLine("Speakers"), std::move(play),
                                            mixer::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    spec.destinations.push_back(destination(stereoLine("Recording"), std::move(rec),
                                            mixer::MIXERLINE_COMPONENTTYPE_DST_WAVEIN));
    return spec;
}

}  // namespace mixertest
