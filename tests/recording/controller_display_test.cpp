// What the controller shows: levels, chart points, elapsed time and lamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/recording/RecordingRig.h"

namespace {

// n samples of silence with `peak` at `at`.
std::vector<uint8_t> tailPeak(size_t n, size_t at, uint8_t peak) {
    // Silence is 128, the midpoint of unsigned 8-bit samples, so only the one sample at `at` can
    // change the level.
    std::vector<uint8_t> v(n, 128);
    v[at] = peak;
    return v;
}

// The level is (largest sample − 128) × 256. For example, 255 gives 127 × 256 = 32512 and 100
// gives −28 × 256 = −7168. Empty input gives −32768, the same as all zeros. The "deep negative
// swing" row shows that the largest sample counts, not the largest distance from the midpoint. The
// tail rows put the peak just past whole sixteen- or thirty-two-byte blocks, so the leftover bytes
// after those blocks are read too.
TEST(ChannelLevel, LargestSampleCountsOnlyAboveTheMidpoint) {
    const struct {
        const char* what;
        std::vector<uint8_t> samples;
        int32_t level;
    } cases[] = {
        {"silence", std::vector<uint8_t>(500, 128), 0},
        {"loudest", {128, 255, 0}, 32512},
        {"all below the midpoint", std::vector<uint8_t>(500, 100), -7168},
        {"all zero", std::vector<uint8_t>(10, 0), -32768},
        {"empty", {}, -32768},
        {"only the first sample is loud", {230, 128, 128, 128}, (230 - 128) * 256},
        {"only the last sample is loud", {128, 128, 128, 131}, 768},
        {"deep negative swing does not count", {0, 0, 129, 0}, 256},
        {"peak in the tail after two blocks of sixteen", tailPeak(33, 32, 140), 3072},
        {"peak inside the second block", tailPeak(33, 17, 129), 256},
        {"peak in the tail after two blocks of thirty-two", tailPeak(65, 64, 150), 5632},
        {"peak in the last sixteen before the tail", tailPeak(50, 40, 133), 1280},
    };
    for (const auto& c : cases) {
        // The row's description goes into the failure message, so a failing row names itself.
        EXPECT_EQ(ChannelController::channelLevel(c.samples.data(), c.samples.size()), c.level)
            << c.what;
    }
}

// channelLevels is given a frame count, not a byte count. It reads 2 × frames bytes, left sample
// first, and writes one level per channel.
TEST(ChannelLevel, InterleavedFramesGiveEachChannelItsOwnLevel) {
    // Lengths around the sixteen- and thirty-two-byte blocks, with the peak
    // of each channel at the start, in the middle and in the tail after the
    // last block; the levels also checked against a plain maximum.
    const auto plainLevel = [](const std::vector<uint8_t>& v) {
        // This is the reference: the same formula as the table above, taken with std::max_element.
        return v.empty() ? -32768 : (*std::max_element(v.begin(), v.end()) - 128) * 256;
    };
    // The counts are zero, one, and values on either side of 8, 16, 32 and 500, so every block
    // boundary gets whole and partial blocks.
    for (size_t frames : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 500u, 501u}) {
        for (size_t at : {size_t{0}, frames / 2, frames > 0 ? frames - 1 : 0}) {
            // Both baselines are below the midpoint, so without a peak the levels are negative:
            // 120 gives −2048. The peaks give 200 → 18432 and 131 → 768.
            std::vector<uint8_t> left(frames, 120), right(frames, 90);
            if (frames > 0) {
                left[at] = 200;
                // The right peak mirrors the left one. When left peaks in the first frame, right
                // peaks in the last. They share a frame only at the middle of an odd count, or
                // when there is a single frame.
                right[frames - 1 - at] = 131;
            }
            std::vector<uint8_t> interleaved;
            for (size_t i = 0; i < frames; ++i) {
                interleaved.push_back(left[i]);
                interleaved.push_back(right[i]);
            }
            // Both outputs start at 1. No level can be 1, because levels are multiples of 256 or
            // −32768, so a call that left an output unwritten would fail.
            int32_t l = 1, r = 1;
            ChannelController::channelLevels(interleaved.data(), frames, l, r);
            EXPECT_EQ(l, ChannelController::channelLevel(left.data(), frames))
                << frames << " frames, peak at " << at;
            EXPECT_EQ(r, ChannelController::channelLevel(right.data(), frames))
                << frames << " frames, peak at " << at;
            EXPECT_EQ(l, plainLevel(left)) << frames << " frames, peak at " << at;
            EXPECT_EQ(r, plainLevel(right)) << frames << " frames, peak at " << at;
        }
    }
    int32_t l = 1, r = 1;
    // A null pointer with zero frames must still set both outputs to the empty-input value.
    ChannelController::channelLevels(nullptr, 0, l, r);
    EXPECT_EQ(l, -32768);
    EXPECT_EQ(r, -32768);
}

// A 16-bit sample's top byte is the 8-bit sample it would have been, so
// thresholds keep their meaning at every sample size.
TEST(ChannelLevel, SixteenBitSamplesCountByTheirTopByte) {
    // Expected levels are the top byte × 256. For example, 511 is 0x01FF, so its top byte is 1 and
    // it gives 256. −7000 >> 8 is −28, which gives −7168. −1 has top byte −1, so {255, −1, 100}
    // peaks at top byte 0.
    const struct {
        const char* what;
        std::vector<int16_t> samples;
        int32_t level;
    } cases[] = {
        {"silence", std::vector<int16_t>(500, 0), 0},
        {"loudest", {0, 32767, -32768}, 32512},
        {"low bits alone do not count", {255, -1, 100}, 0},
        {"just below the next step", {511, 0}, 256},
        {"all negative", std::vector<int16_t>(10, -7000), (-7000 >> 8) * 256},
        {"all at the bottom", std::vector<int16_t>(10, -32768), -32768},
        {"empty", {}, -32768},
        {"peak last", {0, 0, 0, 25600}, 25600},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        for (int16_t v : c.samples) {
            // Low byte first, so channelLevel16 reads little-endian samples and takes the byte
            // count, twice the sample count.
            bytes.push_back(static_cast<uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        EXPECT_EQ(ChannelController::channelLevel16(bytes.data(), bytes.size()), c.level) << c.what;
        // The same as the 8-bit level of the top bytes.
        std::vector<uint8_t> top;
        for (int16_t v : c.samples) {
            // Adding 128 turns the signed top byte into its unsigned 8-bit form. For example, −28
            // becomes 100, which channelLevel maps back to −7168.
            top.push_back(static_cast<uint8_t>((v >> 8) + 128));
        }
        EXPECT_EQ(ChannelController::channelLevel(top.data(), top.size()), c.level) << c.what;
    }
}

// Hours are never wrapped: 3725 s is 1 h 2 min 5 s, and 360000 s prints as three hour digits.
TEST(ElapsedText, HoursMinutesSecondsWithAtLeastTwoHourDigits) {
    const struct {
        uint32_t seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},      {59, "00:00:59"},     {60, "00:01:00"},
                 {3725, "01:02:05"},   {3909, "01:05:09"},   {36000, "10:00:00"},
                 {359999, "99:59:59"}, {360000, "100:00:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelController::elapsedText(c.seconds), c.text) << c.seconds;
    }
}

TEST(Display, ChartPointCyclesThroughTheHundredAndOnePoints) {
    RecordingRig rig;
    // The chart point is −1 until the first buffer. Each buffer moves it on by one.
    EXPECT_EQ(rig.c.ChartPoint(), -1);
    rig.feed(0, 150, 140);
    EXPECT_EQ(rig.view.chartPoint, 0);
    EXPECT_EQ(rig.view.chartL, levelOf(150));
    EXPECT_EQ(rig.view.chartR, levelOf(140));
    EXPECT_TRUE(rig.view.rightPresent);
    for (int i = 1; i <= 100; ++i) {
        rig.feed(i * 62, 128);
        ASSERT_EQ(rig.view.chartPoint, i);
    }
    // The 102nd buffer wraps back to 0 after index 100, so 101 points are used.
    rig.feed(101 * 62, 130);  // the 102nd buffer
    EXPECT_EQ(rig.view.chartPoint, 0);
    EXPECT_EQ(rig.view.chartL, levelOf(130));
}

TEST(Display, ElapsedTimeRefreshesOnTheFirstBufferThenOncePerSecond) {
    RecordingRig rig;
    rig.feed(500, 255);
    EXPECT_EQ(rig.view.elapsedShown[0], std::vector<QString>{}) << "not recording yet at step 5";
    rig.feedRange(562, 3000, 62, 255);
    // Refreshed at 562 (the first buffer after the start), then at the first
    // buffers at or after 1562 (1616) and 2616 (2670).
    EXPECT_EQ(rig.view.elapsedShown[0], (std::vector<QString>{"00:00:00", "00:00:01", "00:00:02"}));
    // Each refresh sets the next target one second after the buffer that refreshed, not after the
    // previous target. The last refresh at 2670 therefore gives 3670, and the 54 ms of lateness
    // builds up.
    EXPECT_EQ(rig.c.slot(Slot::Left).nextDisplayTick, 3670u);
}

// With a cancel threshold of 0, a single loud buffer starts both slots.
TEST(Display, LampsBlinkWithTheClockAndHideWhenTheRecordingEnds) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = rig.c.thresholds.RCancel = 0;
    rig.feed(0, 255, 255);
    // Started in this buffer: the dark lamp, no blink step yet.
    EXPECT_EQ(rig.view.lamp[0], Lamp::Dark);
    EXPECT_EQ(rig.view.lamp[1], Lamp::Dark);
    int changes = 0;
    Lamp previous = Lamp::Dark;
    for (uint32_t t = 100; t < 3000; t += 100) {
        rig.feed(t, 255, 255);
        // The left lamp is bright while cos(t/200) is negative, and the right while sin(t/200) is.
        // That puts the right lamp a quarter cycle behind the left, with each phase about 628 ms
        // (200π).
        const bool leftBright = std::cos(t / 200.0) < 0;
        const bool rightBright = std::sin(t / 200.0) < 0;
        ASSERT_EQ(rig.view.lamp[0], leftBright ? Lamp::Bright : Lamp::Dark) << t;
        ASSERT_EQ(rig.view.lamp[1], rightBright ? Lamp::Bright : Lamp::Dark) << t;
        changes += rig.view.lamp[0] != previous;
        previous = rig.view.lamp[0];
        // At 400 ms the angle is 2 radians.
        if (t == 400) {  // cos(2) < 0 < sin(2)
            EXPECT_EQ(rig.view.lamp[0], Lamp::Bright);
            EXPECT_EQ(rig.view.lamp[1], Lamp::Dark);
        }
    }
    // Starting from Dark, the left lamp changes at 400, 1000, 1600, 2200 and 2900 ms: five
    // changes.
    EXPECT_EQ(changes, 5) << "about 628 ms per phase over 2.9 s";
    rig.c.FinishAllRecordings();
    EXPECT_EQ(rig.view.lamp[0], Lamp::Hidden);
    EXPECT_EQ(rig.view.lamp[1], Lamp::Hidden);
    // Finishing all recordings hides both lamps and shows zero elapsed time on both slots.
    EXPECT_EQ(rig.view.elapsed[0], "00:00:00");
    EXPECT_EQ(rig.view.elapsed[1], "00:00:00");
}

TEST(Display, OneChannelModeLeavesTheRightBarAloneAndItsChartAtZero) {
    RecordingRig rig;
    rig.stereo = false;
    // The right channel is fed 255, yet its bar, chart value and presence flag all stay at zero or
    // false.
    rig.feed(0, 200, 255);
    EXPECT_FALSE(rig.view.rightPresent);
    EXPECT_EQ(rig.view.levelR, 0);
    EXPECT_EQ(rig.view.chartR, 0);
    EXPECT_EQ(rig.view.levelL, levelOf(200));
}

}  // namespace
