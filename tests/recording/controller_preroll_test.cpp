// Sound from before the trigger: exact samples from the channel's ring,
// bounded by the previous recording and the capture start; start texts and
// length moved back, Cancel and Break judged from the trigger.
#include <gtest/gtest.h>

#include "tests/recording/RecordingRig.h"

namespace {

// Peak that meets the start thresholds set in setUp. The quiet value 128 used throughout stays
// under them, so each fed buffer counts as loud or quiet by which of the two it carries.
constexpr int kStartPeak = 200;
constexpr uint32_t kStep = 62;  // ms between buffers of 500 samples

// Sets all three channels alike. The judging test reads Break and Cancel as seconds: a recording
// stops once more than 1000 ms pass after its last loud buffer, and a Cancel of 0 drops none.
void setUp(RecordingRig& rig, int preRollMs) {
    rig.c.thresholds.LStart = rig.c.thresholds.RStart = rig.c.thresholds.MStart =
        levelOf(kStartPeak);
    rig.c.thresholds.LBreak = rig.c.thresholds.RBreak = rig.c.thresholds.MBreak = 1;
    rig.c.thresholds.LCancel = rig.c.thresholds.RCancel = rig.c.thresholds.MCancel = 0;
    rig.c.setPreRollMs(preRollMs);
}

// Loud from `from` for 500 ms, then quiet until the slot stops. Returns the
// index of the first loud buffer.
size_t burst(RecordingRig& rig, uint32_t from, int slot = 0) {
    // Index in sentL of the first buffer this call sends. Both channels are fed together, so the
    // same index also serves sentR when slot is 1.
    const size_t first = rig.sentL.size();
    // Loud from `from` up to but not at from+500. At the 62 ms step that is nine buffers, at
    // offsets 0 to 496. The other channel gets the quiet 128.
    for (uint32_t t = from; t < from + 500; t += kStep) {
        rig.feed(t, slot == 0 ? kStartPeak : 128, slot == 1 ? kStartPeak : 128);
    }
    uint32_t t = from + 500;
    auto recording = [&] { return slot == 0 ? rig.c.LeftRecording() : rig.c.RightRecording(); };
    // Quiet buffers go on until the slot stops, so the last entry in sentL is the buffer during
    // which it stopped. The tests end their expected bytes one buffer short for that reason.
    while (recording()) {
        rig.feed(t, 128);
        t += kStep;
    }
    return first;
}

QByteArray lastBytes(const QByteArray& b, qsizetype n) {
    // Gives the whole array when n exceeds its size, so callers must check the size they got.
    return b.right(std::min(n, b.size()));
}

// In each row, included is the smaller of preRollMs × 8 samples and quietBuffers × 500. For
// example, 100 ms wants 800 of 1500 and gets 800, and 1000 ms after two buffers wants 8000 but
// gets 1000.
struct PreRollCase {
    int preRollMs;
    int quietBuffers;  // of 500 samples, from the capture start
    int included;      // samples before the trigger in the file
};

void PrintTo(const PreRollCase& c, std::ostream* os) {
    *os << c.preRollMs << " ms after " << c.quietBuffers << " quiet buffers";
}

class PreRoll : public ::testing::TestWithParam<PreRollCase> {};

TEST_P(PreRoll, FileStartsWithTheSamplesBeforeTheTriggerAndTextsMoveBack) {
    const PreRollCase& p = GetParam();
    RecordingRig rig;
    setUp(rig, p.preRollMs);
    for (int i = 0; i < p.quietBuffers; ++i) {
        rig.feed(static_cast<uint32_t>(i) * kStep, 128);
    }
    // The first loud buffer's index equals the count of quiet buffers fed before it.
    const auto trigger = static_cast<size_t>(p.quietBuffers);
    burst(rig, static_cast<uint32_t>(p.quietBuffers) * kStep);
    ASSERT_EQ(rig.sink.entries.size(), 1u);

    // The last `included` bytes of everything sent before the trigger. The ASSERT catches a row
    // asking for more than was sent, because lastBytes would then quietly return fewer.
    const QByteArray before = lastBytes(rig.joined(rig.sentL, 0, trigger), p.included);
    ASSERT_EQ(before.size(), p.included);
    // Pre-roll, then the trigger buffer and every buffer after it, except the final one during
    // which the recording ended.
    const QByteArray samples = before + rig.joined(rig.sentL, trigger, rig.sentL.size() - 1);
    const auto& e = rig.sink.entries[0];
    EXPECT_EQ(rig.fileBytes(e.fileName), wavHeader(samples.size()) + samples);

    // Start moved back by the pre-roll's length at 8000 samples per second: 1000 samples are 125
    // ms, and 800 are 100 ms.
    const QDateTime first = rig.dateTime.at.addMSecs(-qint64{p.included} * 1000 / 8000);
    const DateTimeText texts(QLocale::c());
    EXPECT_EQ(e.date, texts.dateText(first));
    EXPECT_EQ(e.time, texts.timeText(first));
    // The file name is built from the moved-back moment too, to the second.
    EXPECT_EQ(e.fileName, first.toString("yyyyMMdd-HHmmss") + ".wav");
}

INSTANTIATE_TEST_SUITE_P(
    Recording, PreRoll,
    ::testing::Values(PreRollCase{0, 3, 0},           // today's bytes
                      PreRollCase{100, 3, 800},       // a part of the ring's last buffer
                      PreRollCase{125, 3, 1000},      // exactly two buffers
                      PreRollCase{1000, 2, 1000},     // only what came since capture started
                      PreRollCase{1000, 0, 0},        // the first buffer triggers
                      PreRollCase{10000, 20, 10000},  // the whole capture so far
                      PreRollCase{63, 1, 500}));      // 504 wanted, 500 there

TEST(PreRoll, NothingFromBeforeThePreviousRecordingOfTheSlotEnded) {
    RecordingRig rig;
    setUp(rig, 2000);
    // Ten quiet buffers hold 5000 samples, fewer than the 16000 that 2000 ms asks for, so the
    // first recording takes all of them.
    for (uint32_t t = 0; t < 10 * kStep; t += kStep) {
        rig.feed(t, 128);
    }
    burst(rig, 10 * kStep);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    // The buffer that ended the first recording is not in it: it and one
    // more quiet buffer are all the second one may take.
    const size_t stopBuffer = rig.sentL.size() - 1;
    rig.feed(rig.clock.now + kStep, 128);
    // Moves the rig's wall clock on a minute, so the second file name, built from the moment to
    // the second, differs from the first.
    rig.dateTime.at = rig.dateTime.at.addSecs(60);
    const size_t second = burst(rig, rig.clock.now + kStep);
    ASSERT_EQ(rig.sink.entries.size(), 2u);
    const QByteArray samples = rig.joined(rig.sentL, stopBuffer, rig.sentL.size() - 1);
    // A gap of two means the stop buffer plus the one quiet buffer after it, 1000 samples in all,
    // although 2000 ms would ask for 16000.
    EXPECT_EQ(second - stopBuffer, 2u);
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[1].fileName), wavHeader(samples.size()) + samples);
}

TEST(PreRoll, EachChannelTakesItsOwnSamplesAndCaptureRestartEmptiesTheRings) {
    RecordingRig rig;
    setUp(rig, 1000);
    // These two buffers come before captureStarted, so they must not reach the right channel's
    // pre-roll.
    rig.feed(0, 128);
    rig.feed(kStep, 128);
    rig.c.captureStarted();
    rig.feed(2 * kStep, 128);
    const size_t first = burst(rig, 3 * kStep, /*slot=*/1);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].channel, 1);
    // Starts at first - 1 = 2, the only buffer fed since the restart, although 1000 ms would ask
    // for 8000 samples.
    const QByteArray samples = rig.joined(rig.sentR, first - 1, rig.sentR.size() - 1);
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[0].fileName), wavHeader(samples.size()) + samples);
    EXPECT_FALSE(rig.c.LeftRecording());
}

TEST(PreRoll, OneChannelModeTakesTheSingleChannel) {
    RecordingRig rig;
    rig.stereo = false;
    // 50 ms is 400 samples, less than one buffer, so only the tail of buffer 0 goes into the file.
    setUp(rig, 50);
    rig.feed(0, 128);
    const size_t first = burst(rig, kStep);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].channel, 2);
    const QByteArray samples =
        lastBytes(rig.sentL[0], 400) + rig.joined(rig.sentL, first, rig.sentL.size() - 1);
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[0].fileName), wavHeader(samples.size()) + samples);
}

TEST(PreRoll, ManualRecordingHasNone) {
    RecordingRig rig;
    setUp(rig, 1000);
    rig.feed(0, 128);
    rig.feed(kStep, 128);
    rig.c.setMode(Slot::Left, SlotMode::Manual);
    rig.c.toggleRecord(Slot::Left);
    rig.feed(2 * kStep, kStartPeak);
    rig.feed(3 * kStep, 128);
    rig.c.toggleRecord(Slot::Left);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    // Only buffers 2 and 3 appear. The two quiet buffers fed before toggling on are left out,
    // although 1000 ms of pre-roll is set.
    const QByteArray samples = rig.joined(rig.sentL, 2, 4);
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[0].fileName), wavHeader(samples.size()) + samples);
    // The rig's moment, not moved back. With 2000 ms of pre-roll, the same rig gives 14:03:25 in
    // the judging test.
    EXPECT_EQ(rig.sink.entries[0].time, "14:03:27");
}

struct JudgeCase {
    int cancel;
    bool kept;
};

void PrintTo(const JudgeCase& c, std::ostream* os) {
    *os << "cancel " << c.cancel << " s";
}

class PreRollJudging : public ::testing::TestWithParam<JudgeCase> {};

// 2001 ms from the trigger to the finish, 2000 ms of sound before it.
TEST_P(PreRollJudging, CancelCountsFromTheTriggerAndTheLengthIncludesThePreRoll) {
    RecordingRig rig;
    setUp(rig, 2000);
    rig.c.thresholds.LCancel = GetParam().cancel;
    std::vector<KeptRecording> kept;
    rig.c.OnKept = [&](const KeptRecording& k) { kept.push_back(k); };
    // Forty quiet buffers hold 20000 samples, more than the 16000 of 2000 ms, so the pre-roll is
    // full.
    for (uint32_t t = 0; t < 40 * kStep; t += kStep) {
        rig.feed(t, 128);
    }
    const uint32_t trigger = 40 * kStep;
    rig.feed(trigger, kStartPeak);
    rig.feed(trigger + 1000, kStartPeak);
    rig.feed(trigger + 2000, 128);
    // The last loud buffer came at trigger + 1000, so at +2000 exactly 1000 ms have passed, which
    // does not exceed the 1 s Break; at +2001 the recording stops.
    EXPECT_TRUE(rig.c.LeftRecording()) << "Break counts from the last loud buffer";
    rig.feed(trigger + 2001, 128);
    ASSERT_FALSE(rig.c.LeftRecording());
    // Counted from the trigger, 2001 ms passes a Cancel of 2 s but not one of 3 s. Counted with
    // the pre-roll, 4001 ms would pass both.
    ASSERT_EQ(rig.sink.entries.size(), GetParam().kept ? 1u : 0u);
    ASSERT_EQ(kept.size(), GetParam().kept ? 1u : 0u);
    if (!GetParam().kept) {
        return;
    }
    EXPECT_EQ(rig.sink.entries[0].length, "00:00:04") << "last shown 2000 ms after the trigger";
    EXPECT_EQ(rig.sink.entries[0].time, "14:03:25");
    // 2000 ms of pre-roll plus the 2001 ms from the trigger to the finish.
    EXPECT_EQ(kept[0].lengthMs, 4001u);
    EXPECT_EQ(kept[0].start, rig.dateTime.at.addMSecs(-2000));
    EXPECT_EQ(kept[0].channel, 0);
    EXPECT_EQ(kept[0].path, QDir(rig.dir.path()).absoluteFilePath(rig.sink.entries[0].fileName));
}

INSTANTIATE_TEST_SUITE_P(Recording, PreRollJudging,
                         ::testing::Values(JudgeCase{2, true}, JudgeCase{3, false}));

}  // namespace
