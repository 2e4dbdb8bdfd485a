#include "recording/ChannelController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "recording/Clock.h"
#include "recording/RecordingEncoder.h"
#include "recording/VectorPasses.h"

ChannelController::ChannelController(ControllerContext context) : ctx_(std::move(context)) {}

// ---- helpers ----------------------------------------------------------------

namespace {

using vectorpasses::everyOtherByte;
using vectorpasses::kLanes;
using vectorpasses::laneMaxima;
using vectorpasses::Lanes;

int32_t levelOf(int peak) {
    return (peak - 128) * 256;
}

}  // namespace

QString ChannelController::shown(const char* text) {
    return QCoreApplication::translate("ChannelController", text);
}

int32_t ChannelController::channelLevel(const uint8_t* data, size_t n) {
    if (!data) {
        return levelOf(0);
    }
    const Lanes lanes = laneMaxima(data, n);
    return levelOf(*std::max_element(lanes.begin(), lanes.end()));
}

int32_t ChannelController::channelLevel16(const uint8_t* data, size_t n) {
    if (!data || n < 2) {
        return levelOf(0);
    }
    int top = -128;
    for (size_t i = 1; i < n; i += 2) {
        top = std::max<int>(top, static_cast<int8_t>(data[i]));
    }
    return levelOf(top + 128);
}

int32_t ChannelController::bufferLevel(const uint8_t* data, size_t n) const {
    return ctx_.sound.bits == 16 ? channelLevel16(data, n) : channelLevel(data, n);
}

void ChannelController::channelLevels(const uint8_t* data, size_t frames, int32_t& left,
                                      int32_t& right) {
    const Lanes lanes = data ? laneMaxima(data, 2 * frames) : Lanes{};
    // Sixteen lanes are eight whole frames: even lanes hold the left channel.
    int l = 0;
    int r = 0;
    for (size_t k = 0; k < kLanes; k += 2) {
        l = std::max<int>(l, lanes[k]);
        r = std::max<int>(r, lanes[k + 1]);
    }
    left = levelOf(l);
    right = levelOf(r);
}

QString ChannelController::elapsedText(uint32_t seconds) {
    // Made once a second for each running recording: no format parsing.
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600,
                                (seconds / 60) % 60, seconds % 60);
    return QString::fromLatin1(text, n);
}

Slot ChannelController::slotFor(bool right) const {
    return right && ctx_.stereo() ? Slot::Right : Slot::Left;
}

ThresholdSet ChannelController::thresholdsFor(Slot s) const {
    if (s == Slot::Right) {
        return thresholds.right();
    }
    return ctx_.stereo() ? thresholds.left() : thresholds.single();
}

int ChannelController::channelCode(Slot s) const {
    if (s == Slot::Right) {
        return 1;
    }
    return ctx_.stereo() ? 0 : 2;
}

void ChannelController::setLamp(Slot s, Lamp lamp) {
    state(s).lamp = lamp;
    ctx_.view.showLamp(s, lamp);
}

void ChannelController::setElapsed(Slot s, const QString& text) {
    state(s).elapsed = text;
    ctx_.view.showElapsed(s, text);
}

void ChannelController::showButton(Slot s) {
    const SlotState& st = state(s);
    ctx_.view.showRecordButton(s, st.buttonVisible, st.buttonTag == 1);
}

// ---- the per-buffer step ----------------------------------------------------

void ChannelController::Audio1Record(const uint8_t* LP, const uint8_t* RP, uint16_t BufferSize) {
    if (inRecord_) {
        return;  // never runs inside itself, even if a view misbehaves
    }
    inRecord_ = true;
    const bool stereo = ctx_.stereo();
    currentTick_ = ctx_.clock.tick();                                 // 1
    const int32_t levelL = bufferLevel(LP, BufferSize);               // 2
    const int32_t levelR = stereo ? bufferLevel(RP, BufferSize) : 0;  // 3
    step(levelL, levelR, stereo, {LP, 1}, {RP, 1}, BufferSize);
    inRecord_ = false;
}

void ChannelController::Audio1RecordFrames(const uint8_t* frames, uint16_t frameCount) {
    if (inRecord_) {
        return;
    }
    inRecord_ = true;
    const bool stereo = ctx_.stereo();
    currentTick_ = ctx_.clock.tick();
    int32_t levelL = 0;
    int32_t levelR = 0;
    channelLevels(frames, frameCount, levelL, levelR);
    if (!stereo) {
        levelR = 0;
    }
    step(levelL, levelR, stereo, {frames, 2}, {frames ? frames + 1 : nullptr, 2}, frameCount);
    inRecord_ = false;
}

// The rest of the per-buffer step, after the clock and the levels.
void ChannelController::step(int32_t levelL, int32_t levelR, bool stereo, Samples left,
                             Samples right, uint16_t size) {
    showDisplays(levelL, levelR, stereo);  // 4
    if (writeHealth_.probe(ctx_.recordsDir, currentTick_)) {
        resumeWrites();
    }
    if (slots_[0].recording) {  // 5
        refreshRecordingSlot(Slot::Left);
    }
    if (slots_[1].recording) {  // 6
        refreshRecordingSlot(Slot::Right);
    }
    automaticStart(Slot::Left, levelL);     // 7
    automaticStop(Slot::Left, levelL);      // 8
    automaticStart(Slot::Right, levelR);    // 9
    automaticStop(Slot::Right, levelR);     // 10
    appendSamples(Slot::Left, left, size);  // 11
    if (right.data) {
        appendSamples(Slot::Right, right, size);  // 12
    }
    feedPreRoll(left, right, size);
}

// ---- pre-roll ---------------------------------------------------------------

void ChannelController::setPreRollMs(int ms) {
    preRollMs_ = std::clamp(ms, 0, kMaxPreRollMs);
    const auto bytes = static_cast<size_t>(ctx_.sound.bytesFor(preRollMs_));
    for (SlotState& st : slots_) {
        st.preRoll.setCapacity(bytes);
    }
}

void ChannelController::setSound(const SampleFormat& sound) {
    ctx_.sound = sound;
    setPreRollMs(preRollMs_);
}

void ChannelController::captureStarted() {
    for (SlotState& st : slots_) {
        st.preRoll.clear();
    }
}

// A recording slot's ring stays empty: what it holds must come after the
// slot's last recording ended.
void ChannelController::feedPreRoll(Samples left, Samples right, uint16_t size) {
    if (preRollMs_ == 0) {
        return;
    }
    if (left.data && !slots_[0].recording) {
        slots_[0].preRoll.push(contiguous(left, size), size);
    }
    if (right.data && !slots_[1].recording) {
        slots_[1].preRoll.push(contiguous(right, size), size);
    }
}

// The channel's samples side by side: as they are, or taken out of the
// interleaved frames into a scratch buffer.
const uint8_t* ChannelController::contiguous(Samples data, uint16_t size) {
    if (data.stride == 1) {
        return data.data;
    }
    scratch_.resize(size);
    everyOtherByte(data.data, scratch_.data(), size);
    return scratch_.data();
}

void ChannelController::prependPreRoll(Slot s) {
    SlotState& st = state(s);
    st.preRoll.forEachPiece([&](const uint8_t* data, size_t n) { appendSamples(s, {data, 1}, n); });
    st.preRoll.clear();
}

void ChannelController::showDisplays(int32_t levelL, int32_t levelR, bool stereo) {
    ctx_.view.showLevels(levelL, levelR, stereo);
    if (++chartPoint_ > 100) {
        chartPoint_ = 0;
    }
    ctx_.view.showChartPoint(chartPoint_, levelL, levelR);
}

void ChannelController::refreshRecordingSlot(Slot s) {
    SlotState& st = state(s);
    if (currentTick_ >= st.nextDisplayTick) {
        st.nextDisplayTick = currentTick_ + 1000;
        ShowElapsedTime(s == Slot::Right);
    }
    // The lamp blinks with the clock, about 628 ms bright and 628 ms dark;
    // the right lamp a quarter cycle behind the left: bright where the
    // cosine (left) or the sine (right) of tick / 200 is below zero, that is
    // in the angle's second and third (left) or third and fourth (right)
    // quarter turn. Found without trigonometry: it runs for every buffer.
    const auto quarter =
        static_cast<uint64_t>(ctx_.clock.tick() / (200.0 * M_PI / 2)) % 4;  // 0 to 3
    const bool bright = s == Slot::Left ? quarter == 1 || quarter == 2 : quarter >= 2;
    setLamp(s, bright ? Lamp::Bright : Lamp::Dark);
}

void ChannelController::ShowElapsedTime(bool Right) {
    const Slot s = Right ? Slot::Right : Slot::Left;
    const uint32_t ms = currentTick_ - state(s).startTick + state(s).preRollMs;
    setElapsed(s, elapsedText(ms / 1000));
}

void ChannelController::automaticStart(Slot s, int32_t level) {
    SlotState& st = state(s);
    if (st.disabled || st.recording || st.manual || level < thresholdsFor(s).Start) {
        return;
    }
    if (s == Slot::Right && !ctx_.stereo()) {
        return;
    }
    st.startTick = currentTick_;
    st.nextDisplayTick = 0;
    startSlot(s, static_cast<uint32_t>(st.preRoll.size()));
    prependPreRoll(s);
}

void ChannelController::automaticStop(Slot s, int32_t level) {
    SlotState& st = state(s);
    if ((st.buttonVisible && st.buttonTag == 1) || !st.recording) {
        return;
    }
    const ThresholdSet t = thresholdsFor(s);
    if (level > t.Stop) {
        st.lastLoudTick = currentTick_;
    }
    const uint32_t quietMs = currentTick_ - st.lastLoudTick;
    if (level <= t.Stop && static_cast<int64_t>(quietMs) > static_cast<int64_t>(t.Break) * 1000) {
        finishSlot(s);
    }
}

void ChannelController::appendSamples(Slot s, Samples data, size_t size) {
    SlotState& st = state(s);
    if (!st.recording || st.finishing || size == 0) {
        return;
    }
    const uint8_t* samples = data.data;
    if (data.stride != 1) {
        scratch_.resize(size);
        everyOtherByte(data.data, scratch_.data(), size);
        samples = scratch_.data();
    }
    if (!st.samples.append(samples, size)) {
        appendFailed(s);
    }
    if (st.samples.writeFailed()) {
        writeFailed(s);
    }
}

// The disk took no more: the recording ends at what reached it, and the
// slot goes on once writes succeed again (listening never stops).
void ChannelController::writeFailed(Slot s) {
    SlotState& st = state(s);
    st.samples.keepWritten();
    st.interrupted = true;
    st.resume = true;
    st.elapsed = elapsedText(static_cast<uint32_t>(ctx_.sound.msOf(st.samples.size()) / 1000));
    if (writeHealth_.failed(currentTick_)) {
        ctx_.view.showError(shown(kWritesStopped), shown(kErrorCaption));
    }
    finishSlot(s);
}

void ChannelController::resumeWrites() {
    ctx_.view.showNote(shown(kWritesResumed));
    ctx_.sink.SaveDatabase();  // entries kept while the list could not be saved
    for (const Slot s : {Slot::Left, Slot::Right}) {
        SlotState& st = state(s);
        const bool wanted = st.resume && !st.disabled && (s == Slot::Left || ctx_.stereo());
        st.resume = false;
        if (wanted && !st.recording) {
            st.startTick = currentTick_;
            st.lastLoudTick = currentTick_;
            st.nextDisplayTick = 0;
            startSlot(s);
        }
    }
}

void ChannelController::appendFailed(Slot s) {
    SlotState& st = state(s);
    // Shown once per recording: the recording goes on, and one message
    // each buffer (16 a second) would bury the window.
    if (!st.streamErrorShown) {
        st.streamErrorShown = true;
        ctx_.view.showError(shown(kStreamError), shown(kErrorCaption));
    }
}

// ---- starting and finishing -------------------------------------------------

void ChannelController::StartRecording(bool Right) {
    startSlot(slotFor(Right));
}

void ChannelController::startSlot(Slot s, uint32_t preRollSamples) {
    SlotState& st = state(s);
    if (st.disabled || ctx_.recordsDir.isEmpty() || writeHealth_.blocked()) {
        return;  // without a records folder nothing is recorded anywhere
    }
    setLamp(s, Lamp::Dark);  // 1
    st.streamErrorShown = false;
    st.interrupted = false;
    st.recording = true;  // 3
    // The texts describe the recording as kept: from its first sample.
    st.preRollMs = static_cast<uint32_t>(ctx_.sound.msOf(preRollSamples));
    st.startAt = ctx_.dateTime.now().addMSecs(-qint64{st.preRollMs});
    st.startDate = ctx_.texts.dateText(st.startAt);  // 4
    st.startTime = ctx_.texts.timeText(st.startAt);  // 5
    // 2: an empty recording, on the disk from its first sample.
    const int channel = channelCode(s);
    st.info =
        JournalInfo{{}, st.startDate, st.startTime, channel, cancelSeconds(channel), startFormat(),
                    {}, {},           ctx_.sound};
    if (ctx_.sortableNames) {
        st.info.nameDate = st.startAt.toString(QStringLiteral("yyyyMMdd"));
        st.info.nameTime = st.startAt.toString(QStringLiteral("HHmmss"));
    }
    st.info.fileName = plainRecordFileName(st.info.nameDateText(), st.info.nameTimeText(),
                                           st.info.format.suffix());
    st.samples.begin(ctx_.recordsDir,
                     s == Slot::Right ? QStringLiteral("right") : QStringLiteral("left"), st.info,
                     ctx_.maxSamples, ctx_.syncEachFile, ctx_.journalAfter);
}

int ChannelController::cancelSeconds(int channel) const {
    return channel == 0   ? thresholds.LCancel
           : channel == 1 ? thresholds.RCancel
                          : thresholds.MCancel;
}

RecordingFormat ChannelController::startFormat() const {
    return ctx_.encoder ? ctx_.format : RecordingFormat{};
}

bool ChannelController::encodes(const SlotState& st) const {
    return ctx_.encoder && st.samples.info().format.encoded();
}

void ChannelController::FinishRecording(bool Right) {
    finishSlot(slotFor(Right));
}

void ChannelController::FinishAllRecordings() {
    if (slots_[0].recording) {
        finishSlot(Slot::Left);
    }
    if (slots_[1].recording) {
        finishSlot(Slot::Right);
    }
}

void ChannelController::finishSlot(Slot s) {
    SlotState& st = state(s);
    if (!st.recording || st.finishing) {
        return;  // nothing runs, or this slot is being finished already
    }
    st.finishing = true;
    // 1: the plain name; the file takes a free one when that is taken.
    QString fileName = st.info.fileName;
    const int channel = channelCode(s);  // 2
    // An encoded recording is listed once its file is written.
    const bool encoded = encodes(st);
    const bool kept = SaveRecording(fileName, channel) && !encoded;  // 3
    if (kept) {
        ctx_.sink.AddEntry(fileName, st.startDate, st.startTime, st.elapsed, channel);
    }
    const uint32_t lengthMs = currentTick_ - st.startTick + st.preRollMs;
    setLamp(s, Lamp::Hidden);  // 4
    st.recording = false;      // 5
    st.samples.close();        // 6
    st.preRoll.clear();
    setElapsed(s, kZeroTime);  // 7
    st.finishing = false;
    if (droppedShort_) {
        // Still not written, but said: a user otherwise sees REC and no file.
        ctx_.view.showDropped(s, {channel, st.startAt, droppedMs_, cancelSeconds(channel)});
    }
    ctx_.sink.SaveDatabase();  // 8
    if (kept && ctx_.counters) {
        ctx_.counters->kept(channel, st.startAt, lengthMs);
    }
    if (kept && OnKept) {
        OnKept({QDir(ctx_.recordsDir).absoluteFilePath(fileName), channel, st.startAt, lengthMs});
    }
}

void ChannelController::countDrop(int channel, RecorderCounters::Drop why) {
    if (ctx_.counters) {
        ctx_.counters->dropped(channel, why);
    }
}

bool ChannelController::SaveRecording(QString& fileName, int channel) {
    const Slot s = channel == 1 ? Slot::Right : Slot::Left;
    SlotState& st = state(s);
    currentTick_ = ctx_.clock.tick();
    // An interrupted recording is as long as what reached the disk.
    const uint32_t duration = st.interrupted
                                  ? static_cast<uint32_t>(ctx_.sound.msOf(st.samples.size()))
                                  : currentTick_ - st.startTick;
    const int32_t minimum = cancelSeconds(channel);
    droppedShort_ = static_cast<int64_t>(duration) < static_cast<int64_t>(minimum) * 1000;
    droppedMs_ = duration;
    if (droppedShort_ || (st.interrupted && st.samples.isEmpty())) {
        st.samples.abandon();
        countDrop(channel, RecorderCounters::Drop::TooShort);
        return false;
    }
    if (encodes(st)) {
        return handToEncoder(st, channel);
    }
    QString error;
    if (!st.samples.finish(fileName, ctx_.random, &error)) {
        saveFailed(channel, error);
        st.resume = st.resume || st.buttonTag == 1;
        return false;
    }
    return true;
}

bool ChannelController::handToEncoder(SlotState& st, int channel) {
    PcmRecording pcm;
    QString error;
    if (!st.samples.finishPcm(pcm, &error)) {
        saveFailed(channel, error);
        st.resume = st.resume || st.buttonTag == 1;
        return false;
    }
    pcm.length = st.elapsed;
    const KeptRecording kept{{}, channel, st.startAt, currentTick_ - st.startTick + st.preRollMs};
    ctx_.encoder->submit(std::move(pcm), [this, kept](const RecordingEncoder::Done& done) {
        if (!done.written) {
            saveFailed(kept.channel, done.error);
            return;
        }
        if (!done.encodeError.isEmpty()) {
            ctx_.view.showError(
                shown(kEncodeError) + QStringLiteral(" (") + done.encodeError + u')',
                shown(kErrorCaption));
        }
        const JournalInfo& info = done.pcm.info;
        ctx_.sink.AddEntry(done.fileName, info.date, info.time, done.pcm.length, kept.channel);
        ctx_.sink.SaveDatabase();
        if (!done.pcm.infoPath.isEmpty()) {
            QFile::remove(done.pcm.infoPath);
        }
        if (ctx_.counters) {
            ctx_.counters->kept(kept.channel, kept.start, kept.lengthMs);
        }
        if (OnKept) {
            KeptRecording k = kept;
            k.path = QDir(done.pcm.dir).absoluteFilePath(done.fileName);
            OnKept(k);
        }
    });
    return true;
}

// Which file, and the system's reason (a full disk, no permission); nothing
// new starts until writes succeed.
void ChannelController::saveFailed(int channel, const QString& error) {
    countDrop(channel, RecorderCounters::Drop::WriteFailed);
    ctx_.view.showError(shown(kSaveError) + u'\n' + error, shown(kErrorCaption));
    writeHealth_.failed(ctx_.clock.tick());
}

// ---- buttons and modes ------------------------------------------------------

void ChannelController::toggleRecord(Slot s) {
    if (s == Slot::Right && !ctx_.stereo()) {
        return;
    }
    SlotState& st = state(s);
    if (st.disabled || st.finishing ||
        (st.buttonTag == 0 && (ctx_.recordsDir.isEmpty() || writeHealth_.blocked()))) {
        return;
    }
    if (st.buttonTag == 0) {
        // An automatic recording still running under a visible button is
        // finished (and kept if long enough) before the manual one starts,
        // so none of its samples are lost.
        if (st.recording) {
            finishSlot(s);
        }
        st.startTick = ctx_.clock.tick();
        st.nextDisplayTick = 0;
        startSlot(s);
        st.buttonTag = 1;
    } else {
        finishSlot(s);
        st.buttonTag = 0;
        st.resume = false;  // stopped by hand: it stays stopped
    }
    showButton(s);
}

void ChannelController::setMode(Slot s, SlotMode mode) {
    SlotState& st = state(s);
    st.manual = mode == SlotMode::Manual;
    if (st.manual) {
        st.buttonVisible = true;
        if (st.recording && !st.finishing) {
            st.buttonTag = 1;  // the running recording becomes a manual one
        }
    } else if (!st.recording) {
        st.buttonVisible = false;
    }
    showButton(s);
}

void ChannelController::setDisabled(Slot s, bool disabled) {
    SlotState& st = state(s);
    st.disabled = disabled;
    ctx_.view.setSlotControlsEnabled(s, !disabled);
    if (disabled) {
        st.buttonVisible = false;
        st.buttonTag = 0;
        showButton(s);
        if (st.recording) {
            finishSlot(s);
        }
    } else if (st.manual) {
        st.buttonVisible = true;
        showButton(s);
    }
}
