#pragma once
// An in-memory mixer system for tests: the test lays out devices,
// destinations, source lines and controls, may make single calls fail, reads
// back what was written and fires change notifications.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/platform/MixerApi.h"

namespace mixer {

struct SimControl {
    uint32_t id = 0;  // 0: the system hands out the next free identifier
    ControlType type = ControlType::Other;
    std::vector<uint32_t> values{0, 0};  // one value per channel (at least one)
    bool failRead = false;
    bool failWrite = false;
};

struct SimLine {
    std::string name;
    uint32_t componentType = MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
    uint32_t channels = 2;
    std::vector<SimControl> controls;
    bool failInfo = false;      // the line's info query fails
    bool failControls = false;  // its control list cannot be read
};

struct SimDestination {
    SimLine line;
    std::vector<SimLine> sources;
};

struct SimMixerSpec {
    std::string productName = "Sim Mixer";
    uint16_t manufacturerId = 1;
    std::vector<SimDestination> destinations;
    MMResult openError = MMSYSERR_NOERROR;
    MMResult capsError = MMSYSERR_NOERROR;
};

// One write the device received.
struct SimWrite {
    uint32_t controlId = 0;
    uint32_t channels = 0;
    std::vector<uint32_t> values;
};

class SimMixerSystem : public MixerSystem {
public:
    SimMixerSystem();
    ~SimMixerSystem() override;

    // Adds a mixer device; returns its number. Control identifiers left at 0
    // get the free numbers 1, 2, ... in the order they appear.
    unsigned addMixer(SimMixerSpec spec);
    // The mixer that wave-out device 0 belongs to, or a failure code.
    void setWaveOutMixer(unsigned mixerId) { waveOutMixer_ = mixerId; }
    void setWaveOutMixerError(MMResult code) { waveOutError_ = code; }

    // Current values of a control (empty if there is no such control).
    std::vector<uint32_t> values(unsigned mixerId, uint32_t controlId) const;
    void setValues(unsigned mixerId, uint32_t controlId, std::vector<uint32_t> values);
    // Changes how a control behaves after the device was opened.
    SimControl* control(unsigned mixerId, uint32_t controlId);
    const std::vector<SimWrite>& writes(unsigned mixerId) const;
    void clearWrites(unsigned mixerId);
    int openCount(unsigned mixerId) const;  // devices of this mixer currently open
    int opensTotal() const { return opensTotal_; }

    // Calls the change notification of every open device of the mixer, the
    // way a driver reports a control changed by another program.
    void fireChange(unsigned mixerId, uint32_t controlId);
    // The handle a device of this mixer reports with its notifications.
    uintptr_t handleOf(unsigned mixerId) const;

    unsigned mixerCount() override;
    MMResult mixerCaps(unsigned id, MixerCaps& out) override;
    MMResult mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) override;
    MMResult mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                       ChangeNotify notify) override;

    struct State;

private:
    std::vector<std::shared_ptr<State>> mixers_;
    unsigned waveOutMixer_ = 0;
    MMResult waveOutError_ = MMSYSERR_NOERROR;
    int opensTotal_ = 0;
};

}  // namespace mixer
