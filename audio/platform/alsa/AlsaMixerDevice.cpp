/*
 * Wraps an opened ALSA simple mixer as a MixerDevice: the elements are walked once, laid out into
 * lines by AlsaLines, and each element's playback and capture volume and switch are exposed as
 * controls whose identifiers encode the element index and the kind. Reads and writes map raw
 * volumes linearly onto 0..65535 and report a switch as its inverse, a mute value. Change events
 * arrive on alsa-lib's poll descriptors through Qt socket notifiers; pump() lets alsa-lib dispatch
 * them to onElement, changed() queues the identifiers whose values moved, and deliver() hands them
 * to the notify callback. A shared liveness flag and the activating_ state let that callback close
 * the device while one of its own slots is still running.
 */
#include "audio/platform/alsa/AlsaMixerDevice.h"

#include <poll.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "audio/platform/alsa/AlsaLines.h"

namespace mixer {

namespace {

// Control identifiers: element index * 4 + kind + 1. The element count is
// capped so that no identifier reaches 0xFFFF, the engine's "no control".
enum Kind : uint32_t { PlaybackVolume, PlaybackSwitch, CaptureVolume, CaptureSwitch, KindCount };
// Caps the element count so identifiers stay below 0xFFFF: the largest is 15999 * 4 + 3 + 1 =
// 64000.
constexpr size_t kMaxElements = 16000;

// Element 2's capture switch (kind 3) gets 2 * 4 + 3 + 1 = 12; resolve() undoes this with (12 - 1)
// / 4 = 2 and (12 - 1) % 4 = 3. The +1 keeps 0 free as an invalid identifier.
uint32_t controlIdOf(size_t element, uint32_t kind) {
    return static_cast<uint32_t>(element) * KindCount + kind + 1;
}

}  // namespace

// alsa-lib returns negated errno values, so the switch is on -err: -EBUSY becomes
// MMSYSERR_ALLOCATED, and any code not listed becomes MMSYSERR_ERROR.
MMResult fromAlsa(int err) {
    switch (-err) {
        case ENOMEM:
            return MMSYSERR_NOMEM;
        case EBUSY:
            return MMSYSERR_ALLOCATED;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return MMSYSERR_BADDEVICEID;
        default:
            return MMSYSERR_ERROR;
    }
}

// Returns 0 and a handle the caller must close with snd_mixer_close, or a negative ALSA error with
// `out` untouched and nothing left open.
int openSimpleMixer(const std::string& device, snd_mixer_t*& out) {
    snd_mixer_t* m = nullptr;
    int err = snd_mixer_open(&m, 0);
    if (err < 0) {
        return err;
    }
    // The simple element class must be registered before snd_mixer_load, or the loaded elements
    // could not be used through the snd_mixer_selem_* calls.
    if ((err = snd_mixer_attach(m, device.c_str())) < 0 ||
        (err = snd_mixer_selem_register(m, nullptr, nullptr)) < 0 ||
        (err = snd_mixer_load(m)) < 0) {
        snd_mixer_close(m);
        return err;
    }
    out = m;
    return 0;
}

namespace {

// Elements with a common (direction-less) volume or switch are driven
// through the playback calls, as ALSA's own tools do.
bool hasVolume(snd_mixer_elem_t* e, bool capture) {
    // The capture side checks only the capture call, while the playback side also counts common
    // controls, so a direction-less element gets its controls on the playback side.
    return capture ? snd_mixer_selem_has_capture_volume(e) != 0
                   : snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_common_volume(e);
}

bool hasSwitch(snd_mixer_elem_t* e, bool capture) {
    return capture ? snd_mixer_selem_has_capture_switch(e) != 0
                   : snd_mixer_selem_has_playback_switch(e) || snd_mixer_selem_has_common_switch(e);
}

bool hasKind(snd_mixer_elem_t* e, uint32_t kind) {
    // Kinds at or above CaptureVolume are capture kinds; PlaybackVolume and CaptureVolume are the
    // volume kinds, the others switches.
    const bool capture = kind >= CaptureVolume;
    return (kind == PlaybackVolume || kind == CaptureVolume) ? hasVolume(e, capture)
                                                             : hasSwitch(e, capture);
}

// Picks the channels that take the right value in writeVolume; every other channel, centre
// included, takes the left value.
bool isRightChannel(int c) {
    return c == SND_MIXER_SCHN_FRONT_RIGHT || c == SND_MIXER_SCHN_REAR_RIGHT ||
           c == SND_MIXER_SCHN_SIDE_RIGHT;
}

// Rounds to nearest: with range 0..31, raw 16 gives (16 * 65535 + 15) / 31 = 33825. An empty or
// inverted range reads as 0, and the 64-bit arithmetic keeps the product from overflowing a 32-bit
// long.
uint32_t to16(long raw, long min, long max) {
    if (max <= min) {
        return 0;
    }
    raw = std::clamp(raw, min, max);
    const int64_t span = int64_t{max} - min;
    return static_cast<uint32_t>(((int64_t{raw} - min) * 65535 + span / 2) / span);
}

// The inverse of to16 with rounding: 33825 on range 0..31 gives (33825 * 31 + 32767) / 65535 = 16,
// so a value read back and written again keeps its raw step. Values above 65535 are clamped.
long toRaw(uint32_t value, long min, long max) {
    if (max <= min) {
        return min;
    }
    const int64_t v = std::min<uint32_t>(value, 65535);
    const int64_t span = int64_t{max} - min;
    return static_cast<long>(min + (v * span + 32767) / 65535);
}

class AlsaMixerDevice;

// Its address is handed to alsa-lib as callback data, so elements_ must not reallocate after the
// constructor has taken these pointers.
struct Element {
    snd_mixer_elem_t* elem = nullptr;  // null once ALSA removed it
    AlsaMixerDevice* owner = nullptr;
    size_t index = 0;
    // Per kind, the two channel values most recently seen, compared in changed() to tell which
    // controls moved.
    std::array<std::array<uint32_t, 2>, KindCount> last{};  // values last reported
};

// Index 1 of "Mic" becomes "Mic,1", the naming AlsaLines expects; index 0 keeps the bare name.
AlsaElementInfo infoOf(snd_mixer_elem_t* e) {
    AlsaElementInfo info;
    info.name = snd_mixer_selem_get_name(e);
    if (const unsigned index = snd_mixer_selem_get_index(e); index > 0) {
        info.name += "," + std::to_string(index);
    }
    info.playbackVolume = hasVolume(e, false);
    info.playbackSwitch = hasSwitch(e, false);
    info.captureVolume = hasVolume(e, true);
    info.captureSwitch = hasSwitch(e, true);
    info.commonVolume = snd_mixer_selem_has_common_volume(e) != 0;
    info.commonSwitch = snd_mixer_selem_has_common_switch(e) != 0;
    info.playbackMono = snd_mixer_selem_is_playback_mono(e) != 0;
    info.captureMono = snd_mixer_selem_is_capture_mono(e) != 0;
    return info;
}

// Elements past kMaxElements are left out of both the layout and the controls.
std::vector<snd_mixer_elem_t*> simpleElements(snd_mixer_t* m) {
    std::vector<snd_mixer_elem_t*> out;
    for (auto* e = snd_mixer_first_elem(m); e != nullptr && out.size() < kMaxElements;
         e = snd_mixer_elem_next(e)) {
        out.push_back(e);
    }
    return out;
}

// The descriptions come in the same order as the elements, so line element indices match positions
// in elements_.
AlsaLines linesOf(const std::vector<snd_mixer_elem_t*>& elems) {
    std::vector<AlsaElementInfo> infos;
    for (auto* e : elems) {
        infos.push_back(infoOf(e));
    }
    return AlsaLines(std::move(infos));
}

}  // namespace

// Prefers the card's mixer name, then its card name, and falls back to the device string when the
// control handle or card info cannot be had or both names are empty. The card info is
// stack-allocated and freed on return.
std::string productNameOf(snd_mixer_t* m, const std::string& device) {
    snd_hctl_t* hctl = nullptr;
    if (snd_mixer_get_hctl(m, device.c_str(), &hctl) == 0) {
        snd_ctl_card_info_t* info = nullptr;
        snd_ctl_card_info_alloca(&info);
        if (snd_ctl_card_info(snd_hctl_ctl(hctl), info) == 0) {
            for (const char* name :
                 {snd_ctl_card_info_get_mixername(info), snd_ctl_card_info_get_name(info)}) {
                if (name != nullptr && *name != '\0') {
                    return name;
                }
            }
        }
    }
    return device;
}

namespace {

class AlsaMixerDevice : public MixerDevice {
public:
    // Both calls to simpleElements walk the same loaded mixer, so elements_ and the indices inside
    // lines_ line up.
    AlsaMixerDevice(snd_mixer_t* m, ChangeNotify notify)
        : mixer_(m),
          notify_(std::move(notify)),
          alive_(std::make_shared<bool>(true)),
          lines_(linesOf(simpleElements(m))) {
        for (auto* e : simpleElements(m)) {
            Element el;
            el.elem = e;
            el.owner = this;
            el.index = elements_.size();
            elements_.push_back(el);
        }
        // Registered only after elements_ is complete, so the Element pointers given to alsa-lib
        // stay valid. The snapshot sets the baseline so the first event reports only real changes.
        for (auto& el : elements_) {
            snapshot(el);
            snd_mixer_elem_set_callback_private(el.elem, &el);
            snd_mixer_elem_set_callback(el.elem, &AlsaMixerDevice::onElement);
        }
        const int n = snd_mixer_poll_descriptors_count(mixer_);
        if (n > 0) {
            pollFds_.resize(static_cast<size_t>(n));
            const int got = snd_mixer_poll_descriptors(mixer_, pollFds_.data(), n);
            // Keeps only as many descriptors as alsa-lib actually filled in.
            pollFds_.resize(static_cast<size_t>(std::max(got, 0)));
        }
        watch();
    }

    ~AlsaMixerDevice() override {
        *alive_ = false;
        if (context_) {
            for (auto* n : context_->findChildren<QSocketNotifier*>()) {
                n->setEnabled(false);
            }
            // Closed from inside our own notifier's signal: Qt must finish
            // that emission before the notifier goes.
            if (activating_) {
                // release() empties context_, so the reset() that follows does nothing in this
                // case, and Qt deletes the notifiers once control returns to its event loop.
                context_.release()->deleteLater();
            }
            context_.reset();
        }
        // Detaches the callbacks before closing, so no alsa-lib callback can reach these Element
        // records during or after the close.
        for (auto& el : elements_) {
            if (el.elem != nullptr) {
                snd_mixer_elem_set_callback(el.elem, nullptr);
            }
        }
        snd_mixer_close(mixer_);
    }

    MMResult lineInfoByDestination(uint32_t destination, MixerLine& out) override {
        return withLiveness(lines_.byDestination(destination, out), out);
    }

    MMResult lineInfoBySource(uint32_t destination, uint32_t source, MixerLine& out) override {
        return withLiveness(lines_.bySource(destination, source, out), out);
    }

    MMResult lineInfoByComponentType(uint32_t componentType, MixerLine& out) override {
        return withLiveness(lines_.byComponentType(componentType, out), out);
    }

    MMResult lineControls(uint32_t lineId, std::vector<MixerControl>& out) override {
        size_t index = 0;
        bool capture = false;
        if (!lines_.elementOf(lineId, index, capture)) {
            return MMSYSERR_INVALPARAM;
        }
        const Element& el = elements_[index];
        if (el.elem == nullptr) {
            return MMSYSERR_NODRIVER;
        }
        out.clear();
        // The controls come in a fixed order, volume then mute, each present only if the element
        // has that kind on the line's side.
        const uint32_t base = capture ? CaptureVolume : PlaybackVolume;
        if (hasKind(el.elem, base)) {
            out.push_back({controlIdOf(el.index, base), ControlType::Volume});
        }
        if (hasKind(el.elem, base + 1)) {
            out.push_back({controlIdOf(el.index, base + 1), ControlType::Mute});
        }
        return MMSYSERR_NOERROR;
    }

    // The control's element after taking in pending events; fails once the
    // device is gone.
    MMResult findLiveControl(uint32_t controlId, uint32_t channels, Element*& el, uint32_t& kind) {
        refresh();
        if (lost_) {
            return MMSYSERR_NODRIVER;
        }
        return resolve(controlId, channels, el, kind);
    }

    MMResult getControl(uint32_t controlId, uint32_t channels,
                        std::vector<uint32_t>& values) override {
        Element* el = nullptr;
        uint32_t kind = 0;
        if (const MMResult rc = findLiveControl(controlId, channels, el, kind);
            rc != MMSYSERR_NOERROR) {
            return rc;
        }
        std::array<uint32_t, 2> pair{};
        if (const int err = read(*el, kind, pair); err < 0) {
            return fromAlsa(err);
        }
        // Channels beyond the second repeat the right value: three channels give {left, right,
        // right}.
        values.resize(channels);
        for (uint32_t i = 0; i < channels; ++i) {
            values[i] = pair[std::min<uint32_t>(i, 1)];
        }
        return MMSYSERR_NOERROR;
    }

    MMResult setControl(uint32_t controlId, uint32_t channels,
                        const std::vector<uint32_t>& values) override {
        Element* el = nullptr;
        uint32_t kind = 0;
        if (const MMResult rc = findLiveControl(controlId, channels, el, kind);
            rc != MMSYSERR_NOERROR) {
            return rc;
        }
        // A switch write uses only values[0] and sets every channel; a one-channel volume write
        // sets every channel to the same value.
        if (values.size() < channels) {
            return MMSYSERR_INVALPARAM;
        }
        const int err = (kind == PlaybackVolume || kind == CaptureVolume)
                            ? writeVolume(*el, kind == CaptureVolume, channels, values)
                            : writeSwitch(*el, kind == CaptureSwitch, values[0]);
        return err < 0 ? fromAlsa(err) : MMSYSERR_NOERROR;
    }

private:
    // Called by alsa-lib from inside snd_mixer_handle_events. A removal nulls the handle, after
    // which lookups of that element answer MMSYSERR_NODRIVER; a value event only queues
    // identifiers and delivers nothing itself.
    static int onElement(snd_mixer_elem_t* elem, unsigned int mask) {
        auto* el = static_cast<Element*>(snd_mixer_elem_get_callback_private(elem));
        if (el == nullptr) {
            return 0;
        }
        if (mask == SND_CTL_EVENT_MASK_REMOVE) {
            el->elem = nullptr;
            return 0;
        }
        if (mask & SND_CTL_EVENT_MASK_VALUE) {
            el->owner->changed(*el);
        }
        return 0;
    }

    // A line whose element ALSA removed has no controls left.
    MMResult withLiveness(MMResult rc, MixerLine& out) const {
        size_t index = 0;
        bool capture = false;
        if (rc == MMSYSERR_NOERROR && lines_.elementOf(out.lineId, index, capture) &&
            elements_[index].elem == nullptr) {
            out.controls = 0;
        }
        return rc;
    }

    // Rejects identifier 0, zero channels, indices past the elements and kinds the element lacks,
    // such as a capture volume on a playback-only element.
    MMResult resolve(uint32_t controlId, uint32_t channels, Element*& el, uint32_t& kind) {
        if (controlId == 0 || channels == 0) {
            return MMSYSERR_INVALPARAM;
        }
        const size_t index = (controlId - 1) / KindCount;
        kind = (controlId - 1) % KindCount;
        if (index >= elements_.size()) {
            return MMSYSERR_INVALPARAM;
        }
        el = &elements_[index];
        if (el->elem == nullptr) {
            return MMSYSERR_NODRIVER;
        }
        return hasKind(el->elem, kind) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    }

    // The first two channels: front left, and front right where it exists.
    static int read(const Element& el, uint32_t kind, std::array<uint32_t, 2>& out) {
        snd_mixer_elem_t* e = el.elem;
        const bool capture = kind >= CaptureVolume;
        const bool mono =
            capture ? snd_mixer_selem_is_capture_mono(e) : snd_mixer_selem_is_playback_mono(e);
        // A mono element reads front left twice, so both slots hold the same value.
        const snd_mixer_selem_channel_id_t channels[2] = {
            SND_MIXER_SCHN_FRONT_LEFT,
            mono ? SND_MIXER_SCHN_FRONT_LEFT : SND_MIXER_SCHN_FRONT_RIGHT};
        if (kind == PlaybackVolume || kind == CaptureVolume) {
            long min = 0;
            long max = 0;
            int err = capture ? snd_mixer_selem_get_capture_volume_range(e, &min, &max)
                              : snd_mixer_selem_get_playback_volume_range(e, &min, &max);
            for (int i = 0; i < 2 && err >= 0; ++i) {
                long raw = 0;
                err = capture ? snd_mixer_selem_get_capture_volume(e, channels[i], &raw)
                              : snd_mixer_selem_get_playback_volume(e, channels[i], &raw);
                out[i] = to16(raw, min, max);
            }
            return err;
        }
        int err = 0;
        for (int i = 0; i < 2 && err >= 0; ++i) {
            int on = 0;
            err = capture ? snd_mixer_selem_get_capture_switch(e, channels[i], &on)
                          : snd_mixer_selem_get_playback_switch(e, channels[i], &on);
            // Switch on reads as 0 (not muted), switch off as 1.
            out[i] = on ? 0 : 1;
        }
        return err;
    }

    static int writeVolume(const Element& el, bool capture, uint32_t channels,
                           const std::vector<uint32_t>& values) {
        snd_mixer_elem_t* e = el.elem;
        long min = 0;
        long max = 0;
        int err = capture ? snd_mixer_selem_get_capture_volume_range(e, &min, &max)
                          : snd_mixer_selem_get_playback_volume_range(e, &min, &max);
        if (err < 0) {
            return err;
        }
        if (channels == 1) {
            const long raw = toRaw(values[0], min, max);
            return capture ? snd_mixer_selem_set_capture_volume_all(e, raw)
                           : snd_mixer_selem_set_playback_volume_all(e, raw);
        }
        // Left value to the left-hand and centre channels, right value to the
        // right-hand ones.
        for (int c = 0; c <= SND_MIXER_SCHN_LAST && err >= 0; ++c) {
            const auto ch = static_cast<snd_mixer_selem_channel_id_t>(c);
            const bool has = capture ? snd_mixer_selem_has_capture_channel(e, ch)
                                     : snd_mixer_selem_has_playback_channel(e, ch);
            if (!has) {
                continue;
            }
            const long raw = toRaw(values[isRightChannel(c) ? 1 : 0], min, max);
            err = capture ? snd_mixer_selem_set_capture_volume(e, ch, raw)
                          : snd_mixer_selem_set_playback_volume(e, ch, raw);
        }
        return err;
    }

    static int writeSwitch(const Element& el, bool capture, uint32_t mute) {
        const int on = mute != 0 ? 0 : 1;
        return capture ? snd_mixer_selem_set_capture_switch_all(el.elem, on)
                       : snd_mixer_selem_set_playback_switch_all(el.elem, on);
    }

    void snapshot(Element& el) {
        for (uint32_t kind = 0; kind < KindCount; ++kind) {
            if (hasKind(el.elem, kind)) {
                read(el, kind, el.last[kind]);
            }
        }
    }

    // A value event names the element only; report the controls whose
    // values moved.
    void changed(Element& el) {
        for (uint32_t kind = 0; kind < KindCount; ++kind) {
            std::array<uint32_t, 2> now{};
            if (!hasKind(el.elem, kind) || read(el, kind, now) < 0) {
                continue;
            }
            if (now != el.last[kind]) {
                el.last[kind] = now;
                pending_.push_back(controlIdOf(el.index, kind));
            }
        }
    }

    // Nothing is watched without a callback, a Qt application or poll descriptors; context_ then
    // stays null and scheduleDelivery drops the queued changes.
    void watch() {
        if (!notify_ || QCoreApplication::instance() == nullptr || pollFds_.empty()) {
            return;
        }
        context_ = std::make_unique<QObject>();
        for (const pollfd& p : pollFds_) {
            if ((p.events & POLLIN) == 0) {
                continue;
            }
            // Parented to context_, so resetting context_ deletes every notifier with it.
            auto* n = new QSocketNotifier(p.fd, QSocketNotifier::Read, context_.get());
            QObject::connect(n, &QSocketNotifier::activated, context_.get(), [this] {
                guarded([this] {
                    pump();
                    deliver();
                });
            });
        }
    }

    // Reads the events that are waiting, without blocking.
    void pump() {
        if (pollFds_.empty() || lost_) {
            return;
        }
        // poll() writes revents into the array, so it works on a copy; the timeout of 0 keeps it
        // from blocking.
        auto fds = pollFds_;
        if (poll(fds.data(), static_cast<nfds_t>(fds.size()), 0) <= 0) {
            return;
        }
        unsigned short revents = 0;
        // alsa-lib translates the raw revents into the events that mean something for the mixer.
        if (snd_mixer_poll_descriptors_revents(mixer_, fds.data(),
                                               static_cast<unsigned>(fds.size()), &revents) < 0) {
            return;
        }
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            stopWatching();
            return;
        }
        if ((revents & POLLIN) && snd_mixer_handle_events(mixer_) < 0) {
            stopWatching();
        }
    }

    // Calls see the current values (and whether the device is still there);
    // changes found on the way are reported from the event loop.
    void refresh() {
        // Changes found here are delivered later from the event loop, never inside the getControl
        // or setControl call that found them, so the callback never runs inside one of those
        // calls.
        pump();
        if (!pending_.empty()) {
            scheduleDelivery();
        }
    }

    // The device is gone (card unplugged, server ended): no more events.
    void stopWatching() {
        lost_ = true;
        if (context_) {
            for (auto* n : context_->findChildren<QSocketNotifier*>()) {
                n->setEnabled(false);
            }
        }
    }

    void scheduleDelivery() {
        if (!context_) {
            pending_.clear();
            return;
        }
        QMetaObject::invokeMethod(
            context_.get(), [this] { guarded([this] { deliver(); }); }, Qt::QueuedConnection);
    }

    // Runs work from one of our own Qt slots, during which the handler may
    // close this device.
    template <typename F>
    void guarded(F work) {
        // The copy keeps the flag alive even if work() destroys this object; activating_ is only
        // reset while the object still exists.
        const auto alive = alive_;
        activating_ = true;
        work();
        if (*alive) {
            activating_ = false;
        }
    }

    // The handler may close this device: everything used after a call is a
    // local copy.
    void deliver() {
        // Identifiers queued without a callback are dropped rather than kept.
        if (pending_.empty() || !notify_) {
            pending_.clear();
            return;
        }
        // The queue is taken and the callback copied before the loop, because a callback that
        // closes the device destroys pending_ and notify_.
        const auto ids = std::exchange(pending_, {});
        const auto notify = notify_;
        const auto alive = alive_;
        const auto handle = reinterpret_cast<uintptr_t>(this);
        for (const uint32_t id : ids) {
            if (!*alive) {
                return;
            }
            notify(handle, id);
        }
    }

    snd_mixer_t* mixer_;
    ChangeNotify notify_;
    // Shared with running slots, so they can tell whether the device was closed under them.
    std::shared_ptr<bool> alive_;
    AlsaLines lines_;
    std::vector<Element> elements_;
    std::vector<pollfd> pollFds_;
    std::vector<uint32_t> pending_;
    // Owns the socket notifiers and is the target of queued deliveries; null when changes are not
    // watched.
    std::unique_ptr<QObject> context_;
    // True while one of this device's Qt slots runs; tells the destructor to defer deleting the
    // notifiers.
    bool activating_ = false;
    // Set once the poll descriptors report an error or hangup, or event handling fails; control
    // lookups then answer MMSYSERR_NODRIVER.
    bool lost_ = false;
};

}  // namespace

// Builds the layout from a fresh walk of the elements, for mixer caps without opening a device
// object.
uint32_t destinationCount(snd_mixer_t* m) {
    return linesOf(simpleElements(m)).destinations();
}

// The returned device takes over `m` and closes it in its destructor.
std::unique_ptr<MixerDevice> openedMixerDevice(snd_mixer_t* m, ChangeNotify notify) {
    return std::make_unique<AlsaMixerDevice>(m, std::move(notify));
}

}  // namespace mixer
