// Automatic recording: thresholds at their boundaries, break and minimum
// length, both slots, one-channel mode and a wrapping tick.
#include <gtest/gtest.h>

#include "tests/recording/RecordingRig.h"

namespace {

// Peaks whose levels fall exactly on the thresholds set below.
constexpr int kStartPeak = 200;  // level 18432
constexpr int kStopPeak = 140;   // level 3072

void exactThresholds(ThresholdValues& t) {
    t.LStart = t.RStart = t.MStart = levelOf(kStartPeak);
    t.LStop = t.RStop = t.MStop = levelOf(kStopPeak);
}

struct StartCase {
    int peak;
    bool starts;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << "peak " << c.peak;
}

class StartBoundary : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartBoundary, LevelAtStartStartsBelowDoesNot) {
    RecordingRig rig;
    exactThresholds(rig.c.thresholds);
    rig.feed(1000, GetParam().peak);
    EXPECT_EQ(rig.c.LeftRecording(), GetParam().starts) << "peak " << GetParam().peak;
    EXPECT_FALSE(rig.c.RightRecording());
    EXPECT_EQ(rig.view.levelL, levelOf(GetParam().peak));
}

INSTANTIATE_TEST_SUITE_P(Recording, StartBoundary,
                         ::testing::Values(StartCase{kStartPeak - 1, false},
                                           StartCase{kStartPeak, true}, StartCase{255, true},
                                           StartCase{128, false}));

TEST(AutomaticStop, LevelEqualToStopIsQuietAndBreakIsExceededNotReached) {
    RecordingRig rig;
    exactThresholds(rig.c.thresholds);
    rig.feed(0, kStartPeak);
    // Quiet at exactly Stop: 4000 ms after the last loud buffer is not yet
    // "more than" Break seconds.
    rig.feedRange(100, 4100, 100, kStopPeak);
    EXPECT_TRUE(rig.c.LeftRecording());
    rig.feed(4100, kStopPeak);
    EXPECT_FALSE(rig.c.LeftRecording());
}

TEST(AutomaticStop, LevelJustAboveStopKeepsTheRecordingGoing) {
    RecordingRig rig;
    exactThresholds(rig.c.thresholds);
    rig.feed(0, kStartPeak);
    rig.feedRange(100, 60000, 100, kStopPeak + 1);
    EXPECT_TRUE(rig.c.LeftRecording());
    EXPECT_EQ(rig.c.slot(Slot::Left).lastLoudTick, 59900u);
}

TEST(AutomaticStop, BreakIsMeasuredFromTheLastLoudBuffer) {
    RecordingRig rig;
    exactThresholds(rig.c.thresholds);
    rig.c.thresholds.LBreak = 2;
    rig.feed(0, kStartPeak);
    rig.feedRange(100, 1500, 100, 128);
    rig.feed(1500, kStopPeak + 1);  // loud again, below Start
    rig.feedRange(1600, 3500, 100, 128);
    EXPECT_TRUE(rig.c.LeftRecording()) << "3400 - 1500 is not more than 2000";
    rig.feed(3500, 128);
    EXPECT_TRUE(rig.c.LeftRecording()) << "exactly 2000 is not more";
    rig.feed(3501, 128);
    EXPECT_FALSE(rig.c.LeftRecording());
}

struct CancelCase {
    uint32_t finishAt;  // ms after the start
    int32_t cancel;
    bool kept;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << "finish at " << c.finishAt << " ms, cancel " << c.cancel << " s";
}

class CancelBoundary : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelBoundary, ShorterThanCancelIsDroppedEqualIsKept) {
    RecordingRig rig;
    exactThresholds(rig.c.thresholds);
    rig.c.thresholds.LBreak = 1;
    rig.c.thresholds.LCancel = GetParam().cancel;
    const uint32_t finishAt = GetParam().finishAt;
    rig.feed(0, kStartPeak);
    rig.feed(finishAt - 1001, kStartPeak);  // last loud buffer
    rig.feed(finishAt, 128);                // quiet for 1001 ms: finishes here
    ASSERT_FALSE(rig.c.LeftRecording());
    EXPECT_EQ(rig.sink.entries.size(), GetParam().kept ? 1u : 0u);
    EXPECT_EQ(rig.wavFiles().size(), GetParam().kept ? 1u : 0u);
    EXPECT_EQ(rig.sink.saves, 1) << "the library is saved whether or not the recording was kept";
    // A dropped recording is said, with its length and the minimum it missed.
    ASSERT_EQ(rig.view.dropped.size(), GetParam().kept ? 0u : 1u);
    if (!GetParam().kept) {
        const auto& [slot, d] = rig.view.dropped.front();
        EXPECT_EQ(slot, Slot::Left);
        EXPECT_EQ(d.channel, 0);
        EXPECT_EQ(d.lengthMs, finishAt);
        EXPECT_EQ(d.minimumSeconds, GetParam().cancel);
        EXPECT_EQ(d.start, rig.dateTime.at);
        EXPECT_EQ(rig.view.lamp[0], Lamp::Hidden);
    }
}

INSTANTIATE_TEST_SUITE_P(Recording, CancelBoundary,
                         ::testing::Values(CancelCase{9990, 10, false}, CancelCase{9999, 10, false},
                                           CancelCase{10000, 10, true}, CancelCase{10010, 10, true},
                                           CancelCase{1001, 0, true}, CancelCase{1500, 2, false}));

TEST(AutomaticRecording, FileHoldsTheStartBufferUpToTheFinishingOneExcluded) {
    RecordingRig rig;
    exactThresholds(rig.c.thresholds);
    rig.c.thresholds.LCancel = 1;
    rig.feed(0, 128);
    rig.feed(62, 128);
    rig.feed(125, kStartPeak);  // buffer 2 starts the recording
    rig.feedRange(187, 1200, 62, kStartPeak);
    const uint32_t lastLoudTick = rig.clock.now;
    uint32_t t = lastLoudTick;
    while (rig.c.LeftRecording()) {
        t += 62;
        rig.feed(t, 128);
    }
    EXPECT_GT(t - lastLoudTick, 4000u);
    EXPECT_LE(t - lastLoudTick, 4062u);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    const auto& e = rig.sink.entries[0];
    EXPECT_EQ(e.fileName, "20240517-140327.wav");
    EXPECT_EQ(e.date, "2024-05-17");
    EXPECT_EQ(e.time, "14:03:27");
    EXPECT_EQ(e.channel, 0);
    const QByteArray samples = rig.joined(rig.sentL, 2, rig.sentL.size() - 1);
    EXPECT_GT(samples.size(), 0);
    EXPECT_EQ(rig.fileBytes(e.fileName), wavHeader(samples.size()) + samples);
    EXPECT_TRUE(rig.c.slot(Slot::Left).samples.isEmpty());
    EXPECT_EQ(rig.view.lamp[0], Lamp::Hidden);
    EXPECT_EQ(rig.view.elapsed[0], "00:00:00");
}

// Names from the locale's digits, or sortable ones; either way the library
// keeps the locale's texts and a taken name gets a letter.
TEST(AutomaticRecording, SortableNamesAreMadeFromTheStartWhateverTheLocale) {
    const struct {
        bool sortable;
        const char* first;
        const char* second;
    } cases[] = {{false, "51724-20327.wav", "51724-20327a.wav"},
                 {true, "20240517-140327.wav", "20240517-140327a.wav"}};
    for (const auto& c : cases) {
        RecordingRig rig(kMaxWavSamples, 0, QLocale(QLocale::English, QLocale::UnitedStates));
        rig.c.setSortableNames(c.sortable);
        rig.c.thresholds.LCancel = rig.c.thresholds.RCancel = 1;
        rig.feedRange(0, 2000, 100, 200, 200);  // both channels from the same second
        rig.feedRange(2000, 8000, 100, 128, 128);
        ASSERT_EQ(rig.sink.entries.size(), 2u) << c.sortable;
        EXPECT_EQ(rig.sink.entries[0].fileName, c.first);
        EXPECT_EQ(rig.sink.entries[1].fileName, c.second);
        for (const auto& e : rig.sink.entries) {
            EXPECT_EQ(e.date, "5/17/24");
            EXPECT_EQ(e.time, "2:03:27 PM");
        }
        EXPECT_EQ(rig.wavFiles(), QStringList({c.first, c.second}));
    }
}

// The right slot's drop names the right slot and its own minimum.
TEST(AutomaticRecording, ADroppedRightRecordingIsSaidForTheRightSlot) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = 1;
    rig.c.thresholds.RCancel = 7;
    rig.feedRange(0, 2000, 100, 200, 200);
    rig.feedRange(2000, 8000, 100, 128, 128);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].channel, 0);
    ASSERT_EQ(rig.view.dropped.size(), 1u);
    EXPECT_EQ(rig.view.dropped[0].first, Slot::Right);
    EXPECT_EQ(rig.view.dropped[0].second.channel, 1);
    EXPECT_EQ(rig.view.dropped[0].second.minimumSeconds, 7);
    EXPECT_LT(rig.view.dropped[0].second.lengthMs, 7000u);
    EXPECT_GT(rig.view.dropped[0].second.lengthMs, 5000u);
}

TEST(AutomaticRecording, BothSlotsRecordIndependentlyWithTheirOwnThresholds) {
    RecordingRig rig;
    ThresholdValues& t = rig.c.thresholds;
    t.LCancel = t.RCancel = 1;
    t.RStart = levelOf(250);  // the right channel needs more
    t.RBreak = 2;
    rig.feed(0, 200, 200);
    EXPECT_TRUE(rig.c.LeftRecording());
    EXPECT_FALSE(rig.c.RightRecording());
    rig.feed(100, 200, 250);
    EXPECT_TRUE(rig.c.RightRecording());
    rig.feedRange(200, 3000, 100, 200, 128);  // right quiet from here on
    EXPECT_FALSE(rig.c.RightRecording());
    EXPECT_TRUE(rig.c.LeftRecording()) << "stopping one slot leaves the other";
    rig.feedRange(3000, 8000, 100, 128, 128);
    EXPECT_FALSE(rig.c.LeftRecording());

    ASSERT_EQ(rig.sink.entries.size(), 2u);
    // Both started in the same second: the one finished second gets a letter.
    EXPECT_EQ(rig.sink.entries[0].fileName, "20240517-140327.wav");
    EXPECT_EQ(rig.sink.entries[0].channel, 1);
    EXPECT_EQ(rig.sink.entries[1].fileName, "20240517-140327a.wav");
    EXPECT_EQ(rig.sink.entries[1].channel, 0);
    // Right: buffers 1 .. up to the one before its finish; left likewise.
    const QByteArray right = rig.fileBytes(rig.sink.entries[0].fileName).mid(44);
    const QByteArray left = rig.fileBytes(rig.sink.entries[1].fileName).mid(44);
    EXPECT_EQ(right, rig.joined(rig.sentR, 1, 1 + right.size() / 500));
    EXPECT_EQ(left, rig.joined(rig.sentL, 0, left.size() / 500));
    EXPECT_EQ(right.size(), 21 * 500) << "buffers 1..21, finished at 2200 ms";
    EXPECT_EQ(left.size(), 70 * 500) << "buffers 0..69, finished at 7000 ms";
}

TEST(AutomaticRecording, OneChannelModeUsesTheSingleSetAndCodeTwo) {
    RecordingRig rig;
    rig.stereo = false;
    ThresholdValues& t = rig.c.thresholds;
    t.LStart = t.RStart = levelOf(255) + 1;  // never reached: must not be used
    t.MStart = levelOf(150);
    t.MCancel = 0;
    rig.feed(0, 150, 255);
    EXPECT_TRUE(rig.c.LeftRecording());
    EXPECT_FALSE(rig.c.RightRecording());
    EXPECT_EQ(rig.view.levelR, 0);
    EXPECT_FALSE(rig.view.rightPresent);
    EXPECT_EQ(rig.view.chartR, 0);
    rig.feedRange(100, 5000, 100, 128);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].channel, 2);
    // The right record button does nothing in this mode.
    rig.c.setMode(Slot::Right, SlotMode::Manual);
    rig.c.toggleRecord(Slot::Right);
    EXPECT_FALSE(rig.c.RightRecording());
}

TEST(AutomaticRecording, StopNotBelowStartCanEndARecordingInItsFirstBuffer) {
    RecordingRig rig;
    ThresholdValues& t = rig.c.thresholds;
    t.LStart = t.LStop = levelOf(200);
    t.LBreak = 0;
    t.LCancel = 0;
    rig.feed(5000, 200);  // starts, and is quiet against the last-loud tick 0
    EXPECT_FALSE(rig.c.LeftRecording());
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].length, "00:00:00");
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[0].fileName), wavHeader(0));
}

TEST(AutomaticRecording, QuietAndNegativeAndEmptyBuffersStartNothing) {
    RecordingRig rig;
    rig.c.thresholds.LStart = 0;
    const QByteArray low(500, char(60));
    rig.c.Audio1Record(reinterpret_cast<const uint8_t*>(low.constData()),
                       reinterpret_cast<const uint8_t*>(low.constData()), 500);
    EXPECT_EQ(rig.view.levelL, levelOf(60));
    EXPECT_FALSE(rig.c.LeftRecording());
    rig.c.Audio1Record(nullptr, nullptr, 0);
    EXPECT_EQ(rig.view.levelL, -32768);
    EXPECT_FALSE(rig.c.LeftRecording());
    rig.feed(100, 128);  // silence is level 0 and reaches a Start of 0
    EXPECT_TRUE(rig.c.LeftRecording());
    rig.c.Audio1Record(nullptr, nullptr, 0);
    EXPECT_EQ(rig.c.slot(Slot::Left).samples.size(), 500) << "an empty buffer appends nothing";
}

TEST(AutomaticRecording, RecordingAcrossTheTickWrapEndsBreakSecondsAfterTheLastLoudBuffer) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = 5;
    const uint32_t start = 0xFFFFFFFFu - 2999;  // wraps 3 s after the start
    rig.feed(start, 200);
    uint32_t t = start;
    for (int i = 0; i < 50; ++i) {  // loud for 5 s, across the wrap
        t += 100;
        rig.feed(t, 200);
    }
    const uint32_t lastLoud = t;
    EXPECT_LT(lastLoud, start) << "the tick has wrapped";
    while (rig.c.LeftRecording()) {
        t += 100;
        rig.feed(t, 128);
    }
    EXPECT_EQ(t - lastLoud, 4100u);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    // Last refreshed at 8.9 s: the label shows whole seconds, refreshed once a second.
    EXPECT_EQ(rig.sink.entries[0].length, "00:00:08");
}

// Interleaved frames go through the same step as split channels: the same
// levels, chart, lamps and times shown, the same errors, entries and files.
// Both channels start and stop at different times, buffers have odd sizes
// (and none), the right one runs into the sample limit and turns manual;
// with and without pre-roll.
class InterleavedFrames : public ::testing::TestWithParam<int> {};

TEST_P(InterleavedFrames, RecordExactlyAsSplitChannels) {
    constexpr uint32_t kLimit = 9000;
    RecordingRig split(kLimit), frames(kLimit);
    frames.interleaved = true;
    for (RecordingRig* rig : {&split, &frames}) {
        rig->c.setPreRollMs(GetParam());
        rig->c.thresholds.LCancel = 1;
        rig->c.thresholds.RCancel = 1;
        rig->c.thresholds.LBreak = 1;
        rig->c.thresholds.RBreak = 0;
    }
    const uint16_t sizes[] = {500, 17, 1, 0, 499, 333, 16, 500, 500};
    uint32_t seed = 7;
    uint32_t t = 0;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Loud stretches of a few seconds on each channel, at their own times.
        const int peakL = (i / 40) % 2 ? 140 + (seed >> 16) % 100 : 100 + (seed >> 8) % 30;
        const int peakR = (i / 23) % 3 == 1 ? 200 : 129;
        const uint16_t n = sizes[i % std::size(sizes)];
        t += 62;
        if (i == 300) {
            split.c.setMode(Slot::Right, SlotMode::Manual);
            frames.c.setMode(Slot::Right, SlotMode::Manual);
        }
        split.feed(t, peakL, peakR, n);
        frames.feed(t, peakL, peakR, n);
        ASSERT_EQ(frames.view.levelL, split.view.levelL) << "buffer " << i;
        ASSERT_EQ(frames.view.levelR, split.view.levelR) << "buffer " << i;
        ASSERT_EQ(frames.view.chartPoint, split.view.chartPoint) << "buffer " << i;
        ASSERT_EQ(frames.view.lamp[0], split.view.lamp[0]) << "buffer " << i;
        ASSERT_EQ(frames.view.lamp[1], split.view.lamp[1]) << "buffer " << i;
        ASSERT_EQ(frames.c.LeftRecording(), split.c.LeftRecording()) << "buffer " << i;
        ASSERT_EQ(frames.c.RightRecording(), split.c.RightRecording()) << "buffer " << i;
        ASSERT_EQ(frames.c.slot(Slot::Left).samples.size(),
                  split.c.slot(Slot::Left).samples.size());
        ASSERT_EQ(frames.c.slot(Slot::Right).samples.size(),
                  split.c.slot(Slot::Right).samples.size());
    }
    split.c.FinishAllRecordings();
    frames.c.FinishAllRecordings();
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(frames.view.elapsedShown[s], split.view.elapsedShown[s]);
    }
    EXPECT_EQ(frames.view.errors, split.view.errors);
    EXPECT_FALSE(split.view.errors.empty()) << "the right channel reached the limit";
    ASSERT_EQ(frames.sink.entries.size(), split.sink.entries.size());
    EXPECT_GE(split.sink.entries.size(), 4u);
    for (size_t i = 0; i < split.sink.entries.size(); ++i) {
        const auto& a = split.sink.entries[i];
        const auto& b = frames.sink.entries[i];
        EXPECT_EQ(b.fileName, a.fileName);
        EXPECT_EQ(b.length, a.length);
        EXPECT_EQ(b.channel, a.channel);
        EXPECT_EQ(frames.fileBytes(b.fileName), split.fileBytes(a.fileName))
            << a.fileName.toStdString();
    }
    EXPECT_EQ(frames.wavFiles(), split.wavFiles());
}

INSTANTIATE_TEST_SUITE_P(AutomaticRecording, InterleavedFrames, ::testing::Values(0, 300),
                         [](const auto& info) { return "PreRoll" + std::to_string(info.param); });

}  // namespace
