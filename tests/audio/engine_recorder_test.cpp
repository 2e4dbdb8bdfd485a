// The recorder over a simulated device: slot circulation, the OnRecord
// contract, the trigger latch, splitting, failures and their texts.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/audio/engine_rig.h"

using enginetest::countingSource;
using enginetest::patternSource;
using enginetest::pump;
using enginetest::Rig;
using Call = wave::sim::SimWaveSystem::Call;

namespace {

// Drives TRecorder through the Rig's simulated wave-in. Start prepares and queues the four slots.
// dev().deliverNext() fills the oldest queued slot and posts a notice. pump() lets the main thread
// handle that notice: the recorder passes the buffer to OnRecord or OnRecordFrames and queues the
// slot again. The Rig copies each OnRecord call into rig.got, so comparing bytes with the counting
// source's (k * 7 + 3) stream shows that nothing was lost, repeated or reordered. Parameterised
// suites cover the trigger latch across bit depths and levels, and failures injected into single
// platform calls together with the texts they leave.
TEST(EngineRecorder, StartQueuesTheFourSlotsInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.rec().Start()) << rig.audio->ErrorText().toStdString();
    EXPECT_TRUE(rig.rec().isOpen());
    EXPECT_TRUE(rig.rec().isActive());
    EXPECT_EQ(rig.rec().headIndex(), 0);
    EXPECT_EQ(rig.rec().tailIndex(), 0);
    EXPECT_TRUE(rig.dev().started());
    const auto queued = rig.dev().queuedHeaders();
    // Four slots, and nothing is delivered yet, so every slot is still with the device in the
    // order Start queued them.
    ASSERT_EQ(queued.size(), 4u);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(queued[s], rig.rec().header(s));
        // 1000 bytes per slot is the Rig's 500 frames times 2 channels times 1 byte at 8 bits.
        EXPECT_EQ(queued[s]->bufferLength, 1000u);
        EXPECT_EQ(queued[s]->data, rig.rec().header(s)->data);
    }
    // The opening format follows the settings the Rig made through Player(): stereo, 8000 Hz, 8
    // bits.
    const wave::WaveFormat& f = rig.waves.lastFormat();
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 8000u);
    EXPECT_EQ(f.bitsPerSample, 8);
    EXPECT_EQ(rig.waves.lastDeviceId(), 0);
    // One Prepare and one AddBuffer per slot; Start makes no other buffer calls.
    EXPECT_EQ(rig.waves.calls(Call::Prepare), 4);
    EXPECT_EQ(rig.waves.calls(Call::AddBuffer), 4);
}

TEST(EngineRecorder, SlotsComeBackInOrderAndAreGivenBackOnce) {
    Rig rig({{"dev", countingSource()}});
    ASSERT_TRUE(rig.rec().Start());
    // One buffer at a time, then three at once before the main thread runs.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(rig.dev().deliverNext());
        pump();
        // After each pump the head catches up with the tail, so every returned slot was handed on
        // and given back before the next one arrived.
        EXPECT_EQ(rig.rec().headIndex(), rig.rec().tailIndex());
        EXPECT_EQ(rig.dev().queued(), 4u);
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rig.dev().deliverNext());
    }
    // Three buffers delivered without a pump leave three slots waiting on the main thread and only
    // one with the device.
    EXPECT_EQ(rig.dev().queued(), 1u);
    pump();
    // A single pump handles all three posted notices and queues each slot again.
    EXPECT_EQ(rig.dev().queued(), 4u);
    EXPECT_EQ(rig.rec().headIndex(), rig.rec().tailIndex());

    ASSERT_EQ(rig.got.size(), 9u);
    uint64_t k = 0;
    for (size_t i = 0; i < rig.got.size(); ++i) {
        const auto& d = rig.got[i];
        // The device returns slots in the order they were queued, so the nine buffers cycle
        // through slots 0, 1, 2, 3, 0, ...
        EXPECT_EQ(rig.slotOf(d.lp), static_cast<int>(i % 4)) << "buffer " << i;
        EXPECT_EQ(d.sender, rig.audio.get());
        // Unsplit stereo arrives interleaved in lp, with no right buffer.
        EXPECT_EQ(d.rp, nullptr);
        ASSERT_EQ(d.size, 1000);
        // Same data, same order as the device produced it.
        for (uint8_t b : d.left) {
            // k runs on across all nine buffers, so any lost, repeated or reordered byte breaks
            // the sequence.
            ASSERT_EQ(b, static_cast<uint8_t>(k++ * 7 + 3));
        }
    }
    // The re-queue went back in slot order: the oldest slot is queued last.
    const auto queued = rig.dev().queuedHeaders();
    for (int i = 0; i < 4; ++i) {
        // (9 + i) % 4 gives 1, 2, 3, 0: slot 0 carried the ninth buffer and was therefore the last
        // to go back.
        EXPECT_EQ(queued[i], rig.rec().header((9 + i) % 4));
    }
    // Four AddBuffer calls from Start, plus one requeue for each of the nine delivered buffers.
    EXPECT_EQ(rig.waves.calls(Call::AddBuffer), 4 + 9);
}

TEST(EngineRecorder, SplitStereoEightBits) {
    Rig rig({{"dev", countingSource()}});
    rig.rec().setSplitChannels(true);
    ASSERT_TRUE(rig.rec().Start());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(rig.dev().deliverNext());
    }
    pump();
    ASSERT_EQ(rig.got.size(), 2u);
    uint64_t k = 0;
    for (const auto& d : rig.got) {
        // The 1000 interleaved bytes become 500 per channel.
        ASSERT_EQ(d.size, 500);
        // The right half goes into the right buffer that belongs to the same slot as lp.
        EXPECT_EQ(d.rp, rig.rec().rightBuffer(rig.slotOf(d.lp)));
        // k steps by two per frame: left holds the even stream bytes and right the odd ones, so
        // frame 0 gives left 3 and right 10.
        for (int i = 0; i < 500; ++i, k += 2) {
            ASSERT_EQ(d.left[i], static_cast<uint8_t>(k * 7 + 3)) << i;
            ASSERT_EQ(d.right[i], static_cast<uint8_t>((k + 1) * 7 + 3)) << i;
        }
    }
}

// With a frames handler the recorder hands two-channel 8-bit buffers on as
// captured: the frame count splitting would give, no OnRecord, and the slots
// circulate as before.
TEST(EngineRecorder, FramesHandlerGetsTheBufferUnsplit) {
    Rig rig({{"dev", countingSource()}});
    rig.rec().setSplitChannels(true);
    struct Frames {
        uint8_t* data;
        uint16_t count;
        std::vector<uint8_t> bytes;
    };
    std::vector<Frames> frames;
    // Setting this handler makes the recorder pass split 8-bit stereo buffers on whole, in place
    // of OnRecord.
    rig.audio->OnRecordFrames = [&](TAudio* sender, uint8_t* data, uint16_t count) {
        EXPECT_EQ(sender, rig.audio.get());
        // Each 8-bit stereo frame is two bytes, so the copy covers 2 * count bytes.
        frames.push_back({data, count, {data, data + 2 * count}});
    };
    ASSERT_TRUE(rig.rec().Start());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(rig.dev().deliverNext());
        pump();
    }
    // One byte is half a stereo frame, so the handler is told 0 frames.
    ASSERT_TRUE(rig.dev().deliverNext(1));  // one byte: no whole frame
    pump();
    EXPECT_TRUE(rig.got.empty()) << "OnRecord is not raised";
    ASSERT_EQ(frames.size(), 6u);
    uint64_t k = 0;
    for (int i = 0; i < 5; ++i) {
        // The handler gets the slot's own header data, not a split copy; five buffers use slots 0
        // to 3 and then 0 again.
        EXPECT_EQ(frames[i].data, rig.rec().header(i % 4)->data);
        // 1000 captured bytes at 2 bytes per frame make 500 frames.
        ASSERT_EQ(frames[i].count, 500);
        for (uint8_t b : frames[i].bytes) {
            ASSERT_EQ(b, static_cast<uint8_t>(k++ * 7 + 3));
        }
    }
    // The one-byte buffer still reaches the handler, with a frame count of 0.
    EXPECT_EQ(frames[5].count, 0);
    // Five full buffers moved the tail to 5 % 4 = 1; the sixth buffer came back in slot 1, which
    // is not queued again, so the tail stays there.
    EXPECT_EQ(rig.rec().tailIndex(), 1) << "the empty slot is not given back";
    EXPECT_EQ(rig.dev().queued(), 3u);
}

// Sixteen-bit buffers and unsplit stereo still go to OnRecord.
TEST(EngineRecorder, FramesHandlerIsOnlyForSplitEightBitBuffers) {
    for (bool sixteen : {false, true}) {
        Rig rig({{"dev", countingSource()}});
        // A level of 0x8000 lets the first 16-bit sample set the latch, so the buffer is not held
        // back.
        if (sixteen) {
            rig.rec().setBitsPerSample(TBPS::_16);
            rig.rec().setTrigLevel(0x8000);
        }
        // Split is set only in the 16-bit pass, so the loop covers 8-bit unsplit and 16-bit split;
        // neither should reach the frames handler.
        rig.rec().setSplitChannels(sixteen);
        int frameCalls = 0;
        rig.audio->OnRecordFrames = [&](TAudio*, uint8_t*, uint16_t) { ++frameCalls; };
        ASSERT_TRUE(rig.rec().Start());
        ASSERT_TRUE(rig.dev().deliverNext());
        pump();
        EXPECT_EQ(frameCalls, 0) << (sixteen ? "16 bits" : "unsplit");
        ASSERT_EQ(rig.got.size(), 1u);
        // Both passes give 1000: 16-bit split gives 500 samples of 2 bytes per channel, and 8-bit
        // unsplit gives 1000 interleaved bytes.
        EXPECT_EQ(rig.got[0].size, 1000);  // bytes: per channel when split
        EXPECT_EQ(rig.got[0].rp != nullptr, sixteen);
    }
}

// Direct delivery: each buffer reaches the handler inside the device's
// report, in slot order, and what a stop hands back is dropped.
TEST(EngineRecorder, DirectDeliveryHandsBuffersOnWithoutTheEventQueue) {
    Rig rig({{"dev", countingSource()}});
    // With direct delivery, got grows inside deliverNext itself, with no pump.
    rig.rec().setDirectDelivery(true);
    ASSERT_TRUE(rig.rec().Start());
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(rig.dev().deliverNext());
        ASSERT_EQ(rig.got.size(), static_cast<size_t>(i + 1)) << "handled before any event runs";
        EXPECT_EQ(rig.slotOf(rig.got[i].lp), i % 4);
        // The slot goes back to the device within the same report, so the device still holds all
        // four.
        EXPECT_EQ(rig.dev().queued(), 4u) << "the slot is queued again at once";
    }
    ASSERT_TRUE(rig.rec().Stop());
    pump();
    // Stop hands back the queued slots without delivering them, and pumping afterwards adds
    // nothing to the six.
    EXPECT_EQ(rig.got.size(), 6u);
    uint64_t k = 0;
    for (const auto& d : rig.got) {
        ASSERT_EQ(d.size, 1000);
        for (uint8_t b : d.left) {
            ASSERT_EQ(b, static_cast<uint8_t>(k++ * 7 + 3));
        }
    }
}

TEST(EngineRecorder, SplitStereoSixteenBits) {
    Rig rig({{"dev", countingSource()}});
    rig.rec().setBitsPerSample(TBPS::_16);
    rig.rec().setSplitChannels(true);
    // A level that any sample reaches, so the latch does not hide buffers.
    rig.rec().setTrigLevel(0x8000);
    ASSERT_TRUE(rig.rec().Start());
    ASSERT_TRUE(rig.dev().deliverNext());
    pump();
    ASSERT_EQ(rig.got.size(), 1u);
    const auto& d = rig.got[0];
    ASSERT_EQ(d.size, 1000);  // bytes per channel: 500 samples
    for (int f = 0; f < 500; ++f) {
        // A 16-bit stereo frame is 4 bytes: left is stream bytes base and base + 1, right is base
        // + 2 and base + 3. Frame 1, for example, starts at base 4.
        const uint64_t base = 4u * f;
        for (int b = 0; b < 2; ++b) {
            ASSERT_EQ(d.left[2 * f + b], static_cast<uint8_t>((base + b) * 7 + 3)) << f;
            ASSERT_EQ(d.right[2 * f + b], static_cast<uint8_t>((base + 2 + b) * 7 + 3)) << f;
        }
    }
}

TEST(EngineRecorder, MonoDeliversTheBufferAsRecorded) {
    Rig rig({{"dev", countingSource()}});
    rig.rec().setChannels(TChannels::Mono);
    // In mono there is nothing to split, so rp must stay null below.
    rig.rec().setSplitChannels(true);  // refused in mono
    ASSERT_TRUE(rig.rec().Start());
    ASSERT_TRUE(rig.dev().deliverNext());
    pump();
    ASSERT_EQ(rig.got.size(), 1u);
    // 500 frames of one byte each.
    EXPECT_EQ(rig.got[0].size, 500);
    EXPECT_EQ(rig.got[0].rp, nullptr);
    // The last byte is stream byte 499, reduced modulo 256 by the cast.
    EXPECT_EQ(rig.got[0].left[499], static_cast<uint8_t>(499 * 7 + 3));
}

// Trigger latch: buffers before the trigger are not delivered but still go
// back to the device; once set, everything is delivered.
struct TriggerCase {
    const char* name;
    TBPS bits;
    uint16_t level;
    std::vector<uint8_t> quiet;  // pattern of the first buffer
    std::vector<uint8_t> loud;   // pattern of the second
    // Whether the latch is set once the first buffer (quiet) has been handled.
    bool firstTriggers;
    // Whether the latch is set once the next two buffers (loud) have been handled.
    bool secondTriggers;
};

class EngineTrigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(EngineTrigger, LatchesOnTheFirstSampleAtOrAboveTheLevel) {
    const TriggerCase& c = GetParam();
    // The phase is shared by every copy of the generator: the first read fills from quiet, and
    // each later read fills from loud.
    auto phase = std::make_shared<int>(0);
    auto source = std::make_shared<wave::sim::GeneratorSource>([phase, c](uint8_t* dst, size_t n) {
        const auto& p = *phase == 0 ? c.quiet : c.loud;
        for (size_t i = 0; i < n; ++i) {
            dst[i] = p[i % p.size()];
        }
        *phase = 1;
        return n;
    });
    Rig rig({{"dev", source}});
    // Mono makes every byte one sample at 8 bits, and every byte pair one sample at 16 bits.
    rig.rec().setChannels(TChannels::Mono);
    rig.rec().setBitsPerSample(c.bits);
    rig.rec().setTrigLevel(c.level);
    ASSERT_TRUE(rig.rec().Start());

    ASSERT_TRUE(rig.dev().deliverNext());
    pump();
    EXPECT_EQ(rig.rec().Triggered, c.firstTriggers);
    // Until the latch is set, the buffer is not delivered at all.
    EXPECT_EQ(rig.got.size(), c.firstTriggers ? 1u : 0u);
    EXPECT_EQ(rig.dev().queued(), 4u);  // given back either way

    ASSERT_TRUE(rig.dev().deliverNext());
    // Both of these buffers use the loud pattern; when it sets the latch, both are delivered,
    // which accounts for the 2 in the expected count.
    ASSERT_TRUE(rig.dev().deliverNext());
    pump();
    EXPECT_EQ(rig.rec().Triggered, c.secondTriggers);
    // For eight_bits_level_200 this gives 0 + 2 = 2; for eight_bits_level_0 it gives 1 + 2 = 3.
    const size_t expected = (c.firstTriggers ? 1u : 0u) + (c.secondTriggers ? 2u : 0u);
    EXPECT_EQ(rig.got.size(), expected);

    // The latch survives Stop and Start.
    rig.rec().Stop();
    ASSERT_TRUE(rig.rec().Start());
    EXPECT_EQ(rig.rec().Triggered, c.secondTriggers);
}

// The case name becomes the test name. Level 200: the quiet bytes peak at 199 and the loud pattern
// reaches 200 exactly. Level 256: no 8-bit byte can reach it. Level 1000 at 16 bits: the
// little-endian pairs give 999 for quiet and 1000 for loud.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineTrigger,
    ::testing::Values(
        TriggerCase{"eight_bits_level_200", TBPS::_8, 200, {0, 199, 128}, {0, 200}, false, true},
        TriggerCase{"eight_bits_level_0", TBPS::_8, 0, {0}, {0}, true, true},
        TriggerCase{"eight_bits_above_255_never", TBPS::_8, 256, {255}, {255}, false, false},
        // 40000 reads as a negative number: the first sample examined sets it.
        TriggerCase{"eight_bits_negative_level", TBPS::_8, 40000, {0}, {0}, true, true},
        // 16 bits, level 0: all-negative samples (0xFF80 = -128) do not set it.
        TriggerCase{
            "sixteen_bits_negative_samples", TBPS::_16, 0, {0x80, 0xFF}, {0x00, 0x00}, false, true},
        TriggerCase{
            "sixteen_bits_level_1000", TBPS::_16, 1000, {0xE7, 0x03}, {0xE8, 0x03}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineRecorder, CheckTriggerOnAnEmptyBufferIsFalseUnlessLatched) {
    Rig rig;
    uint8_t byte = 255;
    // A zero-length buffer has no sample to compare, so the 255 in the byte is never read and the
    // latch stays clear.
    EXPECT_FALSE(rig.rec().CheckTrigger(&byte, 0));
    EXPECT_FALSE(rig.rec().Triggered);
    rig.rec().Triggered = true;
    // Once latched, the check returns true even with no samples.
    EXPECT_TRUE(rig.rec().CheckTrigger(&byte, 0));
}

TEST(EngineRecorder, EmptyBufferIsDeliveredButNotGivenBack) {
    Rig rig({{"dev", patternSource({50, 60})}});
    rig.rec().setSplitChannels(true);
    // The latch is preset so that a zero-length buffer still counts as deliverable.
    rig.rec().Triggered = true;
    ASSERT_TRUE(rig.rec().Start());
    // Slot 0 comes back holding zero bytes.
    ASSERT_TRUE(rig.dev().deliverNext(0));
    pump();
    ASSERT_EQ(rig.got.size(), 1u);
    EXPECT_EQ(rig.got[0].size, 0);
    EXPECT_EQ(rig.got[0].lp, rig.rec().header(0)->data);
    // An empty delivery still points at slot 0's left buffer and at its right buffer.
    EXPECT_EQ(rig.got[0].rp, rig.rec().rightBuffer(0));
    EXPECT_EQ(rig.rec().tailIndex(), 0);
    EXPECT_EQ(rig.rec().headIndex(), 0);
    // Neither index moves, and the device keeps only three slots: the empty slot is not queued
    // again.
    EXPECT_EQ(rig.dev().queued(), 3u);
}

TEST(EngineRecorder, OneByteSplitBecomesAnEmptyDelivery) {
    Rig rig({{"dev", patternSource({50, 60})}});
    rig.rec().setSplitChannels(true);
    rig.rec().Triggered = true;
    ASSERT_TRUE(rig.rec().Start());
    ASSERT_TRUE(rig.dev().deliverNext(1));
    pump();
    ASSERT_EQ(rig.got.size(), 1u);
    // One byte is less than a stereo frame, so splitting leaves 0 bytes per channel.
    EXPECT_EQ(rig.got[0].size, 0);
    EXPECT_EQ(rig.dev().queued(), 3u);
}

TEST(EngineRecorder, EmptyBufferBeforeTheTriggerIsNotDelivered) {
    Rig rig;
    ASSERT_TRUE(rig.rec().Start());
    ASSERT_TRUE(rig.dev().deliverNext(0));
    pump();
    EXPECT_TRUE(rig.got.empty());
    EXPECT_FALSE(rig.rec().Triggered);
    // Without the latch, an empty buffer is neither delivered nor queued again, and it cannot set
    // the latch.
    EXPECT_EQ(rig.dev().queued(), 3u);
}

TEST(EngineRecorder, StopOnAClosedRecorderSucceedsWithItsText) {
    Rig rig;
    EXPECT_TRUE(rig.rec().Stop());
    // Stopping a recorder that is already closed succeeds, sets its own text and never reaches the
    // device.
    EXPECT_EQ(rig.audio->ErrorText(), "录音机已经关闭");
    EXPECT_EQ(rig.waves.calls(Call::Reset), 0);
}

TEST(EngineRecorder, StopHandsBackEverySlotAndDeliversNothingMore) {
    Rig rig;
    ASSERT_TRUE(rig.rec().Start());
    // The notice is posted but not yet handled when Stop runs.
    ASSERT_TRUE(rig.dev().deliverNext());  // posted, not yet handled
    ASSERT_TRUE(rig.rec().Stop());
    EXPECT_FALSE(rig.rec().isOpen());
    EXPECT_FALSE(rig.rec().isActive());
    // Stop closes the simulated device as well.
    EXPECT_EQ(rig.waves.device(), nullptr);
    pump();
    // The notice posted before Stop finds the recorder stopped and delivers nothing.
    EXPECT_TRUE(rig.got.empty());
    for (int s = 0; s < 4; ++s) {
        // Every header ends both unprepared and out of the queue.
        EXPECT_EQ(rig.rec().header(s)->flags & (wave::WHDR_INQUEUE | wave::WHDR_PREPARED), 0u);
    }
}

TEST(EngineRecorder, StaleRequeueAfterStopAndStartDoesNotQueueTwice) {
    Rig rig;
    rig.rec().Triggered = true;  // a stale notice would show as an extra delivery
    ASSERT_TRUE(rig.rec().Start());
    ASSERT_TRUE(rig.dev().deliverNext());
    ASSERT_TRUE(rig.dev().deliverNext());
    // Restart without letting the posted notices through, as the settings
    // dialog does.
    ASSERT_TRUE(rig.rec().Stop());
    ASSERT_TRUE(rig.rec().Start());
    // AddBuffer count taken after the new Start; the stale notices from the first opening must not
    // add to it.
    const int adds = rig.waves.calls(Call::AddBuffer);
    pump();
    EXPECT_TRUE(rig.got.empty());
    EXPECT_EQ(rig.waves.calls(Call::AddBuffer), adds);
    EXPECT_TRUE(rig.rec().isOpen());
    // Each slot appears once, in order 0 to 3, just as a fresh Start queues them.
    const auto queued = rig.dev().queuedHeaders();
    ASSERT_EQ(queued.size(), 4u);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(queued[s], rig.rec().header(s));
    }
    // The new opening runs normally.
    ASSERT_TRUE(rig.dev().deliverNext());
    pump();
    ASSERT_EQ(rig.got.size(), 1u);
    // The new opening begins again at slot 0.
    EXPECT_EQ(rig.slotOf(rig.got[0].lp), 0);
    EXPECT_EQ(rig.dev().queued(), 4u);
}

TEST(EngineRecorder, HandlerThatStopsTheRecorderGetsNoRequeue) {
    Rig rig;
    int calls = 0;
    rig.audio->OnRecord = [&](TAudio*, uint8_t*, uint8_t*, uint16_t) {
        ++calls;
        // Stopping from inside the handler: the recorder must not then queue this slot again.
        rig.rec().Stop();
    };
    ASSERT_TRUE(rig.rec().Start());
    ASSERT_TRUE(rig.dev().deliverNext());
    ASSERT_TRUE(rig.dev().deliverNext());
    pump();
    // The second posted notice finds the recorder closed, so the handler runs only once.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(rig.rec().isOpen());
    // A stop made from the handler is not a failure and leaves no error text.
    EXPECT_EQ(rig.audio->ErrorText(), "");
}

// Failures injected into single platform calls, and the texts they leave.
struct FailureCase {
    const char* name;
    Call call;
    // Which call of this kind fails, counted from 1; prepare at 3 fails on the third slot.
    int nth;
    bool duringStop;  // the failure hits Stop rather than Start
    const char* text;
    // Whether the recorder, and with it the simulated device, is still open after the failure.
    bool stillOpen;
};

class EngineFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EngineFailure, ReportsItsTextAndLeavesTheDocumentedState) {
    const FailureCase& c = GetParam();
    Rig rig;
    // This system text is appended to most of the expected texts below.
    rig.waves.setErrorText(wave::MMSYSERR_ERROR, "系统说明");
    if (!c.duringStop) {
        rig.waves.failCall(c.call, wave::MMSYSERR_ERROR, c.nth);
        EXPECT_FALSE(rig.rec().Start());
    } else {
        rig.rec().Triggered = true;  // so that even empty slots would be delivered
        ASSERT_TRUE(rig.rec().Start());
        // One buffer is posted but not handled before the failing Stop.
        ASSERT_TRUE(rig.dev().deliverNext());
        rig.waves.failCall(c.call, wave::MMSYSERR_ERROR, c.nth);
        EXPECT_FALSE(rig.rec().Stop());
        // A stopping recorder delivers nothing, even when the device stays open.
        enginetest::pump();
        EXPECT_TRUE(rig.got.empty());
    }
    EXPECT_EQ(rig.audio->ErrorText(), QString::fromUtf8(c.text));
    EXPECT_EQ(rig.rec().isOpen(), c.stillOpen);
    // The simulated device stays open exactly when the recorder reports itself open.
    EXPECT_EQ(rig.waves.device() != nullptr, c.stillOpen);
    if (c.stillOpen) {
        // Nothing is retried, but a later Stop can finish the job.
        EXPECT_TRUE(rig.rec().Stop());
        EXPECT_EQ(rig.waves.device(), nullptr);
    }
    // And the recorder starts again afterwards.
    EXPECT_TRUE(rig.rec().Start()) << rig.audio->ErrorText().toStdString();
    EXPECT_TRUE(rig.rec().Stop());
}

// The failures that hit Start (open, prepare, add, start) leave everything closed. The failures
// that hit Stop (reset, unprepare, close) leave it open. The add, reset and close texts carry no
// system text.
INSTANTIATE_TEST_SUITE_P(
    Texts, EngineFailure,
    ::testing::Values(
        FailureCase{"open", Call::Open, 1, false, "不能打开录音输入设备： 系统说明", false},
        FailureCase{"prepare", Call::Prepare, 3, false, "错误准备录音首标： 系统说明", false},
        FailureCase{"first_add", Call::AddBuffer, 1, false, "错误增加下一个输入缓冲", false},
        FailureCase{"later_add", Call::AddBuffer, 3, false, "错误增加下一个输入缓冲", false},
        FailureCase{"start", Call::Start, 1, false, "启动 wave 录音出错： 系统说明", false},
        FailureCase{"reset", Call::Reset, 1, true, "出错在 waveInReset", true},
        FailureCase{"unprepare", Call::Unprepare, 2, true, "出错在 waveInUnprepareHeader 系统说明",
                    true},
        FailureCase{"close", Call::Close, 1, true, "错误关闭输入设备", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineRecorder, EmptySystemTextLeavesThePrefixAlone) {
    Rig rig;
    rig.waves.setErrorText(wave::MMSYSERR_NODRIVER, "");
    rig.waves.failCall(Call::Open, wave::MMSYSERR_NODRIVER);
    EXPECT_FALSE(rig.rec().Start());
    // With an empty system text, the prefix ends without the trailing space.
    EXPECT_EQ(rig.audio->ErrorText(), "不能打开录音输入设备：");
}

TEST(EngineRecorder, SystemTextIsCutTo255Characters) {
    Rig rig;
    rig.waves.setErrorText(wave::MMSYSERR_ERROR, std::string(300, 'x'));
    rig.waves.failCall(Call::Open, wave::MMSYSERR_ERROR);
    EXPECT_FALSE(rig.rec().Start());
    // The 300 characters of system text are cut to 255 after the prefix.
    EXPECT_EQ(rig.audio->ErrorText(),
              QStringLiteral("不能打开录音输入设备： ") + QString(255, QLatin1Char('x')));
}

TEST(EngineRecorder, StandardSystemTextsAreUsed) {
    Rig rig;
    // No setErrorText call here, so the text comes from the simulation's standard set for a bad
    // device number.
    rig.audio->setAudioDeviceID(5);  // only one device exists
    EXPECT_FALSE(rig.rec().Start());
    EXPECT_EQ(rig.audio->ErrorText(), "不能打开录音输入设备： 设备号超出范围。");
}

TEST(EngineRecorder, FailedRequeueStopsTheRecorderSilently) {
    Rig rig;
    ASSERT_TRUE(rig.rec().Start());
    rig.waves.setErrorText(wave::MMSYSERR_NOMEM, "满了");
    // The next AddBuffer call fails, which is the requeue after the first delivered buffer.
    rig.waves.failCall(Call::AddBuffer, wave::MMSYSERR_NOMEM);
    ASSERT_TRUE(rig.dev().deliverNext());
    ASSERT_TRUE(rig.dev().deliverNext());
    pump();
    EXPECT_EQ(rig.got.size(), 1u);  // the second notice finds the recorder stopped
    EXPECT_FALSE(rig.rec().isOpen());
    // The requeue failure has its own prefix and carries the system text, unlike the add failure
    // during Start.
    EXPECT_EQ(rig.audio->ErrorText(), "错误增加输入缓冲 满了");
}

TEST(EngineRecorder, LostDeviceStopsTheRecorderAndTellsTheOwner) {
    Rig rig;
    QStringList lost;
    rig.audio->OnDeviceLost = [&](const QString& text) { lost << text; };
    ASSERT_TRUE(rig.rec().Start());
    ASSERT_TRUE(rig.dev().deliverNext());
    // The device is marked lost, with this reason.
    rig.dev().fail("设备已拔出");
    EXPECT_FALSE(rig.dev().deliverNext());  // nothing is filled after the failure
    pump();
    EXPECT_EQ(rig.got.size(), 1u);
    ASSERT_EQ(lost.size(), 1);
    // The owner is told once, with the prefix followed by the device's reason; ErrorText holds the
    // same string.
    EXPECT_EQ(lost[0], "录音设备已断开： 设备已拔出");
    EXPECT_EQ(rig.audio->ErrorText(), lost[0]);
    EXPECT_FALSE(rig.rec().isOpen());
    EXPECT_EQ(rig.waves.device(), nullptr);
    // After a loss, the recorder can open and close again.
    EXPECT_TRUE(rig.rec().Start());
    EXPECT_TRUE(rig.rec().Stop());
}

TEST(EngineRecorder, LossReportedForAnEarlierOpeningIsIgnored) {
    Rig rig;
    int lost = 0;
    rig.audio->OnDeviceLost = [&](const QString&) { ++lost; };
    ASSERT_TRUE(rig.rec().Start());
    // The loss is posted for the first opening, and Stop and Start both run before the main thread
    // sees it.
    rig.dev().fail("旧的");
    ASSERT_TRUE(rig.rec().Stop());
    ASSERT_TRUE(rig.rec().Start());
    pump();
    // The report belongs to the earlier opening, so it is dropped: no OnDeviceLost call, and the
    // new opening stays open.
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(rig.rec().isOpen());
}

}  // namespace
