/*
 * Records from a wave-in device through a ring of kSlots buffers and hands each filled buffer to
 * the owner's handlers. TAudioSettings keeps one side's format and buffers and rebuilds them
 * whenever channels, bits, rate or frame count change; its setters change both recorder and player
 * unless SeparateCtrls is set. TRecorder opens the device, prepares and queues the slots, and
 * receives the device's notices. The callback posts those notices to the main thread tagged with
 * the opening counter, so notices from an earlier opening are dropped. Failures become the owner's
 * error text, with the system's own text translated where possible.
 */
#include "audio/Audio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <new>

#include "audio/MixerSettings.h"

namespace {

const char* const kNoMemFormat = QT_TRANSLATE_NOOP("TAudio", "没有足够内存分配 Wave 格式");
const char* const kNoMemHeader = QT_TRANSLATE_NOOP("TAudio", "没有足够内存分配 Wave 标题");
const char* const kNoMemBuffer = QT_TRANSLATE_NOOP("TAudio", "没有足够内存分配 Wave 缓冲");
const char* const kCannotOpen = QT_TRANSLATE_NOOP("TAudio", "不能打开录音输入设备：");
const char* const kPrepareFailed = QT_TRANSLATE_NOOP("TAudio", "错误准备录音首标：");
const char* const kQueueFailed = QT_TRANSLATE_NOOP("TAudio", "错误增加下一个输入缓冲");
const char* const kStartFailed = QT_TRANSLATE_NOOP("TAudio", "启动 wave 录音出错：");
const char* const kAddFailed = QT_TRANSLATE_NOOP("TAudio", "错误增加输入缓冲");
const char* const kAlreadyClosed = QT_TRANSLATE_NOOP("TAudio", "录音机已经关闭");
const char* const kResetFailed = QT_TRANSLATE_NOOP("TAudio", "出错在 waveInReset");
const char* const kUnprepareFailed = QT_TRANSLATE_NOOP("TAudio", "出错在 waveInUnprepareHeader");
const char* const kCloseFailed = QT_TRANSLATE_NOOP("TAudio", "错误关闭输入设备");
const char* const kDeviceLost = QT_TRANSLATE_NOOP("TAudio", "录音设备已断开：");
const char* const kPlayerClosed = QT_TRANSLATE_NOOP("TAudio", "播放器已经关闭");

// The longest stretch of system text kept in an error line; compose cuts the translated text to
// this many characters.
constexpr int kSystemTextLimit = 255;

// -1 means no limit. A positive count lets that many allocations succeed, after which the next one
// returns null and the count goes back to -1; simulateOutOfMemory(2), for example, makes the third
// allocation fail and the fourth succeed.
int gAllocationsLeft = -1;  // see simulateOutOfMemory

// new (nothrow), unless the test hook says memory has run out.
template <typename T>
std::unique_ptr<T> allocate() {
    if (gAllocationsLeft == 0) {
        gAllocationsLeft = -1;
        return nullptr;
    }
    if (gAllocationsLeft > 0) {
        --gAllocationsLeft;
    }
    return std::unique_ptr<T>(new (std::nothrow) T());
}

// Shares the count with allocate, so the format, the headers and the byte buffers all draw from
// one budget.
std::unique_ptr<uint8_t[]> allocateBytes(size_t n) {
    if (gAllocationsLeft == 0) {
        gAllocationsLeft = -1;
        return nullptr;
    }
    if (gAllocationsLeft > 0) {
        --gAllocationsLeft;
    }
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]);
}

// The system's texts that the program wrote itself have a translation, also
// where the backend added its own detail after them; that detail (ALSA's
// words) passes unchanged.
QString translatedSystemText(const std::string& systemText) {
    // Each code from 0 to WAVERR_DEVICELOST is tried in turn. The first one whose standard text
    // begins systemText wins: that part is translated and the rest is appended as it is.
    for (wave::MMResult code = 0; code <= wave::WAVERR_DEVICELOST; ++code) {
        const std::string own = wave::standardErrorText(code);
        if (!own.empty() && systemText.compare(0, own.size(), own) == 0) {
            return QCoreApplication::translate("TAudio", own.c_str()) +
                   QString::fromStdString(systemText.substr(own.size()));
        }
    }
    // For text that matches none of the standard texts, the whole text goes through translate,
    // which returns it unchanged when no translation exists.
    return QCoreApplication::translate("TAudio", systemText.c_str());
}

QString compose(const QString& prefix, const std::string& systemText) {
    const QString text = translatedSystemText(systemText).left(kSystemTextLimit);
    // An empty system text leaves just the prefix, with no trailing space.
    return text.isEmpty() ? prefix : prefix + QLatin1Char(' ') + text;
}

}  // namespace

// Receives what the device threads post, on the main thread. Deleting it
// drops whatever is still queued for it.
class RecorderReceiver : public QObject {
public:
    using QObject::QObject;
};

// ---- TAudioSettings --------------------------------------------------------

TAudioSettings::TAudioSettings(TAudio* owner) : owner_(owner) {}

TAudioSettings::~TAudioSettings() = default;

void TAudioSettings::simulateOutOfMemory(int okAllocations) {
    gAllocationsLeft = okAllocations;
}

TAudioSettings* TAudioSettings::partner() const {
    TAudioSettings* recorder = &owner_->Recorder();
    // Returns the other side: the player when this is the recorder, otherwise the recorder.
    return this == recorder ? static_cast<TAudioSettings*>(&owner_->Player()) : recorder;
}

void TAudioSettings::setChannels(TChannels value) {
    // With SeparateCtrls only this side changes; otherwise both sides change, so recorder and
    // player keep the same format.
    if (owner_->SeparateCtrls) {
        applyChannels(value);
    } else {
        owner_->Player().applyChannels(value);
        owner_->Recorder().applyChannels(value);
    }
    // Splitting only makes sense in stereo: re-apply it under the new mode.
    owner_->Recorder().setSplitChannels(owner_->Recorder().SplitChannels());
}

void TAudioSettings::setBitsPerSample(TBPS value) {
    if (owner_->SeparateCtrls) {
        applyBits(value);
    } else {
        owner_->Player().applyBits(value);
        owner_->Recorder().applyBits(value);
    }
}

void TAudioSettings::setSampleRate(uint16_t value) {
    if (owner_->SeparateCtrls) {
        applySampleRate(value);
    } else {
        owner_->Player().applySampleRate(value);
        owner_->Recorder().applySampleRate(value);
    }
}

void TAudioSettings::applyChannels(TChannels v) {
    // An unchanged value skips the rebuild, so setting the same value again keeps the existing
    // buffers.
    if (channels_ != v) {
        channels_ = v;
        rebuild();
    }
}

void TAudioSettings::applyBits(TBPS v) {
    if (bits_ != v) {
        bits_ = v;
        rebuild();
    }
}

void TAudioSettings::applySampleRate(uint16_t v) {
    if (sampleRate_ != v) {
        sampleRate_ = v;
        rebuild();
    }
}

void TAudioSettings::applyNoSamples(uint16_t v) {
    if (noSamples_ != v) {
        noSamples_ = v;
        rebuild();
    }
}

void TAudioSettings::rebuild() {
    // Freeing first means a failed rebuild leaves null pointers rather than old ones. Open reports
    // those as INVALPARAM when the format is missing, or NOMEM when a slot is missing.
    FreeBuffers();
    AllocBuffers();  // a failure shows when the recorder next opens
}

bool TAudioSettings::AllocBuffers() {
    // Counts every attempt, including attempts that fail.
    ++allocCount_;
    format_ = allocate<wave::WaveFormat>();
    if (!format_) {
        owner_->setError(TAudio::tr(kNoMemFormat));
        return false;
    }
    const uint16_t channels = channels_ == TChannels::Mono ? 1 : 2;
    const uint16_t bits = bits_ == TBPS::_8 ? 8 : 16;
    format_->bitsPerSample = bits;
    format_->cbSize = 0;
    format_->formatTag = 1;
    format_->channels = channels;
    format_->samplesPerSec = sampleRate_;
    // Bytes per frame: 4 for stereo 16-bit, 1 for mono 8-bit. avgBytesPerSec follows from it, so
    // 8000 Hz stereo 16-bit gives 32000.
    format_->blockAlign = static_cast<uint16_t>(bits == 8 ? channels : channels * 2);
    format_->avgBytesPerSec = format_->samplesPerSec * format_->blockAlign;
    // The length is a 16-bit quantity: larger products wrap.
    bufferLength_ = static_cast<uint16_t>(noSamples_ * format_->blockAlign);

    for (int slot = 0; slot < kSlots; ++slot) {
        headers_[slot] = allocate<wave::WaveHeader>();
        if (!headers_[slot]) {
            owner_->setError(TAudio::tr(kNoMemHeader));
            return false;
        }
        data_[slot] = allocateBytes(bufferLength_);
        // The right buffer is half the size because splitting moves one channel's half of the slot
        // there. It is tried only when the data buffer exists, so a single message covers both.
        right_[slot] = data_[slot] ? allocateBytes(bufferLength_ / 2) : nullptr;
        if (!data_[slot] || !right_[slot]) {
            owner_->setError(TAudio::tr(kNoMemBuffer));
            return false;
        }
        // Open sets this pointer again after clearing the header.
        headers_[slot]->data = data_[slot].get();
    }
    return true;
}

void TAudioSettings::FreeBuffers() {
    format_.reset();
    for (int slot = 0; slot < kSlots; ++slot) {
        data_[slot].reset();
        right_[slot].reset();
        headers_[slot].reset();
    }
}

// ---- TRecorder -------------------------------------------------------------

TRecorder::TRecorder(TAudio* owner) : TAudioSettings(owner), receiver_(new RecorderReceiver()) {}

TRecorder::~TRecorder() {
    if (open_) {
        Stop();
    }
    delete receiver_;
}

void TRecorder::setNoSamples(uint16_t value) {
    // The frame count is always kept equal on both objects.
    owner_->Player().applyNoSamples(value);
    applyNoSamples(value);
}

void TRecorder::setSound(const SampleFormat& sound) {
    // 500 frames at 8000 Hz last 62.5 ms, and scaling by the rate keeps that length, so 48000 Hz
    // gives 3000 frames. Any size other than 16 bits becomes 8 bits.
    constexpr int kFramesAt8000 = 500;
    setBitsPerSample(sound.bits == 16 ? TBPS::_16 : TBPS::_8);
    setSampleRate(static_cast<uint16_t>(sound.rate));
    setNoSamples(static_cast<uint16_t>(kFramesAt8000 * sound.rate / 8000));
}

void TRecorder::setSplitChannels(bool value) {
    // Mono always clears the split, whatever value is passed.
    split_ = channels_ == TChannels::Stereo && value;
}

unsigned TRecorder::overruns() const {
    return device_ ? device_->overruns() : 0;
}

bool TRecorder::Open() {
    if (open_) {
        return true;
    }
    // A fresh opening starts the ring at slot 0, both for queueing (head_) and for delivery
    // (tail_).
    head_ = 0;
    tail_ = 0;
    // Each opening gets a new number, and deliver, deviceLost and overrun ignore notices posted
    // under an earlier number.
    ++opening_;
    // Buffers that could not be built leave nothing to record into.
    wave::MMResult r = wave::MMSYSERR_NOERROR;
    if (!format_) {
        r = wave::MMSYSERR_INVALPARAM;
    } else {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (!headers_[slot] || !data_[slot] || !right_[slot]) {
                r = wave::MMSYSERR_NOMEM;
            }
        }
    }
    if (r == wave::MMSYSERR_NOERROR) {
        r = owner_->waves().waveInOpen(device_, owner_->AudioDeviceID(), *format_,
                                       &TRecorder::callback, this);
    }
    if (r != wave::MMSYSERR_NOERROR) {
        // With open_ still false, Close only sets the already-closed text and returns;
        // setWaveInError then replaces that text with the open failure.
        device_.reset();
        Close();
        owner_->setWaveInError(TAudio::tr(kCannotOpen), r);
        return false;
    }
    open_ = true;

    for (int slot = 0; slot < kSlots; ++slot) {
        wave::WaveHeader& h = *headers_[slot];
        // Each header is cleared so that no field from an earlier opening carries over, and its
        // data pointer and length are then set again.
        h = wave::WaveHeader{};
        h.data = data_[slot].get();
        h.bufferLength = bufferLength_;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        r = device_->prepareHeader(headers_[slot].get());
        if (r != wave::MMSYSERR_NOERROR) {
            Close();
            owner_->setWaveInError(TAudio::tr(kPrepareFailed), r);
            return false;
        }
    }
    // Only the first slot is queued here; Start queues the other kSlots-1 once the device runs. A
    // failed queue has already stopped the recorder.
    if (!AddNextBuffer()) {
        owner_->setError(TAudio::tr(kQueueFailed));
        return false;
    }
    return true;
}

bool TRecorder::Start() {
    if (!Open()) {
        return false;
    }
    const wave::MMResult r = device_->start();
    if (r != wave::MMSYSERR_NOERROR) {
        owner_->setWaveInError(TAudio::tr(kStartFailed), r);
        // The start failure is reported before Close, so a failing Close replaces that text with
        // its own.
        Close();
        return false;
    }
    for (int i = 0; i < kSlots - 1; ++i) {
        if (!AddNextBuffer()) {
            owner_->setError(TAudio::tr(kQueueFailed));
            return false;
        }
    }
    return true;
}

bool TRecorder::AddNextBuffer() {
    const wave::MMResult r =
        device_ ? device_->addBuffer(headers_[head_].get()) : wave::MMSYSERR_INVALHANDLE;
    if (r != wave::MMSYSERR_NOERROR) {
        // A failed queue stops recording altogether before reporting, and the callers in Open and
        // Start then replace this text with their own.
        Stop();
        owner_->setWaveInError(TAudio::tr(kAddFailed), r);
        return false;
    }
    // head_ walks the ring in the same order that tail_ follows in deliver, so deliver expects
    // slots back in the order they were queued.
    head_ = (head_ + 1) % kSlots;
    return true;
}

bool TRecorder::Close() {
    // Closing twice is not treated as a failure: the call returns true and only sets the
    // already-closed text.
    if (!open_) {
        owner_->setError(TAudio::tr(kAlreadyClosed));
        return true;
    }
    // While the reset runs, direct callbacks drop the slots it hands back instead of delivering
    // them.
    resetting_ = true;
    const wave::MMResult reset = device_->reset();
    resetting_ = false;
    // A failed step returns false with open_ still true and device_ kept, so a later Close starts
    // again from the reset.
    if (reset != wave::MMSYSERR_NOERROR) {
        owner_->setError(TAudio::tr(kResetFailed));
        return false;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        const wave::MMResult r = device_->unprepareHeader(headers_[slot].get());
        if (r != wave::MMSYSERR_NOERROR) {
            owner_->setWaveInError(TAudio::tr(kUnprepareFailed), r);
            return false;
        }
    }
    if (device_->close() != wave::MMSYSERR_NOERROR) {
        owner_->setError(TAudio::tr(kCloseFailed));
        return false;
    }
    device_.reset();
    open_ = false;
    return true;
}

bool TRecorder::Stop() {
    // Cleared first so the slots the reset hands back are neither delivered
    // nor given back to the device.
    active_ = false;
    return Close();
}

bool TRecorder::CheckTrigger(const uint8_t* data, uint32_t n) {
    if (Triggered) {
        return true;
    }
    // Before the trigger fires, empty data never triggers it. Once Triggered is set it stays set,
    // and each later call returns true without looking at the data.
    if (n == 0) {
        return false;
    }
    // 8-bit bytes are compared as unsigned values. 16-bit samples are read as little-endian signed
    // values, so the bytes 0x10, 0x27 read as 10000.
    const auto level = static_cast<int16_t>(trigLevel_);
    if (bits_ == TBPS::_8) {
        for (uint32_t i = 0; i < n && !Triggered; ++i) {
            Triggered = data[i] >= level;
        }
    } else {
        for (uint32_t i = 0; i < n / 2 && !Triggered; ++i) {
            const auto s = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
            Triggered = s >= level;
        }
    }
    return Triggered;
}

uint32_t TRecorder::SplitStereo(uint8_t* data, uint8_t* right, uint32_t n) const {
    // n becomes the byte count per channel and is returned: 8 bytes of 16-bit stereo are 2 frames,
    // leaving 4 bytes of left in data and 4 bytes of right in right.
    n /= 2;
    // Every write lands at or before the bytes still to be read.
    if (bits_ == TBPS::_8) {
        // An 8-bit frame is two bytes, left then right.
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t l = data[2 * i];
            right[i] = data[2 * i + 1];
            data[i] = l;
        }
    } else {
        // A 16-bit frame is four bytes: the left sample's two bytes, then the right sample's two.
        for (uint32_t f = 0; f < n / 2; ++f) {
            const uint8_t l0 = data[4 * f];
            const uint8_t l1 = data[4 * f + 1];
            right[2 * f] = data[4 * f + 2];
            right[2 * f + 1] = data[4 * f + 3];
            data[2 * f] = l0;
            data[2 * f + 1] = l1;
        }
    }
    return n;
}

// Device thread (or inside open/reset/close on the main thread): no work
// here beyond posting what happened to the main thread.
void TRecorder::callback(wave::WaveIn* device, unsigned msg, void* instance, wave::WaveHeader*) {
    auto* self = static_cast<TRecorder*>(instance);
    // Read on the callback's thread, so each posted notice carries the opening it belongs to.
    const uint32_t opening = self->opening_;
    switch (msg) {
        case wave::WIM_OPEN:
            // The open and close notices set active_ directly, and deliver checks active_ before
            // using a slot.
            self->active_ = true;
            break;
        case wave::WIM_CLOSE:
            self->active_ = false;
            break;
        case wave::WIM_DATA:
            // With direct_ set, the slot is delivered at once on the callback's thread instead of
            // being posted.
            if (self->direct_) {
                // Slots a reset hands back are dropped, as a closed
                // recorder drops them from the queue.
                if (!self->resetting_) {
                    self->deliver(opening);
                }
                break;
            }
            // Queued on receiver_, so deliver runs on the main thread in the order the notices
            // were posted.
            QMetaObject::invokeMethod(
                self->receiver_, [self, opening] { self->deliver(opening); }, Qt::QueuedConnection);
            break;
        case wave::WIM_ERROR:
            QMetaObject::invokeMethod(
                self->receiver_, [self, opening] { self->deviceLost(opening); },
                Qt::QueuedConnection);
            break;
        case wave::WIM_OVERRUN: {
            // The note and the count are read here and copied into the notice, so the handler gets
            // the values as they stood at this overrun.
            const wave::OverrunNote note = device->lastOverrun();
            const unsigned total = device->overruns();
            QMetaObject::invokeMethod(
                self->receiver_,
                [self, opening, note, total] { self->overrun(opening, note, total); },
                Qt::QueuedConnection);
            break;
        }
        default:
            break;
    }
}

// Main thread, once per slot the device has handed back.
void TRecorder::deliver(uint32_t opening) {
    if (!active_ || !open_ || opening != opening_) {
        return;  // stopped meanwhile, or a notice from an earlier opening
    }
    uint8_t* data = data_[tail_].get();
    uint8_t* right = right_[tail_].get();
    // Only the low 16 bits count, matching the 16-bit buffer length.
    uint32_t n = headers_[tail_]->bytesRecorded & 0xFFFF;
    // Before the trigger fires nothing is handed over, yet the slot is still given back below.
    if (CheckTrigger(data, n)) {
        // With OnRecordFrames set, split 8-bit data is handed over still interleaved, with n
        // counted in frames: 1000 bytes give 500 frames.
        if (split_ && bits_ == TBPS::_8 && owner_->OnRecordFrames) {
            n /= 2;  // the frame count, as splitting would give
            owner_->OnRecordFrames(owner_, data, static_cast<uint16_t>(n));
        } else if (owner_->OnRecord) {
            if (split_) {
                n = SplitStereo(data, right, n);
                owner_->OnRecord(owner_, data, right, static_cast<uint16_t>(n));
            } else {
                owner_->OnRecord(owner_, data, nullptr, static_cast<uint16_t>(n));
            }
        }
    }
    if (n == 0) {
        return;  // an empty slot is not given back
    }
    tail_ = (tail_ + 1) % kSlots;
    // The handler may have stopped, or stopped and restarted, the recorder.
    if (open_ && opening == opening_) {
        AddNextBuffer();
    }
}

void TRecorder::deviceLost(uint32_t opening) {
    if (!open_ || opening != opening_) {
        return;
    }
    // Read before Stop, because Stop's Close releases device_.
    const std::string why = device_->failureText();
    Stop();
    const QString text = compose(TAudio::tr(kDeviceLost), why);
    // The same text becomes the error and is passed to OnDeviceLost.
    owner_->setError(text);
    if (owner_->OnDeviceLost) {
        owner_->OnDeviceLost(text);
    }
}

void TRecorder::overrun(uint32_t opening, const wave::OverrunNote& note, unsigned total) {
    // Overruns from an earlier opening, or with no handler set, are dropped.
    if (open_ && opening == opening_ && owner_->OnOverrun) {
        owner_->OnOverrun(note, total);
    }
}

QString overrunText(const wave::OverrunNote& note, unsigned total) {
    // whenMs is taken as milliseconds since the epoch and shown as an ISO date and time; the lost
    // milliseconds and the running total fill the rest of the text.
    const QString when = QDateTime::fromMSecsSinceEpoch(note.whenMs).toString(Qt::ISODate);
    return QCoreApplication::translate("TAudio", "%1 录音溢出：约 %2 毫秒的声音丢失（累计 %3 次）")
        .arg(when)
        .arg(note.lostMs)
        .arg(total);
}

// ---- TPlayer ---------------------------------------------------------------

TPlayer::TPlayer(TAudio* owner) : TAudioSettings(owner) {}

void TPlayer::Stop() {
    // The player's Stop only sets its error text; the destructor and sessionEnding call it before
    // the recorder's Stop.
    owner_->setError(TAudio::tr(kPlayerClosed));
}

// ---- TAudio ----------------------------------------------------------------

TAudio::TAudio(wave::WaveSystem& waves, mixer::MixerSystem& mixers, QObject* parent)
    : QObject(parent), waves_(waves), mixers_(mixers) {
    recorder_ = std::make_unique<TRecorder>(this);
    player_ = std::make_unique<TPlayer>(this);
    mixer_ = std::make_unique<TMixerSettings>(this);
    // Mixer device 0 is opened at once, and setMixerDeviceID reopens the mixer only when the id
    // changes.
    mixerDeviceId_ = 0;
    mixer_->OpenMixer(mixerDeviceId_);
    errorText_.clear();
    // Recorder buffers are built only when at least one input device exists. Player buffers are
    // built only when those succeeded and an output device exists; otherwise Open later reports
    // the missing buffers.
    if (waves_.waveInCount() >= 1 && recorder_->AllocBuffers() && waves_.waveOutCount() >= 1) {
        player_->AllocBuffers();
    }
}

TAudio::~TAudio() {
    // Both sides are stopped before the mixer and the buffers go, so the device is closed, where
    // Close succeeds, before the memory it was given is freed.
    player_->Stop();
    recorder_->Stop();
    mixer_.reset();
    recorder_->FreeBuffers();
    recorder_.reset();
    player_->FreeBuffers();
    player_.reset();
}

void TAudio::setAudioDeviceID(int value) {
    if (value == audioDeviceId_) {
        return;
    }
    // Ids above 9 fall back to WAVE_MAPPER, so 12 becomes WAVE_MAPPER; both sides then rebuild
    // their buffers.
    audioDeviceId_ = value <= 9 ? value : wave::WAVE_MAPPER;
    recorder_->rebuild();
    player_->rebuild();
}

void TAudio::setMixerDeviceID(int value) {
    if (value != mixerDeviceId_) {
        mixerDeviceId_ = value;
        mixer_->OpenMixer(value);
    }
}

void TAudio::sessionEnding() {
    // Stops both sides as the destructor does, but keeps the objects and their buffers.
    player_->Stop();
    recorder_->Stop();
}

void TAudio::setWaveInError(const QString& prefix, wave::MMResult code) {
    // The system's text for the code follows the prefix, translated where it matches a standard
    // text and cut to 255 characters.
    errorText_ = compose(prefix, waves_.waveInErrorText(code));
}

void TAudio::setWaveOutError(const QString& prefix, wave::MMResult code) {
    errorText_ = compose(prefix, waves_.waveOutErrorText(code));
}
