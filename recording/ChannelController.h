#pragma once
// Voice-activated recording of the two channel slots: levels, automatic,
// manual and disabled modes, recordings kept in journals as they grow, and
// the hand-over of kept recordings to files and the library. Driven once per capture buffer
// by Audio1Record, on the main thread.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "recording/DateTimeText.h"
#include "recording/RecorderCounters.h"
#include "recording/RecordingFiles.h"
#include "recording/RecordingFormat.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingView.h"
#include "recording/SampleRing.h"
#include "recording/Thresholds.h"
#include "recording/WriteHealth.h"

class Clock;
class RecordingEncoder;

// A recording that was kept and entered in the library.
struct KeptRecording {
    QString path;     // absolute path of the WAV file
    int channel = 0;  // 0 left, 1 right, 2 one-channel
    QDateTime start;  // of its first sample
    uint32_t lengthMs = 0;
};

struct ControllerContext {
    std::function<bool()> stereo;  // the recorder's Channels is Stereo, read at every decision
    Clock& clock;
    DateTimeSource& dateTime;
    RecordingView& view;
    RecordingSink& sink;
    QString recordsDir;
    RandomSource random = systemRandom();
    DateTimeText texts = DateTimeText();
    uint32_t maxSamples = kMaxWavSamples;  // per recording; more cannot go in a WAV file
    bool syncEachFile = true;              // false: the caller syncs a batch at its end
    // Samples a recording gathers in memory before each write to its journal
    // (0: every buffer goes to the journal as it comes). File input read
    // as fast as it goes writes most recordings once, at their end.
    uint32_t journalAfter = 0;
    // The kind of file a recording becomes, fixed at its start. FLAC and
    // Opus recordings go to the encoder when they end and are listed once
    // their file is written (without an encoder every recording is WAV).
    RecordingFormat format = {};
    RecordingEncoder* encoder = nullptr;
    // Files named yyyyMMdd-HHmmss.wav whatever the locale's formats.
    bool sortableNames = false;
    RecorderCounters* counters = nullptr;  // kept and dropped recordings, when set
    // The captured samples' rate and size; a buffer's size is in bytes.
    SampleFormat sound = {};
};

// How a slot starts and stops its recordings.
enum class SlotMode { Automatic, Manual };

class ChannelController {
public:
    static inline const QString kZeroTime = QStringLiteral("00:00:00");
    // Source texts; shown through the translation ("ChannelController").
    static constexpr const char* kStreamError =
        QT_TRANSLATE_NOOP("ChannelController", "写入流出错");
    static constexpr const char* kSaveError =
        QT_TRANSLATE_NOOP("ChannelController", "保存数据到磁盘出错。");
    static constexpr const char* kEncodeError =
        QT_TRANSLATE_NOOP("ChannelController", "无法压缩录音，已保存为 WAV 文件。");
    static constexpr const char* kWritesStopped =
        QT_TRANSLATE_NOOP("ChannelController",
                          "磁盘已满或无法写入，录音已停止并保留已写部分；可写入后自动继续录音。");
    static constexpr const char* kWritesResumed =
        QT_TRANSLATE_NOOP("ChannelController", "录音文件夹又可以写入了，录音已自动继续。");
    static constexpr const char* kErrorCaption = QT_TRANSLATE_NOOP("ChannelController", "错误");
    static QString shown(const char* text);

    struct SlotState {
        bool disabled = false;       // rbLeftDisable / rbRightDisable ticked
        bool manual = false;         // rbLeftManual / rbRightManual selected
        bool buttonVisible = false;  // bLRecord / bRRecord
        int buttonTag = 0;           // 1 while a manual recording runs
        bool recording = false;      // LeftRecording / RightRecording
        SampleStore samples;         // LeftSamples / RightSamples
        uint32_t startTick = 0;
        uint32_t nextDisplayTick = 0;
        uint32_t lastLoudTick = 0;
        QString startDate;
        QString startTime;
        JournalInfo info;             // what names the recording and lists it
        QString elapsed = kZeroTime;  // what LCDLeftTime / LCDRightTime shows
        Lamp lamp = Lamp::Hidden;
        bool streamErrorShown = false;
        bool finishing = false;
        SampleRing preRoll;      // the channel's newest samples while not recording
        uint32_t preRollMs = 0;  // sound before the trigger in the running recording
        QDateTime startAt;
        bool interrupted = false;  // a failed write ended it; judged by what was kept
        bool resume = false;       // goes on once writes succeed again
    };

    explicit ChannelController(ControllerContext context);

    static constexpr int kMaxPreRollMs = 10000;

    ThresholdValues thresholds;
    // Called after a kept recording is in the library and the library saved.
    std::function<void(const KeptRecording&)> OnKept;

    // The kind of file the recordings started from now on become.
    void setFormat(const RecordingFormat& format) { ctx_.format = format; }
    const RecordingFormat& format() const { return ctx_.format; }

    // The rate and size of the samples from now on (no recording may run);
    // empties the pre-roll rings.
    void setSound(const SampleFormat& sound);
    const SampleFormat& sound() const { return ctx_.sound; }

    // Sound kept from before an automatic start (0 = none); empties the rings.
    void setPreRollMs(int ms);
    int preRollMs() const { return preRollMs_; }
    // Capture (re)starts: nothing from before it goes into a recording.
    void captureStarted();

    const SlotState& slot(Slot s) const { return slots_[index(s)]; }
    bool LeftRecording() const { return slots_[0].recording; }
    bool RightRecording() const { return slots_[1].recording; }
    uint32_t CurrentTick() const { return currentTick_; }
    int ChartPoint() const { return chartPoint_; }
    const QString& recordsDir() const { return ctx_.recordsDir; }
    // After a failed write nothing starts until a probe can write again.
    bool writesBlocked() const { return writeHealth_.blocked(); }
    void setSortableNames(bool on) { ctx_.sortableNames = on; }
    void setRecordsDir(const QString& dir) { ctx_.recordsDir = dir; }

    // One capture buffer: LP the left (or single) channel, RP the right
    // channel (ignored in one-channel mode), BufferSize bytes each.
    void Audio1Record(const uint8_t* LP, const uint8_t* RP, uint16_t BufferSize);
    // The same step for a buffer of two interleaved channels (left, right,
    // left, ...): both levels in one pass, and only a slot that records
    // takes its channel's samples apart.
    void Audio1RecordFrames(const uint8_t* frames, uint16_t frameCount);

    // The slot is the right one only when Right is set in two-channel mode.
    void StartRecording(bool Right);
    void FinishRecording(bool Right);
    // Writes the slot's recording unless it is shorter than its Cancel
    // seconds; the name may change if it was taken meanwhile. With an
    // encoder the recording is handed to it instead.
    bool SaveRecording(QString& fileName, int channel);
    void ShowElapsedTime(bool Right);
    // Program exit: finishes whatever records, left slot first.
    void FinishAllRecordings();

    // Starts a manual recording on the slot, or stops the one its button
    // runs. The right slot has none in one-channel mode.
    void toggleRecord(Slot s);
    // Automatic: loud sound starts a recording; manual: only the button does.
    void setMode(Slot s, SlotMode mode);
    // A disabled slot never records; disabling ends its recording (kept
    // if long enough). The mode stays for when it is enabled again.
    void setDisabled(Slot s, bool disabled);

    // (p - 128) * 256 for the largest sample p; p = 0 for an empty buffer.
    static int32_t channelLevel(const uint8_t* data, size_t n);
    // The same scale for 16-bit samples (n bytes): their top byte counts.
    static int32_t channelLevel16(const uint8_t* data, size_t n);
    // channelLevel of each channel of `frames` interleaved two-channel frames.
    static void channelLevels(const uint8_t* data, size_t frames, int32_t& left, int32_t& right);
    // "hh:mm:ss" with at least two digits of hours.
    static QString elapsedText(uint32_t seconds);

private:
    // One channel of a capture buffer: every byte (stride 1) or every
    // other byte of interleaved frames (stride 2).
    struct Samples {
        const uint8_t* data;
        int stride;
    };

    static int index(Slot s) { return s == Slot::Right ? 1 : 0; }
    SlotState& state(Slot s) { return slots_[index(s)]; }
    Slot slotFor(bool right) const;
    ThresholdSet thresholdsFor(Slot s) const;
    int channelCode(Slot s) const;

    int32_t bufferLevel(const uint8_t* data, size_t n) const;
    void showDisplays(int32_t levelL, int32_t levelR, bool stereo);
    void refreshRecordingSlot(Slot s);
    void automaticStart(Slot s, int32_t level);
    void automaticStop(Slot s, int32_t level);
    void step(int32_t levelL, int32_t levelR, bool stereo, Samples left, Samples right,
              uint16_t size);
    void appendSamples(Slot s, Samples data, size_t size);
    void feedPreRoll(Samples left, Samples right, uint16_t size);
    const uint8_t* contiguous(Samples data, uint16_t size);
    void prependPreRoll(Slot s);
    void appendFailed(Slot s);
    void writeFailed(Slot s);
    void resumeWrites();
    int cancelSeconds(int channel) const;
    RecordingFormat startFormat() const;
    bool encodes(const SlotState& st) const;
    bool handToEncoder(SlotState& st, int channel);
    void saveFailed(int channel, const QString& error);
    void countDrop(int channel, RecorderCounters::Drop why);

    void startSlot(Slot s, uint32_t preRollSamples = 0);
    void finishSlot(Slot s);
    void showButton(Slot s);
    void setLamp(Slot s, Lamp lamp);
    void setElapsed(Slot s, const QString& text);

    ControllerContext ctx_;
    std::array<SlotState, 2> slots_;
    uint32_t currentTick_ = 0;
    int chartPoint_ = -1;
    int preRollMs_ = 0;
    std::vector<uint8_t> scratch_;  // one channel of interleaved frames, for the pre-roll
    bool inRecord_ = false;
    WriteHealth writeHealth_;
    bool droppedShort_ = false;  // the last SaveRecording dropped a short recording
    uint32_t droppedMs_ = 0;
};
