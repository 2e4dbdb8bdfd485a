#pragma once
// The mixer calls the engine needs: devices, lines by destination / source /
// component type, a line's controls, and control values.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/platform/WaveApi.h"

namespace mixer {

using wave::MMResult;
using wave::MMSYSERR_ALLOCATED;
using wave::MMSYSERR_BADDEVICEID;
using wave::MMSYSERR_ERROR;
using wave::MMSYSERR_INVALPARAM;
using wave::MMSYSERR_NODRIVER;
using wave::MMSYSERR_NOERROR;
using wave::MMSYSERR_NOMEM;

enum : uint32_t {
    MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4,
    MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7,
    MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003,
    MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002,
    MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009,
    MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000,
};

enum class ControlType { Volume, Mute, PeakMeter, Other };

struct MixerCaps {
    std::string productName;  // UTF-8
    uint16_t manufacturerId = 0;
    uint32_t destinations = 0;
};

struct MixerLine {
    uint32_t destination = 0;
    uint32_t source = 0;  // 0-based index of the source under its destination
    uint32_t lineId = 0;
    uint32_t componentType = 0;
    uint32_t channels = 1;
    uint32_t connections = 0;  // sources of a destination line
    uint32_t controls = 0;
    std::string name;  // UTF-8
};

struct MixerControl {
    uint32_t id = 0;
    ControlType type = ControlType::Other;
};

// An open mixer device.
class MixerDevice {
public:
    virtual ~MixerDevice() = default;
    virtual MMResult lineInfoByDestination(uint32_t destination, MixerLine& out) = 0;
    virtual MMResult lineInfoBySource(uint32_t destination, uint32_t source, MixerLine& out) = 0;
    virtual MMResult lineInfoByComponentType(uint32_t componentType, MixerLine& out) = 0;
    virtual MMResult lineControls(uint32_t lineId, std::vector<MixerControl>& out) = 0;
    // Values are 0..65535 for volumes, 0/1 for mute; `channels` values.
    virtual MMResult getControl(uint32_t controlId, uint32_t channels,
                                std::vector<uint32_t>& values) = 0;
    virtual MMResult setControl(uint32_t controlId, uint32_t channels,
                                const std::vector<uint32_t>& values) = 0;
};

// Called on the main thread when another program changes a control.
using ChangeNotify = std::function<void(uintptr_t mixerHandle, uint32_t controlId)>;

class MixerSystem {
public:
    virtual ~MixerSystem() = default;
    virtual unsigned mixerCount() = 0;
    virtual MMResult mixerCaps(unsigned id, MixerCaps& out) = 0;
    // The mixer that belongs to wave-out device `waveOutId`.
    virtual MMResult mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) = 0;
    // `notify` may be empty (no callback).
    virtual MMResult mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                               ChangeNotify notify) = 0;
};

}  // namespace mixer
