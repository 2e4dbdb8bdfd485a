/*
 * Builds a flat list of line records for one mixer device, then reads and writes their volume and
 * mute controls. OpenMixer closes any earlier device and opens the new one with a change callback.
 * It adds a record for the device itself, with destination and source both 0xFFFF, and then walks
 * every destination and each of its sources; each line takes its controls through readControl.
 * SetControl and GetControl find a line by destination and source number, and they work only once
 * a successful open has set ready_. Change reports arrive through notify, which counts nesting so
 * that a device closed inside a handler is kept alive in retired_.
 */
#include "audio/MixerSettings.h"

#include "audio/Audio.h"

namespace {

// These match the defaults in TMixDetails, so a record with no control of a kind keeps 0xFFFF.
constexpr uint16_t kNone16 = 0xFFFF;
constexpr uint32_t kNoControl = 0xFFFF;
// Every line record starts with kFlagNoMute set, and readControl clears it when a mute control is
// read; kFlagMonoVolume is added for a one-channel volume.
constexpr uint16_t kFlagNoMute = 128;
constexpr uint16_t kFlagMonoVolume = 64;

// Detail records have room for two channel values; wider lines are read
// through their first two channels.
uint32_t detailChannels(uint32_t lineChannels) {
    // A line with 6 channels is read as 2, and a line with 1 channel, or with 0, is read as 1.
    return lineChannels >= 2 ? 2 : 1;
}

}  // namespace

TMixerSettings::TMixerSettings(TAudio* owner) : owner_(owner) {}

TMixerSettings::~TMixerSettings() {
    closeDevice();
}

void TMixerSettings::closeDevice() {
    // Closing inside a change report moves the running device to retired_ instead of destroying
    // it, so it lives until the outermost notify clears the list.
    if (notifying_ > 0 && device_) {
        retired_.push_back(std::move(device_));
    }
    device_.reset();
    lines_.clear();
}

void TMixerSettings::setError(const char* text) {
    if (owner_ != nullptr) {
        owner_->setError(QString::fromLatin1(text));
    }
}

bool TMixerSettings::OpenMixer(int deviceNumber) {
    closeDevice();
    if (owner_ == nullptr) {
        return false;
    }
    mixer::MixerSystem& mixers = owner_->mixers();
    if (mixers.mixerCount() == 0) {
        return false;
    }
    const auto id = static_cast<unsigned>(deviceNumber);
    mixer::MixerCaps caps;
    mixers.mixerCaps(id, caps);  // a failure leaves no destinations to read

    auto onChange = [this](uintptr_t handle, uint32_t controlId) { notify(handle, controlId); };
    if (mixers.mixerOpen(device_, id, onChange) != mixer::MMSYSERR_NOERROR) {
        device_.reset();
        return false;
    }
    // The device record goes first so that addLine always has a previous record to compare
    // destinations against.
    addDeviceRecord(caps);
    if (!enumerate(caps.destinations)) {
        return false;
    }
    ready_ = true;
    return true;
}

void TMixerSettings::addDeviceRecord(const mixer::MixerCaps& caps) {
    TMixDetails device;
    device.destination = kNone16;
    device.source = kNone16;
    device.name = QString::fromStdString(caps.productName);
    lines_.push_back(device);
}

bool TMixerSettings::enumerate(uint32_t destinations) {
    for (uint32_t d = 0; d < destinations; ++d) {
        mixer::MixerLine dest;
        if (device_->lineInfoByDestination(d, dest) != mixer::MMSYSERR_NOERROR) {
            return false;
        }
        // Each source inherits onSpeakers from its destination.
        const bool onSpeakers = dest.componentType == mixer::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        addLine(dest, onSpeakers);
        for (uint32_t s = 0; s < dest.connections; ++s) {
            mixer::MixerLine src;
            if (device_->lineInfoBySource(d, s, src) != mixer::MMSYSERR_NOERROR) {
                return false;
            }
            addLine(src, onSpeakers);
        }
    }
    // A device that reports no destinations counts as a failed open, and ready_ stays unchanged.
    return destinations > 0;
}

void TMixerSettings::addLine(const mixer::MixerLine& line, bool onSpeakers) {
    const TMixDetails& last = lines_.back();
    TMixDetails rec;
    // Numbering starts at source 0 on each new destination line and then counts up. Destination 0
    // with two sources gives the records (0,0), (0,1) and (0,2), so source index s becomes record
    // source s + 1.
    if (last.destination != line.destination) {
        rec.destination = static_cast<uint16_t>(line.destination);
        rec.source = 0;
    } else {
        rec.destination = last.destination;
        rec.source = static_cast<uint16_t>(last.source + 1);
    }
    rec.name = QString::fromStdString(line.name);
    rec.onSpeakers = onSpeakers;
    rec.flags = kFlagNoMute;
    if (line.controls > 0) {
        std::vector<mixer::MixerControl> controls;
        if (device_->lineControls(line.lineId, controls) == mixer::MMSYSERR_NOERROR) {
            for (const auto& c : controls) {
                readControl(c, line.channels, rec);
            }
        }
    }
    lines_.push_back(std::move(rec));
}

void TMixerSettings::readControl(const mixer::MixerControl& control, uint32_t lineChannels,
                                 TMixDetails& rec) {
    std::vector<uint32_t> v;
    switch (control.type) {
        case mixer::ControlType::Volume:
            // If the read fails, the control is ignored. A later volume control that reads
            // successfully overwrites the one stored earlier.
            if (device_->getControl(control.id, detailChannels(lineChannels), v) != 0) {
                return;
            }
            rec.volumeControl = control.id;
            rec.leftVolume = static_cast<uint16_t>(v[0]);
            if (lineChannels == 1) {
                rec.monoVolume = true;
                rec.flags += kFlagMonoVolume;
            } else {
                rec.rightVolume = static_cast<uint16_t>(v[1]);
            }
            rec.hasControls = true;
            return;
        case mixer::ControlType::Mute:
            // Only the first mute control that reads successfully is kept.
            if (device_->getControl(control.id, 1, v) != 0 || rec.muteControl != kNoControl) {
                return;
            }
            rec.muteControl = control.id;
            rec.muted = v[0] != 0;
            rec.hasControls = true;
            // Masking with 127 keeps the low seven bits, which clears kFlagNoMute.
            rec.flags &= 127;
            return;
        case mixer::ControlType::PeakMeter:
            // The peak values are read only to prove that the control answers, and then they are
            // discarded.
            if (device_->getControl(control.id, detailChannels(lineChannels), v) != 0) {
                return;
            }
            rec.peakControl = control.id;
            rec.peakChannels = lineChannels == 1 ? 1 : 2;
            return;
        case mixer::ControlType::Other:
            return;
    }
}

// This is a linear search that returns the first match; the device record matches (0xFFFF,
// 0xFFFF).
const TMixDetails* TMixerSettings::find(uint16_t destination, uint16_t source) const {
    for (const auto& rec : lines_) {
        if (rec.destination == destination && rec.source == source) {
            return &rec;
        }
    }
    return nullptr;
}

bool TMixerSettings::SetControl(uint16_t destination, uint16_t source, uint16_t left,
                                uint16_t right, bool mute) {
    if (!ready_) {
        return false;
    }
    const TMixDetails* rec = find(destination, source);
    if (rec == nullptr) {
        return false;
    }
    if (rec->volumeControl != kNoControl) {
        // A mono volume control is written with the left value only.
        const uint32_t channels = rec->monoVolume ? 1 : 2;
        if (!device_ || device_->setControl(rec->volumeControl, channels, {left, right}) != 0) {
            setError("Volume SetControlError in Mixer");
            return false;
        }
    }
    if (rec->muteControl != kNoControl) {
        if (!device_ || device_->setControl(rec->muteControl, 1, {mute ? 1u : 0u}) != 0) {
            setError("Mute SetControlError in Mixer");
            return false;
        }
    }
    return true;
}

bool TMixerSettings::GetControl(uint16_t destination, uint16_t source, uint16_t& left,
                                uint16_t& right, bool& mute, uint8_t& lineFlags) {
    if (!ready_) {
        return false;
    }
    const TMixDetails* rec = find(destination, source);
    if (rec == nullptr) {
        return false;
    }
    // Only the low byte of the flags is passed out, which holds kFlagNoMute and kFlagMonoVolume.
    lineFlags = static_cast<uint8_t>(rec->flags & 0xFF);
    // The volume is read even without a volume control; the read then fails.
    std::vector<uint32_t> v;
    const uint32_t channels = rec->monoVolume ? 1 : 2;
    if (!device_ || device_->getControl(rec->volumeControl, channels, v) != 0) {
        setError("Volume GetControlError in Mixer");
        return false;
    }
    left = static_cast<uint16_t>(v[0]);
    // A mono line reports its single value as both left and right.
    right = rec->monoVolume ? left : static_cast<uint16_t>(v[1]);
    // When the mute read fails, left and right have already been written.
    if (device_->getControl(rec->muteControl, 1, v) != 0) {
        setError("Mute GetControlError in Mixer");
        return false;
    }
    mute = v[0] != 0;
    return true;
}

void TMixerSettings::notify(uintptr_t mixerHandle, uint32_t controlId) {
    // With no handler set, the report is dropped and notifying_ stays unchanged.
    if (!ready_ || owner_ == nullptr || !owner_->OnMixerChange) {
        return;
    }
    ++notifying_;
    raiseChange(mixerHandle, controlId);
    // Only the outermost report clears retired_, because a nested report may still be running
    // inside a retired device.
    if (--notifying_ == 0) {
        retired_.clear();
    }
}

void TMixerSettings::raiseChange(uintptr_t mixerHandle, uint32_t controlId) {
    // The handler is called twice when the id belongs to a line. For control 7 on line (0,2), it
    // gets (handle, 7) and then (0, 2); both values are truncated to 16 bits.
    owner_->OnMixerChange(this, static_cast<uint16_t>(mixerHandle),
                          static_cast<uint16_t>(controlId));
    // The handler may have reopened the mixer or dropped itself.
    if (static_cast<int32_t>(controlId) < 0 || !owner_->OnMixerChange) {
        return;
    }
    for (const auto& rec : lines_) {
        if (rec.volumeControl == controlId || rec.muteControl == controlId) {
            const uint16_t destination = rec.destination;
            const uint16_t source = rec.source;
            owner_->OnMixerChange(this, destination, source);
            // Only the first line holding the control is reported.
            return;
        }
    }
}

// The mixer whose lines are later set is asked for its microphone line (an
// auxiliary line on mixers whose maker numbers its microphone input so).
int FindMicrophoneSource(mixer::MixerSystem& mixers, unsigned id,
                         const std::function<void(QString)>& report) {
    // For manufacturer id 46, the lookup asks for an auxiliary source instead of a microphone.
    constexpr uint16_t kMakerWithAuxMicrophone = 46;
    auto tell = [&report](mixer::MMResult code) {
        if (report) {
            report(QString::number(code));
        }
    };
    std::unique_ptr<mixer::MixerDevice> device;
    // An open failure is reported, but the capabilities are still read, so the report can receive
    // both failure codes before the function returns 0.
    if (const auto rc = mixers.mixerOpen(device, id, {}); rc != mixer::MMSYSERR_NOERROR) {
        tell(rc);
        device.reset();
    }
    mixer::MixerCaps caps;
    if (const auto rc = mixers.mixerCaps(id, caps); rc != mixer::MMSYSERR_NOERROR) {
        tell(rc);
    }
    if (!device) {
        return 0;
    }
    mixer::MixerLine line;
    line.componentType = caps.manufacturerId == kMakerWithAuxMicrophone
                             ? mixer::MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY
                             : mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    if (device->lineInfoByComponentType(line.componentType, line) != mixer::MMSYSERR_NOERROR) {
        return 0;
    }
    // The number is used under destination 0; a line found under another
    // destination would name a different line there.
    if (line.destination != 0) {
        return 0;
    }
    // Adding 1 keeps 0 free to mean "none", and it matches the record source numbers that addLine
    // gives to source lines.
    return static_cast<int>(line.source) + 1;
}
