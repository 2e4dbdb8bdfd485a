/*
 * Implements MixerSystem and MixerDevice over the winmm mixer calls. A WinmmMixerDevice owns an
 * open mixer handle and, when given a notifier, a message-only window that receives control-change
 * messages and passes them to that notifier. lineControls must be called on a line before get and
 * set can see a control's real range, per-channel layout and type. A control not seen that way
 * falls back to a 0..65535 non-uniform Other range, so its values pass through unscaled. Volumes
 * are scaled with rounding between each control's range and 0..65535.
 */
#include "audio/platform/winmm/WinmmMixer.h"

#include <algorithm>
#include <memory>

#include "audio/platform/winmm/WinmmText.h"

// Last: winmm's macros share our enums' names (and values).
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace mixer {

namespace {

// Registered once by makeWindow; every device's notify window is created from this one class.
constexpr const wchar_t* kWindowClass = L"MorrigalstaneMixerNotify";

// Only these three types are told apart; only Volume is ever rescaled by getControl and
// setControl.
ControlType controlType(DWORD type) {
    switch (type) {
        case MIXERCONTROL_CONTROLTYPE_VOLUME:
            return ControlType::Volume;
        case MIXERCONTROL_CONTROLTYPE_MUTE:
            return ControlType::Mute;
        case MIXERCONTROL_CONTROLTYPE_PEAKMETER:
            return ControlType::PeakMeter;
        default:
            return ControlType::Other;
    }
}

// The name comes from a fixed wide buffer of MIXER_LONG_NAME_CHARS and is converted to UTF-8.
void fillLine(const MIXERLINEW& in, MixerLine& out) {
    out.destination = in.dwDestination;
    out.source = in.dwSource;
    out.lineId = in.dwLineID;
    out.componentType = in.dwComponentType;
    out.channels = in.cChannels;
    out.connections = in.cConnections;
    out.controls = in.cControls;
    out.name = winmm_text::toUtf8(in.szName, MIXER_LONG_NAME_CHARS);
}

class WinmmMixerDevice : public MixerDevice {
public:
    explicit WinmmMixerDevice(ChangeNotify notify) : notify_(std::move(notify)) {}

    // Clearing the window's user data before destroying it means a change message still being
    // dispatched finds null in windowProc and skips the notifier, instead of reaching this object.
    ~WinmmMixerDevice() override {
        if (mixer_) {
            mixerClose(mixer_);
        }
        if (window_) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }
    WinmmMixerDevice(const WinmmMixerDevice&) = delete;
    WinmmMixerDevice& operator=(const WinmmMixerDevice&) = delete;

    // With a notifier, the window is created first and passed as the callback with
    // CALLBACK_WINDOW, so winmm posts changes to it. Its user data points back at this device for
    // windowProc. If the window cannot be made, the mixer is never opened and MMSYSERR_ERROR is
    // returned.
    MMResult open(unsigned id) {
        DWORD_PTR callback = 0;
        DWORD flags = MIXER_OBJECTF_MIXER;
        if (notify_) {
            window_ = makeWindow();
            if (!window_) {
                return MMSYSERR_ERROR;
            }
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            callback = reinterpret_cast<DWORD_PTR>(window_);
            flags |= CALLBACK_WINDOW;
        }
        return mixerOpen(&mixer_, id, callback, 0, flags);
    }

    MMResult lineInfoByDestination(uint32_t destination, MixerLine& out) override {
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwDestination = destination;
        // Each lookup sets cbStruct plus the one key its flag names: a destination index, a
        // destination and source index pair, or a component type.
        return lineInfo(line, MIXER_GETLINEINFOF_DESTINATION, out);
    }

    MMResult lineInfoBySource(uint32_t destination, uint32_t source, MixerLine& out) override {
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwDestination = destination;
        line.dwSource = source;
        return lineInfo(line, MIXER_GETLINEINFOF_SOURCE, out);
    }

    MMResult lineInfoByComponentType(uint32_t componentType, MixerLine& out) override {
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwComponentType = componentType;
        return lineInfo(line, MIXER_GETLINEINFOF_COMPONENTTYPE, out);
    }

    // Takes two steps: the line is looked up by id to learn cControls, then an array of exactly
    // that many controls is filled in one call.
    MMResult lineControls(uint32_t lineId, std::vector<MixerControl>& out) override {
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwLineID = lineId;
        MMRESULT r =
            mixerGetLineInfoW(object(), &line, MIXER_GETLINEINFOF_LINEID | MIXER_OBJECTF_HMIXER);
        if (r != MMSYSERR_NOERROR) {
            return r;
        }
        // The caller's vector is cleared only after the line lookup succeeds; a failed lookup
        // leaves it as it was.
        out.clear();
        if (line.cControls == 0) {
            return MMSYSERR_NOERROR;
        }
        std::vector<MIXERCONTROLW> controls(line.cControls);
        MIXERLINECONTROLSW query{};
        query.cbStruct = sizeof(query);
        query.dwLineID = lineId;
        query.cControls = line.cControls;
        query.cbmxctrl = sizeof(MIXERCONTROLW);
        query.pamxctrl = controls.data();
        r = mixerGetLineControlsW(object(), &query,
                                  MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_HMIXER);
        if (r != MMSYSERR_NOERROR) {
            return r;
        }
        for (const MIXERCONTROLW& c : controls) {
            // Records the range, uniform flag and type that getControl and setControl later look
            // up; a repeated id overwrites its entry.
            ranges_[c.dwControlID] = {c.Bounds.dwMinimum, c.Bounds.dwMaximum,
                                      (c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0,
                                      controlType(c.dwControlType)};
            out.push_back({c.dwControlID, controlType(c.dwControlType)});
        }
        return MMSYSERR_NOERROR;
    }

    // A uniform control is asked for one value, which is then copied into every requested slot: a
    // uniform control with channels 2 yields two equal values. A channels value of 0 counts as 1.
    MMResult getControl(uint32_t controlId, uint32_t channels,
                        std::vector<uint32_t>& values) override {
        const Range range = rangeOf(controlId);
        const uint32_t asked = std::max<uint32_t>(channels, 1);
        std::vector<MIXERCONTROLDETAILS_UNSIGNED> v(range.uniform ? 1 : asked);
        MIXERCONTROLDETAILS details = detailsFor(controlId, v);
        const MMRESULT r = mixerGetControlDetailsW(
            object(), &details, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
        if (r != MMSYSERR_NOERROR) {
            return r;
        }
        values.assign(asked, 0);
        for (uint32_t i = 0; i < asked; ++i) {
            const DWORD raw = v[range.uniform ? 0 : i].dwValue;
            // Volume values are scaled onto 0..65535; mute, peak-meter and other values are
            // returned raw.
            values[i] = range.type == ControlType::Volume
                            ? volumeFromRange(raw, range.min, range.max)
                            : raw;
        }
        return MMSYSERR_NOERROR;
    }

    MMResult setControl(uint32_t controlId, uint32_t channels,
                        const std::vector<uint32_t>& values) override {
        if (values.empty()) {
            return MMSYSERR_INVALPARAM;
        }
        const Range range = rangeOf(controlId);
        // A uniform control receives a single value, namely the first one given.
        const uint32_t count = range.uniform ? 1 : std::max<uint32_t>(channels, 1);
        std::vector<MIXERCONTROLDETAILS_UNSIGNED> v(count);
        for (uint32_t i = 0; i < count; ++i) {
            // A short list repeats its last value: channels 2 with values {40000} sends 40000 to
            // both channels.
            const uint32_t value = values[std::min<size_t>(i, values.size() - 1)];
            v[i].dwValue = range.type == ControlType::Volume
                               ? volumeToRange(value, range.min, range.max)
                               : value;
        }
        MIXERCONTROLDETAILS details = detailsFor(controlId, v);
        return mixerSetControlDetails(object(), &details,
                                      MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
    }

private:
    struct Range {
        uint32_t min = 0;
        uint32_t max = 65535;
        bool uniform = false;
        ControlType type = ControlType::Other;
    };

    // Handles only MM_MIXM_CONTROL_CHANGE, whose wParam and lParam are passed on as the mixer
    // handle and control id. The notifier is copied first, so the handler may destroy the device
    // while the copy runs.
    static LRESULT CALLBACK windowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == MM_MIXM_CONTROL_CHANGE) {
            auto* self =
                reinterpret_cast<WinmmMixerDevice*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self && self->notify_) {
                // The handler may close this device: nothing of it is used after.
                const ChangeNotify notify = self->notify_;
                notify(static_cast<uintptr_t>(wParam), static_cast<uint32_t>(lParam));
            }
            return 0;
        }
        return DefWindowProcW(window, msg, wParam, lParam);
    }

    static HWND makeWindow() {
        // The static local registers the class only on the first call. If that fails, every later
        // call returns null without trying again.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &WinmmMixerDevice::windowProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kWindowClass;
            return RegisterClassW(&wc) != 0;
        }();
        if (!registered) {
            return nullptr;
        }
        // HWND_MESSAGE makes a message-only window. Its messages arrive through the message loop
        // of the thread that created it.
        return CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }

    // Paired with MIXER_OBJECTF_HMIXER in each call, this tells winmm the object is an open mixer
    // handle.
    HMIXEROBJ object() const { return reinterpret_cast<HMIXEROBJ>(mixer_); }

    MMResult lineInfo(MIXERLINEW& line, DWORD how, MixerLine& out) {
        const MMRESULT r = mixerGetLineInfoW(object(), &line, how | MIXER_OBJECTF_HMIXER);
        if (r == MMSYSERR_NOERROR) {
            fillLine(line, out);
        }
        return r;
    }

    // Defaults for a control not yet listed: 0..65535, per-channel, Other. Its values therefore
    // pass through unchanged.
    Range rangeOf(uint32_t controlId) const {
        const auto it = ranges_.find(controlId);
        return it == ranges_.end() ? Range{} : it->second;
    }

    // The returned struct points into v, so v must outlive any call that uses it. cChannels
    // follows v's size, so a uniform control is sent or read as one item.
    static MIXERCONTROLDETAILS detailsFor(uint32_t controlId,
                                          std::vector<MIXERCONTROLDETAILS_UNSIGNED>& v) {
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof(details);
        details.dwControlID = controlId;
        details.cChannels = static_cast<DWORD>(v.size());
        details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
        details.paDetails = v.data();
        return details;
    }

    ChangeNotify notify_;
    HMIXER mixer_ = nullptr;
    HWND window_ = nullptr;
    std::map<uint32_t, Range> ranges_;  // controls seen through lineControls
};

}  // namespace

// Clamps into the range, then scales with rounding: 50 in 0..100 gives (50*65535 + 50) / 100 =
// 32768. The 64-bit product keeps large ranges from overflowing. An empty or inverted range gives
// 0.
uint32_t volumeFromRange(uint32_t value, uint32_t min, uint32_t max) {
    if (max <= min) {
        return 0;
    }
    const uint64_t clamped = std::clamp(value, min, max) - min;
    return static_cast<uint32_t>((clamped * 65535 + (max - min) / 2) / (max - min));
}

uint32_t volumeToRange(uint32_t volume, uint32_t min, uint32_t max) {
    if (max <= min) {
        return min;
    }
    const uint64_t v = std::min<uint32_t>(volume, 65535);
    return min + static_cast<uint32_t>((v * (max - min) + 32767) / 65535);
}

unsigned WinmmMixerSystem::mixerCount() {
    return mixerGetNumDevs();
}

MMResult WinmmMixerSystem::mixerCaps(unsigned id, MixerCaps& out) {
    MIXERCAPSW caps{};
    const MMRESULT r = mixerGetDevCapsW(id, &caps, sizeof(caps));
    if (r == MMSYSERR_NOERROR) {
        out.productName = winmm_text::toUtf8(caps.szPname, MAXPNAMELEN);
        out.manufacturerId = caps.wMid;
        out.destinations = caps.cDestinations;
    }
    return r;
}

MMResult WinmmMixerSystem::mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) {
    UINT id = 0;
    // The wave-out number is passed where a handle goes; MIXER_OBJECTF_WAVEOUT tells winmm it is a
    // device id. mixerId is written only on success.
    const MMRESULT r = mixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(waveOutId)),
                                  &id, MIXER_OBJECTF_WAVEOUT);
    if (r == MMSYSERR_NOERROR) {
        mixerId = id;
    }
    return r;
}

// out is set only on success. On failure the device is destroyed here, and its destructor removes
// any notify window it made.
MMResult WinmmMixerSystem::mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                                     ChangeNotify notify) {
    auto device = std::make_unique<WinmmMixerDevice>(std::move(notify));
    const MMResult r = device->open(id);
    if (r != MMSYSERR_NOERROR) {
        return r;
    }
    out = std::move(device);
    return MMSYSERR_NOERROR;
}

}  // namespace mixer
