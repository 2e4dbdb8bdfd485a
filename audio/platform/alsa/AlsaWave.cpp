/*
 * Records from ALSA capture devices for a wave-in interface, and lists the devices for it.
 * AlsaWaveSystem lists the default PCM and each card's capture PCMs, checks the requested format,
 * opens the PCM non-blocking and wraps it in AlsaWaveIn. The caller queues WaveHeader slots with
 * addBuffer. start runs a capture thread that fills the front slot, through readPeriod or, when
 * the device runs at another rate or format, readConverted and a Resampler. Full slots go back
 * with WIM_DATA. The thread sleeps in poll on an eventfd and the PCM's descriptors. mutex_ guards
 * queue_, idle_, failure_ and overrun_. MMResult values carry the ALSA errno in their high 16
 * bits.
 */
#include "audio/platform/alsa/AlsaWave.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "audio/platform/alsa/AlsaMessages.h"

namespace wave::alsa {

namespace {

constexpr const char* kDefaultPcm = "default";
// Translated where it is shown (the device list).
constexpr const char* kDefaultName =
    QT_TRANSLATE_NOOP("WaveInDeviceNames", "默认录音设备 (default)");
// Used by cutName on the names in the device list.
constexpr size_t kNameLimit = 31;     // characters
// configure sizes the device buffer as this many periods.
constexpr int kPeriodsPerBuffer = 8;  // slack for a busy main thread
// Slots filled per wake-up of the capture thread: the device wakes it every
// three slots (187 ms at the usual 500 frames), which then fills them one
// after the other. Fewer wake-ups of the sound server's client, the capture
// thread and the window while listening; the level shows at most that late.
constexpr int kSlotsPerPeriod = 3;
// The poll timeout in wait(true); after it readDevice checks that the device still exists.
constexpr int kStallCheckMs = 250;  // how often a silent device is checked
// At 10 ms a try, resuming a suspended device waits up to about one second.
constexpr int kResumeTries = 100;

// At most `limit` UTF-8 characters.
std::string cutName(const std::string& s, size_t limit) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) count, and the && makes
        // chars++ run only for them. The cut lands at the start of character limit + 1, so no
        // character is split. For example, "abc" with limit 2 gives "ab".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == limit) {
            return s.substr(0, i);
        }
    }
    return s;
}

// Each card's PCM devices of one direction, in card and device order.
std::vector<AlsaWaveSystem::Device> cardDevices(snd_pcm_stream_t stream) {
    std::vector<AlsaWaveSystem::Device> out;
    // snd_card_next goes from -1 to the first card and yields -1 after the last.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* ctl = nullptr;
        // A card whose control cannot be opened is skipped.
        if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) {
            continue;
        }
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_ctl_card_info_alloca(&cardInfo);
        snd_pcm_info_t* pcmInfo = nullptr;
        snd_pcm_info_alloca(&pcmInfo);
        if (snd_ctl_card_info(ctl, cardInfo) == 0) {
            const std::string id = snd_ctl_card_info_get_id(cardInfo);
            const std::string cardName = snd_ctl_card_info_get_name(cardInfo);
            int dev = -1;
            while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
                snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(dev));
                snd_pcm_info_set_subdevice(pcmInfo, 0);
                snd_pcm_info_set_stream(pcmInfo, stream);
                if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) {
                    continue;  // no PCM of this direction
                }
                // plughw by card id lets ALSA convert the format and channels. The shown name is
                // the card name and the PCM name, cut to 31 characters.
                out.push_back(
                    {"plughw:CARD=" + id + ",DEV=" + std::to_string(dev),
                     cutName(cardName + ": " + snd_pcm_info_get_name(pcmInfo), kNameLimit), card});
            }
        }
        snd_ctl_close(ctl);
    }
    return out;
}

MMResult openError(int err) {
    // snd_pcm_open's errors: busy maps to allocated, a missing device to a bad id, anything else
    // to no driver. The errno is kept in the high bits.
    switch (-err) {
        case EBUSY:
            return alsaCode(MMSYSERR_ALLOCATED, err);
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return alsaCode(MMSYSERR_BADDEVICEID, err);
        default:
            return alsaCode(MMSYSERR_NODRIVER, err);
    }
}

std::string errorText(MMResult code) {
    // The low 16 bits give the standard text. The errno from the high bits adds the system's text
    // for it in parentheses.
    std::string text = standardErrorText(code & 0xFFFF);
    const int err = static_cast<int>(code >> 16);
    if (err != 0) {
        text += std::string(text.empty() ? "" : " ") + "(" + snd_strerror(-err) + ")";
    }
    return text;
}

}  // namespace

MMResult alsaCode(MMResult base, int alsaError) {
    // The magnitude of the error goes into bits 16 to 31, so -16 and 16 pack the same. For
    // example, EBUSY (16) adds 0x100000 to the base code.
    return base | (static_cast<MMResult>(alsaError < 0 ? -alsaError : alsaError) & 0xFFFF) << 16;
}

// ---- device ----------------------------------------------------------------

AlsaWaveIn::AlsaWaveIn(snd_pcm_t* pcm, const WaveFormat& format, WaveInCallback callback,
                       void* instance)
    : pcm_(pcm),
      format_(format),
      callback_(callback),
      instance_(instance),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

AlsaWaveIn::~AlsaWaveIn() {
    // The thread is stopped before the PCM it reads is closed. pcm_ is null after close(), and it
    // is not closed twice.
    stopThread();
    if (pcm_) {
        snd_pcm_close(pcm_);
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

// The exact rate is used when the device has it natively (resampling is off), else the nearest.
// deviceRate_ records the choice.
int AlsaWaveIn::chooseRate(snd_pcm_hw_params_t* hw) {
    unsigned rate = format_.samplesPerSec;
    if (snd_pcm_hw_params_test_rate(pcm_, hw, rate, 0) == 0) {
        deviceRate_ = rate;
        return snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0);
    }
    int dir = 0;
    const int err = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, &dir);
    deviceRate_ = rate;
    return err;
}

MMResult AlsaWaveIn::configure(snd_pcm_uframes_t periodFrames) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm_, hw);
    if (err < 0) {
        return alsaCode(MMSYSERR_ERROR, err);
    }
    const snd_pcm_format_t sampleFormat =
        format_.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // ALSA converts formats and channels, never the rate.
    if ((err = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 0)) < 0 ||
        (err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(pcm_, hw, format_.channels)) < 0 ||
        (err = chooseRate(hw)) < 0) {
        return alsaCode(WAVERR_BADFORMAT, err);
    }
    // Direct only when the device gives the recorder's rate and sample format. Otherwise it gives
    // 16-bit samples, and convert produces the recorder's format, even at the same rate.
    const bool direct = deviceRate_ == format_.samplesPerSec &&
                        snd_pcm_hw_params_test_format(pcm_, hw, sampleFormat) == 0;
    if ((err = snd_pcm_hw_params_set_format(pcm_, hw,
                                            direct ? sampleFormat : SND_PCM_FORMAT_S16_LE)) < 0) {
        return alsaCode(WAVERR_BADFORMAT, err);
    }
    // Sized for kSlotsPerPeriod slots, scaled to the device rate. For example, 500-frame slots at
    // 16000 Hz on a 48000 Hz device give 500 * 3 * 48000 / 16000 = 4500 device frames, and a
    // 36000-frame buffer.
    snd_pcm_uframes_t period = periodFrames * kSlotsPerPeriod * deviceRate_ / format_.samplesPerSec;
    int dir = 0;
    // Errors of the near-setters are ignored; snd_pcm_hw_params below decides.
    snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, &dir);
    snd_pcm_uframes_t buffer = period * kPeriodsPerBuffer;
    snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
    if ((err = snd_pcm_hw_params(pcm_, hw)) < 0) {
        return alsaCode(WAVERR_BADFORMAT, err);
    }
    // The real buffer size, which noteOverrun uses to estimate what was lost.
    snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames_);
    periodFrames_ = periodFrames;
    // Bytes held from the earlier setup no longer apply.
    pending_.clear();
    pendingRead_ = 0;
    resampler_.reset();
    // At least one frame; readPeriod and readConverted ask for this many frames per read.
    devicePeriod_ = std::max<snd_pcm_uframes_t>(period, 1);
    if (!direct) {
        resampler_ =
            std::make_unique<Resampler>(deviceRate_, format_.samplesPerSec, format_.channels);
        if (!resampler_->ok()) {
            return MMSYSERR_NOMEM;
        }
        deviceBuffer_.assign(devicePeriod_ * format_.channels, 0);
    }
    return MMSYSERR_NOERROR;
}

MMResult AlsaWaveIn::prepareHeader(WaveHeader* header) {
    // For example, a 2000-byte slot at a blockAlign of 2 is 1000 frames. The largest slot so far
    // becomes the period start() asks for.
    const snd_pcm_uframes_t frames = header->bufferLength / format_.blockAlign;
    if (frames > wantPeriod_) {
        wantPeriod_ = frames;
    }
    header->flags = WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMResult AlsaWaveIn::unprepareHeader(WaveHeader* header) {
    return markUnprepared(header);
}

MMResult AlsaWaveIn::addBuffer(WaveHeader* header) {
    {
        std::lock_guard lock(mutex_);
        // After a failure the slot is still taken: the failure itself is
        // reported through WIM_ERROR, not as a refused buffer.
        if (MMResult r = markQueued(header)) {
            return r;
        }
        queue_.push_back(header);
        // A thread waiting for sound finds the slot by itself: no wake-up
        // (one fewer each buffer).
        if (!idle_) {
            return MMSYSERR_NOERROR;
        }
        // The capture thread sets idle_ under the lock after finding the queue empty. A slot added
        // after that check therefore sees idle_ and wakes it, and the eventfd keeps the wake-up
        // until the thread polls.
        idle_ = false;
    }
    wake();
    return MMSYSERR_NOERROR;
}

MMResult AlsaWaveIn::start() {
    // Already capturing: nothing to do.
    if (thread_.joinable()) {
        return MMSYSERR_NOERROR;
    }
    // Once lost() has run, the device is refused.
    if (failed_) {
        return WAVERR_DEVICELOST;
    }
    int err = 0;
    // A converting device starts from a fresh filter: nothing of an earlier
    // run leaks into this one.
    if ((wantPeriod_ != 0 && wantPeriod_ != periodFrames_) || resampler_) {
        // The stream is stopped so it can be set up again.
        snd_pcm_drop(pcm_);
        if (MMResult r = configure(wantPeriod_ != 0 ? wantPeriod_ : periodFrames_)) {
            return r;
        }
    }
    // Started explicitly; capture does not wait for any start threshold.
    if ((err = snd_pcm_prepare(pcm_)) < 0 || (err = snd_pcm_start(pcm_)) < 0) {
        return alsaCode(MMSYSERR_ERROR, err);
    }
    stop_ = false;
    // The first overrun estimate counts from the start.
    lastRead_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { capture(); });
    return MMSYSERR_NOERROR;
}

MMResult AlsaWaveIn::reset() {
    // The thread is joined first, so the callbacks below never run alongside capture.
    stopThread();
    snd_pcm_drop(pcm_);  // a vanished device must still let go of its slots
    pending_.clear();    // what was read before the reset goes too
    pendingRead_ = 0;
    std::deque<WaveHeader*> back;
    {
        std::lock_guard lock(mutex_);
        back.swap(queue_);
    }
    for (WaveHeader* h : back) {
        // Only the front slot can be partly filled; it carries filled_ bytes and the others 0.
        markDone(h, h == back.front() ? filled_ : 0);
        callback_(this, WIM_DATA, instance_, h);
    }
    filled_ = 0;
    return MMSYSERR_NOERROR;
}

MMResult AlsaWaveIn::close() {
    stopThread();
    {
        std::lock_guard lock(mutex_);
        // Refused while slots are still queued; a reset hands them back first. The thread is
        // stopped either way.
        if (!queue_.empty()) {
            return WAVERR_STILLPLAYING;
        }
    }
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    callback_(this, WIM_CLOSE, instance_, nullptr);
    return MMSYSERR_NOERROR;
}

std::string AlsaWaveIn::failureText() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void AlsaWaveIn::wake() {
    // Any value written makes the poll in wait return; the counter keeps it until read.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void AlsaWaveIn::stopThread() {
    if (!thread_.joinable()) {
        return;
    }
    // Set before the wake, so a poll with no timeout returns and the loop sees the stop.
    stop_ = true;
    wake();
    thread_.join();
}

void AlsaWaveIn::capture() {
    while (!stop_) {
        WaveHeader* h = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!queue_.empty()) {
                h = queue_.front();
            }
            // Published under the lock that addBuffer uses to decide whether to wake.
            idle_ = h == nullptr;
        }
        if (!h) {
            wait(false);  // nothing to fill: sleep until a slot comes or we stop
            continue;
        }
        // A false result means the device was lost, and the thread ends.
        if (!readInto(h)) {
            return;
        }
    }
}

bool AlsaWaveIn::readInto(WaveHeader* h) {
    const uint32_t block = format_.blockAlign;
    // Rounded down to whole frames; for example, 1001 bytes at a blockAlign of 4 give 1000. A slot
    // that is not full stays at the front, and filled_ carries over to the next call.
    const uint32_t total = h->bufferLength / block * block;
    if (filled_ < total) {
        uint8_t* dst = h->data + filled_;
        long got = 0;
        if (resampler_) {
            got = readConverted(dst, total - filled_);
        } else {
            got = readPeriod(dst, total - filled_);
        }
        if (got < 0) {
            lost(static_cast<int>(got));
            return false;
        }
        filled_ += static_cast<uint32_t>(got);
        if (filled_ < total) {
            return true;
        }
    }
    {
        std::lock_guard lock(mutex_);
        queue_.pop_front();
    }
    markDone(h, filled_);
    filled_ = 0;
    callback_(this, WIM_DATA, instance_, h);
    return true;
}

// Returns the frames read. It returns 0 when nothing came within the wait or an error was
// recovered, and a negative error otherwise.
snd_pcm_sframes_t AlsaWaveIn::readDevice(void* dst, snd_pcm_uframes_t frames) {
    const snd_pcm_sframes_t n = snd_pcm_readi(pcm_, dst, frames);
    if (n > 0) {
        lastRead_ = std::chrono::steady_clock::now();
        return n;
    }
    int err = 0;
    // The PCM is non-blocking, so no data shows as -EAGAIN. wait(true) then sleeps on the device
    // and the eventfd.
    if (n == 0 || n == -EAGAIN) {
        wait(true);
        // Nothing to read: make sure the device is still there.
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        // A vanished or overrun device shows here even though the read itself only said there was
        // nothing to read.
        if (avail < 0) {
            err = static_cast<int>(avail);
        } else if (snd_pcm_state(pcm_) == SND_PCM_STATE_DISCONNECTED) {
            err = -ENODEV;
        }
    } else {
        err = static_cast<int>(n);
    }
    // A recovered error gives 0, and the caller simply tries again.
    if (err < 0 && (err = recover(err)) < 0) {
        return err;
    }
    return 0;
}

// A whole period read at once and handed out slot by slot: one trip through
// the sound server's client per period, and its slots reported together.
long AlsaWaveIn::readPeriod(uint8_t* dst, uint32_t bytes) {
    // pending_ holds one device period of bytes already in the recorder's format, handed out in
    // whole frames. For example, a 1500-frame period fills three 500-frame slots. After nothing or
    // an error pending_ is empty, so the next call reads again.
    const uint32_t block = format_.blockAlign;
    if (pendingRead_ >= pending_.size()) {
        pending_.resize(devicePeriod_ * block);
        pendingRead_ = 0;
        const snd_pcm_sframes_t n = readDevice(pending_.data(), devicePeriod_);
        if (n <= 0) {
            pending_.clear();
            return n;
        }
        pending_.resize(static_cast<size_t>(n) * block);
    }
    const size_t take = std::min<size_t>(bytes / block * block, pending_.size() - pendingRead_);
    std::memcpy(dst, pending_.data() + pendingRead_, take);
    pendingRead_ += take;
    return static_cast<long>(take);
}

long AlsaWaveIn::readConverted(uint8_t* dst, uint32_t bytes) {
    // Converted bytes wait in pending_ and are handed out as far as the slot has room.
    if (pendingRead_ >= pending_.size()) {
        pending_.clear();
        pendingRead_ = 0;
        const snd_pcm_sframes_t n = readDevice(deviceBuffer_.data(), devicePeriod_);
        if (n <= 0) {
            // pending_ stays empty, so the next call reads again.
            return n;
        }
        convert(static_cast<snd_pcm_uframes_t>(n));
    }
    const size_t take = std::min<size_t>(bytes, pending_.size() - pendingRead_);
    std::memcpy(dst, pending_.data() + pendingRead_, take);
    pendingRead_ += take;
    return static_cast<long>(take);
}

// 16-bit device frames to the recorder's rate and sample size.
void AlsaWaveIn::convert(snd_pcm_uframes_t frames) {
    const size_t samples = frames * format_.channels;
    floats_.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
        floats_[i] = deviceBuffer_[i] / 32768.0f;
    }
    converted_.clear();
    resampler_->process(floats_.data(), frames, converted_);
    const bool eightBit = format_.bitsPerSample == 8;
    pending_.resize(converted_.size() * (eightBit ? 1 : 2));
    for (size_t i = 0; i < converted_.size(); ++i) {
        if (eightBit) {
            // For example, 0.5 gives 64 + 128 = 192, and 1.0 gives 256, clamped to 255.
            const long v = std::lround(converted_[i] * 128.0f) + 128;
            pending_[i] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
        } else {
            const long v = std::clamp(std::lround(converted_[i] * 32768.0f), -32768L, 32767L);
            // Little-endian, low byte first.
            pending_[2 * i] = static_cast<uint8_t>(v & 0xFF);
            pending_[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    }
}

bool AlsaWaveIn::wait(bool withPcm) {
    std::vector<pollfd> fds(1);
    fds[0] = {wakeFd_, POLLIN, 0};
    int count = 0;
    if (withPcm) {
        count = snd_pcm_poll_descriptors_count(pcm_);
        fds.resize(1 + static_cast<size_t>(std::max(count, 0)));
        count = snd_pcm_poll_descriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count));
    }
    // Without the PCM only the eventfd is watched, with no timeout. With it the poll returns after
    // at most 250 ms.
    const int r = ::poll(fds.data(), static_cast<nfds_t>(1 + std::max(count, 0)),
                         withPcm ? kStallCheckMs : -1);
    if (fds[0].revents & POLLIN) {
        uint64_t value = 0;
        // Empties the eventfd counter so the next poll sleeps again.
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &value, sizeof value);
    }
    if (r > 0 && count > 0) {
        // Lets the plugin clear its own wake-up; errors show in the next read.
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fds.data() + 1, static_cast<unsigned>(count),
                                         &revents);
    }
    return !stop_;
}

int AlsaWaveIn::recover(int err) {
    // Interrupted: 0, so the read is retried.
    if (err == -EINTR) {
        return 0;
    }
    if (err == -ESTRPIPE) {
        int r = -EAGAIN;
        // Suspended: resume is retried while it answers -EAGAIN. If it still fails the device is
        // prepared instead, then started unless it already runs.
        for (int i = 0; i < kResumeTries && r == -EAGAIN && !stop_; ++i) {
            r = snd_pcm_resume(pcm_);
            if (r == -EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (r < 0 && (r = snd_pcm_prepare(pcm_)) < 0) {
            return r;
        }
        // min with 0 turns any non-negative result into 0.
        return snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING ? 0 : std::min(snd_pcm_start(pcm_), 0);
    }
    if (err == -EPIPE) {
        // Overrun: sound was lost while no slot was free. Carry on.
        ++overruns_;
        noteOverrun();
        int r = snd_pcm_prepare(pcm_);
        if (r >= 0) {
            r = snd_pcm_start(pcm_);
        }
        return std::min(r, 0);
    }
    // Any other error is returned, which ends the capture through lost().
    return err;
}

// About how much was lost: the time since the last read beyond what the
// device's buffer holds.
void AlsaWaveIn::noteOverrun() {
    const auto now = std::chrono::steady_clock::now();
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - lastRead_).count();
    // For example, a last read 900 ms ago with a 36000-frame buffer at 48000 Hz (750 ms held)
    // gives 150 ms lost.
    const long held = deviceRate_ != 0 ? long(bufferFrames_ * 1000 / deviceRate_) : 0;
    OverrunNote note;
    note.whenMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    note.lostMs = static_cast<uint32_t>(std::max<long>(since - held, 0));
    {
        std::lock_guard lock(mutex_);
        overrun_ = note;
    }
    // The next estimate counts from this overrun.
    lastRead_ = now;
    // Called on the capture thread.
    callback_(this, WIM_OVERRUN, instance_, nullptr);
}

OverrunNote AlsaWaveIn::lastOverrun() const {
    std::lock_guard lock(mutex_);
    return overrun_;
}

void AlsaWaveIn::lost(int err) {
    {
        std::lock_guard lock(mutex_);
        // Kept under the lock for failureText().
        failure_ = errorText(alsaCode(WAVERR_DEVICELOST, err));
    }
    // From now on start() refuses. WIM_ERROR comes from the capture thread, which then ends.
    failed_ = true;
    callback_(this, WIM_ERROR, instance_, nullptr);
}

// ---- system ----------------------------------------------------------------

AlsaWaveSystem::AlsaWaveSystem(std::string defaultPcm) : defaultPcm_(std::move(defaultPcm)) {
    messages::keep();
}

std::vector<AlsaWaveSystem::Device> AlsaWaveSystem::captureDevices() {
    // Id 0 is the default PCM and the cards follow from 1. The list is rebuilt on each call, so
    // ids follow the cards present now.
    std::vector<Device> out{{kDefaultPcm, kDefaultName}};
    for (Device& d : cardDevices(SND_PCM_STREAM_CAPTURE)) {
        out.push_back(std::move(d));
    }
    return out;
}

unsigned AlsaWaveSystem::waveInCount() {
    return static_cast<unsigned>(captureDevices().size());
}

MMResult AlsaWaveSystem::waveInCaps(unsigned id, std::string& name) {
    const std::vector<Device> devices = captureDevices();
    if (id >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    name = devices[id].name;
    return MMSYSERR_NOERROR;
}

MMResult AlsaWaveSystem::waveInOpen(std::unique_ptr<WaveIn>& out, int deviceId,
                                    const WaveFormat& format, WaveInCallback callback,
                                    void* instance) {
    std::string pcmName = defaultPcm_;
    // Both WAVE_MAPPER and id 0 open defaultPcm_, the name given to the constructor.
    if (deviceId != WAVE_MAPPER && deviceId != 0) {
        const std::vector<Device> devices = captureDevices();
        if (deviceId < 0 || static_cast<size_t>(deviceId) >= devices.size()) {
            return MMSYSERR_BADDEVICEID;
        }
        pcmName = devices[static_cast<size_t>(deviceId)].pcm;
    }
    // Only PCM (tag 1) with 8 or 16 bits and a matching blockAlign is taken; for example, 2
    // channels of 16 bits need a blockAlign of 4.
    if (format.formatTag != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.channels == 0 || format.samplesPerSec == 0 ||
        format.blockAlign != format.channels * format.bitsPerSample / 8) {
        return WAVERR_BADFORMAT;
    }
    snd_pcm_t* pcm = nullptr;
    // Any messages left from earlier calls are discarded, so openDetail_ holds only this open's.
    messages::take();  // older ones belong to something else
    // Non-blocking, so a read never hangs and a stop can always wake the thread.
    const int err = snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) {
        // Kept for waveInErrorText, which adds the detail to this code.
        openFailure_ = openError(err);
        openDetail_ = messages::take();
        return openFailure_;
    }
    auto device = std::make_unique<AlsaWaveIn>(pcm, format, callback, instance);
    if (!device->valid()) {
        return MMSYSERR_NOMEM;  // without a wake-up the capture thread could not be stopped
    }
    // A first set-up checks the format now; start() sizes the periods to
    // the buffers once they are known.
    if (MMResult r = device->configure(std::max<uint32_t>(format.samplesPerSec / 16, 32))) {
        return r;
    }
    out = std::move(device);
    // WIM_OPEN goes out only once the caller's pointer is set.
    callback(out.get(), WIM_OPEN, instance, nullptr);
    return MMSYSERR_NOERROR;
}

std::string AlsaWaveSystem::waveInErrorText(MMResult code) {
    std::string text = errorText(code);
    // The detail belongs only to the last failed open's code.
    if (code == openFailure_ && !openDetail_.empty()) {
        text += " [ALSA: " + openDetail_ + "]";  // what alsa-lib said about it
    }
    return text;
}

unsigned AlsaWaveSystem::waveOutCount() {
    // The default device plus each card's playback PCMs.
    return 1 + static_cast<unsigned>(cardDevices(SND_PCM_STREAM_PLAYBACK).size());
}

std::string AlsaWaveSystem::waveOutErrorText(MMResult code) {
    return errorText(code);
}

}  // namespace wave::alsa
