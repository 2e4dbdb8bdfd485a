/*
 * Implements the in-memory mixer. Each added mixer becomes a State shared by the system and by
 * every device opened on it, holding the spec, a log of writes, the list of open devices and the
 * notification handle. A SimMixerDevice adds itself to that list when constructed and removes
 * itself when destroyed, so fireChange reaches just the devices alive at that moment. Line queries
 * look lines up in the spec by destination and source index, or by a line id packing both. Control
 * reads and writes find a control by id across all lines of the mixer, and the spec's failure
 * flags make single queries return MMSYSERR_ERROR.
 */
#include "audio/platform/sim/SimMixer.h"

#include <algorithm>
#include <set>
#include <utility>

namespace mixer {

namespace {

class SimMixerDevice;

// Line identifiers: destination in the high half, 0 for the destination's
// own line or source index + 1 in the low half.
uint32_t lineIdOf(uint32_t destination, uint32_t sourceSlot) {
    // Example: destination 1, source index 2 (slot 3) gives 0x00010003; destination 0's own line
    // gives 0.
    return (destination << 16) | sourceSlot;
}

}  // namespace

struct SimMixerSystem::State {
    SimMixerSpec spec;
    std::vector<SimWrite> writes;
    std::vector<SimMixerDevice*> open;
    uintptr_t handle = 0;

    // Searches each destination's own line before its sources, in spec order; if a test sets the
    // same id twice, the first control in that order wins.
    SimControl* find(uint32_t id) {
        for (auto& d : spec.destinations) {
            for (auto& c : d.line.controls) {
                if (c.id == id) {
                    return &c;
                }
            }
            for (auto& s : d.sources) {
                for (auto& c : s.controls) {
                    if (c.id == id) {
                        return &c;
                    }
                }
            }
        }
        return nullptr;
    }

    // Inverse of lineIdOf: 0x00010003 gives destination 1, sources[2]. Null for a destination out
    // of range or a slot past the last source.
    const SimLine* lineById(uint32_t lineId) const {
        const uint32_t d = lineId >> 16;
        const uint32_t slot = lineId & 0xFFFF;
        if (d >= spec.destinations.size()) {
            return nullptr;
        }
        const auto& dest = spec.destinations[d];
        if (slot == 0) {
            return &dest.line;
        }
        return slot <= dest.sources.size() ? &dest.sources[slot - 1] : nullptr;
    }
};

namespace {

// For a destination line, source and sourceSlot are 0 and connections is the source count; for a
// source line, sourceSlot is source + 1 and connections is 0.
void fillLine(const SimLine& line, uint32_t destination, uint32_t source, uint32_t sourceSlot,
              uint32_t connections, MixerLine& out) {
    out.destination = destination;
    out.source = source;
    out.lineId = lineIdOf(destination, sourceSlot);
    out.componentType = line.componentType;
    out.channels = line.channels;
    out.connections = connections;
    out.controls = static_cast<uint32_t>(line.controls.size());
    out.name = line.name;
}

class SimMixerDevice : public MixerDevice {
public:
    SimMixerDevice(std::shared_ptr<SimMixerSystem::State> state, ChangeNotify notify)
        : state_(std::move(state)), notify_(std::move(notify)) {
        state_->open.push_back(this);
    }
    ~SimMixerDevice() override { std::erase(state_->open, this); }

    // A device opened with an empty notification ignores changes.
    void fire(uint32_t controlId) {
        if (notify_) {
            notify_(state_->handle, controlId);
        }
    }

    MMResult lineInfoByDestination(uint32_t destination, MixerLine& out) override {
        const auto& dests = state_->spec.destinations;
        if (destination >= dests.size()) {
            return MMSYSERR_INVALPARAM;
        }
        const auto& d = dests[destination];
        // The range check comes first, so an unknown destination gives MMSYSERR_INVALPARAM even
        // when other lines would fail.
        if (d.line.failInfo) {
            return MMSYSERR_ERROR;
        }
        fillLine(d.line, destination, 0, 0, static_cast<uint32_t>(d.sources.size()), out);
        return MMSYSERR_NOERROR;
    }

    MMResult lineInfoBySource(uint32_t destination, uint32_t source, MixerLine& out) override {
        const auto& dests = state_->spec.destinations;
        if (destination >= dests.size() || source >= dests[destination].sources.size()) {
            return MMSYSERR_INVALPARAM;
        }
        const auto& s = dests[destination].sources[source];
        if (s.failInfo) {
            return MMSYSERR_ERROR;
        }
        fillLine(s, destination, source, source + 1, 0, out);
        return MMSYSERR_NOERROR;
    }

    // The first match wins, searching destinations in order and each destination's own line before
    // its sources; the line's failInfo flag still applies through the delegated call.
    MMResult lineInfoByComponentType(uint32_t componentType, MixerLine& out) override {
        const auto& dests = state_->spec.destinations;
        for (uint32_t d = 0; d < dests.size(); ++d) {
            if (dests[d].line.componentType == componentType) {
                return lineInfoByDestination(d, out);
            }
            for (uint32_t s = 0; s < dests[d].sources.size(); ++s) {
                if (dests[d].sources[s].componentType == componentType) {
                    return lineInfoBySource(d, s, out);
                }
            }
        }
        return MMSYSERR_INVALPARAM;
    }

    MMResult lineControls(uint32_t lineId, std::vector<MixerControl>& out) override {
        const SimLine* line = state_->lineById(lineId);
        if (line == nullptr) {
            return MMSYSERR_INVALPARAM;
        }
        if (line->failControls) {
            return MMSYSERR_ERROR;
        }
        // The caller's vector is cleared only on success; on failure it is left as it was.
        out.clear();
        for (const auto& c : line->controls) {
            out.push_back({c.id, c.type});
        }
        return MMSYSERR_NOERROR;
    }

    MMResult getControl(uint32_t controlId, uint32_t channels,
                        std::vector<uint32_t>& values) override {
        const SimControl* c = state_->find(controlId);
        if (c == nullptr || channels == 0) {
            return MMSYSERR_INVALPARAM;
        }
        if (c->failRead) {
            return MMSYSERR_ERROR;
        }
        values.resize(channels);
        for (uint32_t i = 0; i < channels; ++i) {
            // Channels past the stored values repeat the last one: a control holding {5} read for
            // 2 channels gives {5, 5}. addMixer gives every control at least one value.
            values[i] = c->values[std::min<size_t>(i, c->values.size() - 1)];
        }
        return MMSYSERR_NOERROR;
    }

    MMResult setControl(uint32_t controlId, uint32_t channels,
                        const std::vector<uint32_t>& values) override {
        SimControl* c = state_->find(controlId);
        if (c == nullptr || channels == 0 || values.size() < channels) {
            return MMSYSERR_INVALPARAM;
        }
        if (c->failWrite) {
            return MMSYSERR_ERROR;
        }
        // The write is logged before it is applied, as exactly the first `channels` values.
        state_->writes.push_back(
            {controlId, channels, {values.begin(), values.begin() + channels}});
        // One value sets every channel alike, as a driver does.
        for (size_t i = 0; i < c->values.size(); ++i) {
            // Example: 4 stored values, channels 2, values {3, 4} gives {3, 4, 4, 4}; channels 1,
            // values {7} gives {7, 7, 7, 7}.
            c->values[i] = channels == 1 ? values[0] : values[std::min<size_t>(i, channels - 1)];
        }
        return MMSYSERR_NOERROR;
    }

private:
    std::shared_ptr<SimMixerSystem::State> state_;
    ChangeNotify notify_;
};

}  // namespace

SimMixerSystem::SimMixerSystem() = default;
SimMixerSystem::~SimMixerSystem() = default;

// Two passes: the first collects every id the test set, so that ids handed out skip them. Example:
// explicit ids 1 and 3 plus three controls left at 0 gives 2, 4 and 5.
unsigned SimMixerSystem::addMixer(SimMixerSpec spec) {
    auto eachLine = [&spec](auto&& fn) {
        for (auto& d : spec.destinations) {
            fn(d.line);
            for (auto& s : d.sources) {
                fn(s);
            }
        }
    };
    std::set<uint32_t> taken;
    eachLine([&taken](SimLine& line) {
        for (const auto& c : line.controls) {
            taken.insert(c.id);
        }
    });
    uint32_t next = 1;
    eachLine([&](SimLine& line) {
        for (auto& c : line.controls) {
            if (c.id == 0) {
                while (taken.count(next) != 0) {
                    ++next;
                }
                c.id = next++;
            }
            if (c.values.empty()) {
                c.values.push_back(0);
            }
        }
    });
    auto state = std::make_shared<State>();
    state->spec = std::move(spec);
    // Distinct, recognisable handles: 0x5100, 0x5101, ...
    state->handle = 0x5100 + mixers_.size();
    mixers_.push_back(std::move(state));
    // The mixer number is its index in mixers_.
    return static_cast<unsigned>(mixers_.size() - 1);
}

std::vector<uint32_t> SimMixerSystem::values(unsigned mixerId, uint32_t controlId) const {
    if (mixerId >= mixers_.size()) {
        return {};
    }
    const SimControl* c = mixers_[mixerId]->find(controlId);
    return c ? c->values : std::vector<uint32_t>{};
}

void SimMixerSystem::setValues(unsigned mixerId, uint32_t controlId, std::vector<uint32_t> values) {
    // An unknown mixer or control is ignored.
    if (SimControl* c = control(mixerId, controlId)) {
        c->values = std::move(values);
    }
}

SimControl* SimMixerSystem::control(unsigned mixerId, uint32_t controlId) {
    return mixerId < mixers_.size() ? mixers_[mixerId]->find(controlId) : nullptr;
}

const std::vector<SimWrite>& SimMixerSystem::writes(unsigned mixerId) const {
    // at() throws std::out_of_range for an unknown mixer, unlike values(), which returns empty.
    return mixers_.at(mixerId)->writes;
}

void SimMixerSystem::clearWrites(unsigned mixerId) {
    mixers_.at(mixerId)->writes.clear();
}

int SimMixerSystem::openCount(unsigned mixerId) const {
    return static_cast<int>(mixers_.at(mixerId)->open.size());
}

void SimMixerSystem::fireChange(unsigned mixerId, uint32_t controlId) {
    // A copy: a handler may close or open devices.
    const auto open = mixers_.at(mixerId)->open;
    for (auto* device : open) {
        device->fire(controlId);
    }
}

uintptr_t SimMixerSystem::handleOf(unsigned mixerId) const {
    return mixers_.at(mixerId)->handle;
}

unsigned SimMixerSystem::mixerCount() {
    return static_cast<unsigned>(mixers_.size());
}

// The id is checked before capsError, so an injected caps error shows only for an existing mixer.
MMResult SimMixerSystem::mixerCaps(unsigned id, MixerCaps& out) {
    if (id >= mixers_.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    const auto& spec = mixers_[id]->spec;
    if (spec.capsError != MMSYSERR_NOERROR) {
        return spec.capsError;
    }
    out.productName = spec.productName;
    out.manufacturerId = spec.manufacturerId;
    out.destinations = static_cast<uint32_t>(spec.destinations.size());
    return MMSYSERR_NOERROR;
}

MMResult SimMixerSystem::mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) {
    // The injected error wins; otherwise only wave-out 0 maps, and only to a mixer that exists.
    if (waveOutError_ != MMSYSERR_NOERROR) {
        return waveOutError_;
    }
    if (waveOutId != 0 || waveOutMixer_ >= mixers_.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    mixerId = waveOutMixer_;
    return MMSYSERR_NOERROR;
}

MMResult SimMixerSystem::mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                                   ChangeNotify notify) {
    if (id >= mixers_.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    if (mixers_[id]->spec.openError != MMSYSERR_NOERROR) {
        return mixers_[id]->spec.openError;
    }
    // opensTotal_ counts only successful opens; an injected openError leaves it unchanged.
    out = std::make_unique<SimMixerDevice>(mixers_[id], std::move(notify));
    ++opensTotal_;
    return MMSYSERR_NOERROR;
}

}  // namespace mixer
