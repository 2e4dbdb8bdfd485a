// The audio component: defaults, format setters, buffer sets, device numbers.
#include <gtest/gtest.h>

#include <ostream>

#include "audio/MixerSettings.h"
#include "tests/audio/engine_rig.h"

using enginetest::Rig;

namespace {

// Its destructor calls simulateOutOfMemory(-1), so a limit a test sets is cleared even when an
// ASSERT leaves the test early, and it does not reach later tests.
struct OutOfMemoryGuard {
    ~OutOfMemoryGuard() { TAudioSettings::simulateOutOfMemory(-1); }
};

TEST(EngineComponent, NewComponentHasTheDocumentedDefaults) {
    mixer::SimMixerSystem mixers;
    mixers.addMixer(mixer::SimMixerSpec{});
    wave::sim::SimWaveSystem waves;
    TAudio audio(waves, mixers);
    EXPECT_EQ(audio.AudioDeviceID(), -1);
    EXPECT_EQ(audio.MixerDeviceID(), 0);
    EXPECT_FALSE(audio.SeparateCtrls);
    EXPECT_EQ(audio.Version(), "4.1 (32bit)");
    EXPECT_TRUE(audio.ErrorText().isEmpty());
    EXPECT_EQ(mixers.opensTotal(), 1);  // mixer device 0 opened at creation
    // Recorder and Player are checked through their shared TAudioSettings base. Each starts
    // closed, with one buffer set already built (allocCount 1) of 8192 frames × 1 channel × 1 byte
    // = 8192 bytes.
    for (TAudioSettings* s : {static_cast<TAudioSettings*>(&audio.Recorder()),
                              static_cast<TAudioSettings*>(&audio.Player())}) {
        EXPECT_EQ(s->Channels(), TChannels::Mono);
        EXPECT_EQ(s->BitsPerSample(), TBPS::_8);
        EXPECT_EQ(s->SampleRate(), 11025);
        EXPECT_EQ(s->NoSamples(), 8192);
        EXPECT_FALSE(s->isOpen());
        EXPECT_FALSE(s->isActive());
        ASSERT_NE(s->format(), nullptr);
        EXPECT_EQ(s->bufferLength(), 8192);
        EXPECT_EQ(s->allocCount(), 1);
    }
    // The split, trigger level and Triggered defaults are checked on the recorder.
    EXPECT_FALSE(audio.Recorder().SplitChannels());
    EXPECT_EQ(audio.Recorder().TrigLevel(), 0);
    EXPECT_FALSE(audio.Recorder().Triggered);
}

// An empty wave device list leaves both objects without a format record. The first setter builds
// both, even one called on the Player. The recorder's record takes the new rate because
// SeparateCtrls defaults to false.
TEST(EngineComponent, WithoutWaveInDevicesNoBuffersUntilTheFirstSetter) {
    mixer::SimMixerSystem mixers;
    wave::sim::SimWaveSystem waves(std::vector<wave::sim::SimDevice>{});
    TAudio audio(waves, mixers);
    EXPECT_EQ(audio.Recorder().format(), nullptr);
    EXPECT_EQ(audio.Player().format(), nullptr);
    audio.Player().setSampleRate(8000);
    ASSERT_NE(audio.Recorder().format(), nullptr);
    ASSERT_NE(audio.Player().format(), nullptr);
    EXPECT_EQ(audio.Recorder().format()->samplesPerSec, 8000u);
}

// With a wave-out count of zero, the recorder still gets its format record but the player gets
// none.
TEST(EngineComponent, WithoutWaveOutDevicesOnlyTheRecorderIsBuilt) {
    mixer::SimMixerSystem mixers;
    wave::sim::SimWaveSystem waves;
    waves.setWaveOutCount(0);
    TAudio audio(waves, mixers);
    EXPECT_NE(audio.Recorder().format(), nullptr);
    EXPECT_EQ(audio.Player().format(), nullptr);
}

// Rig brings both objects to stereo, 8000 Hz, 500 frames. The 1000-byte length is 500 × 2 channels
// × 1 byte, so the working format is 8-bit.
TEST(EngineComponent, FormOrderLeavesBothObjectsAtTheWorkingFormat) {
    Rig rig;
    for (TAudioSettings* s : {static_cast<TAudioSettings*>(&rig.rec()),
                              static_cast<TAudioSettings*>(&rig.audio->Player())}) {
        EXPECT_EQ(s->Channels(), TChannels::Stereo);
        EXPECT_EQ(s->SampleRate(), 8000);
        EXPECT_EQ(s->NoSamples(), 500);
        EXPECT_EQ(s->bufferLength(), 1000);
    }
    EXPECT_EQ(rig.audio->AudioDeviceID(), 0);
}

// Which objects a setter changes and rebuilds.
enum class Prop { Channels, Bits, Rate, Frames };
enum class On { Player, Recorder };
// playerChanges and recorderChanges say whether each object should take the new value and be
// rebuilt exactly once.
struct SetterCase {
    Prop prop;
    On on;
    bool separate;
    bool playerChanges;
    bool recorderChanges;
};

class EngineSetter : public ::testing::TestWithParam<SetterCase> {};

// Each value differs from the Rig's working format (mono, 16 bits, 11025 Hz, 256 frames), so every
// first call is a real change.
void apply(TAudio& audio, Prop prop, On on) {
    TAudioSettings& target = on == On::Player ? static_cast<TAudioSettings&>(audio.Player())
                                              : static_cast<TAudioSettings&>(audio.Recorder());
    switch (prop) {
        case Prop::Channels:
            target.setChannels(TChannels::Mono);
            break;
        case Prop::Bits:
            target.setBitsPerSample(TBPS::_16);
            break;
        case Prop::Rate:
            target.setSampleRate(11025);
            break;
        // Frames always go through the recorder, whatever `on` says. The table pairs Frames only
        // with On::Recorder.
        case Prop::Frames:
            audio.Recorder().setNoSamples(256);
            break;
    }
}

// Checks for the same values apply() sets. The return after the switch is reached only for a Prop
// outside the four cases.
bool holdsNewValue(const TAudioSettings& s, Prop prop) {
    switch (prop) {
        case Prop::Channels:
            return s.Channels() == TChannels::Mono;
        case Prop::Bits:
            return s.BitsPerSample() == TBPS::_16;
        case Prop::Rate:
            return s.SampleRate() == 11025;
        case Prop::Frames:
            return s.NoSamples() == 256;
    }
    return false;
}

// The build counts are taken after SeparateCtrls is set. Each object concerned must be rebuilt
// exactly once, and a repeated call with an equal value adds no build.
TEST_P(EngineSetter, ChangesAndRebuildsExactlyTheObjectsConcerned) {
    const SetterCase c = GetParam();
    Rig rig;
    rig.audio->SeparateCtrls = c.separate;
    TPlayer& player = rig.audio->Player();
    TRecorder& rec = rig.rec();
    const int playerBuilds = player.allocCount();
    const int recorderBuilds = rec.allocCount();

    apply(*rig.audio, c.prop, c.on);
    EXPECT_EQ(holdsNewValue(player, c.prop), c.playerChanges);
    EXPECT_EQ(holdsNewValue(rec, c.prop), c.recorderChanges);
    EXPECT_EQ(player.allocCount() - playerBuilds, c.playerChanges ? 1 : 0);
    EXPECT_EQ(rec.allocCount() - recorderBuilds, c.recorderChanges ? 1 : 0);

    // The same value again rebuilds nothing.
    apply(*rig.audio, c.prop, c.on);
    EXPECT_EQ(player.allocCount() - playerBuilds, c.playerChanges ? 1 : 0);
    EXPECT_EQ(rec.allocCount() - recorderBuilds, c.recorderChanges ? 1 : 0);
}

// The table's rule: with SeparateCtrls false, a format setter on either object reaches both; with
// it true, only the object called changes. Frames reach both in either mode.
INSTANTIATE_TEST_SUITE_P(
    Rules, EngineSetter,
    ::testing::Values(SetterCase{Prop::Channels, On::Player, false, true, true},
                      SetterCase{Prop::Channels, On::Recorder, false, true, true},
                      SetterCase{Prop::Channels, On::Player, true, true, false},
                      SetterCase{Prop::Channels, On::Recorder, true, false, true},
                      SetterCase{Prop::Bits, On::Player, false, true, true},
                      SetterCase{Prop::Bits, On::Player, true, true, false},
                      SetterCase{Prop::Bits, On::Recorder, true, false, true},
                      SetterCase{Prop::Rate, On::Recorder, false, true, true},
                      SetterCase{Prop::Rate, On::Player, true, true, false},
                      SetterCase{Prop::Rate, On::Recorder, true, false, true},
                      SetterCase{Prop::Frames, On::Recorder, false, true, true},
                      SetterCase{Prop::Frames, On::Recorder, true, true, true}));

// With memory running out at the first rebuild, the object rebuilt first
// is the one left without a format record.
TEST(EngineComponent, SharedSettersRebuildThePlayerFirst) {
    OutOfMemoryGuard guard;
    Rig rig;
    // The limit is set after Rig is built, so the Rig's own setup allocations are not affected.
    TAudioSettings::simulateOutOfMemory(0);
    rig.rec().setSampleRate(11025);
    EXPECT_EQ(rig.audio->Player().format(), nullptr);
    ASSERT_NE(rig.rec().format(), nullptr);
    EXPECT_EQ(rig.rec().format()->samplesPerSec, 11025u);
}

// The opposite order to the shared setters: with the same limit, the recorder is left without a
// format record and the player keeps its record.
TEST(EngineComponent, DeviceNumberRebuildsTheRecorderFirst) {
    OutOfMemoryGuard guard;
    Rig rig;
    TAudioSettings::simulateOutOfMemory(0);
    rig.audio->setAudioDeviceID(3);
    EXPECT_EQ(rig.rec().format(), nullptr);
    EXPECT_NE(rig.audio->Player().format(), nullptr);
}

struct DeviceIdCase {
    int given;
    int stored;
};

class EngineDeviceId : public ::testing::TestWithParam<DeviceIdCase> {};

// The Rig has two named devices. Per the table, 10 and 250 are stored as -1, while 9, 1, -1 and -5
// are kept as given; 9 is kept even though only two devices exist.
TEST_P(EngineDeviceId, IsMappedAndReachesTheOpen) {
    const DeviceIdCase c = GetParam();
    Rig rig({{"a", nullptr}, {"b", nullptr}});
    const int builds = rig.rec().allocCount();
    rig.audio->setAudioDeviceID(c.given);
    EXPECT_EQ(rig.audio->AudioDeviceID(), c.stored);
    // Compared before mapping: 10 over a stored -1 still rebuilds.
    EXPECT_EQ(rig.rec().allocCount() - builds, 1);
    // Start opens the device with the stored number, which is what lastDeviceId reports. Stop
    // closes it again before the Rig is destroyed.
    rig.rec().Start();
    EXPECT_EQ(rig.waves.lastDeviceId(), c.stored);
    rig.rec().Stop();
}

INSTANTIATE_TEST_SUITE_P(Mapping, EngineDeviceId,
                         ::testing::Values(DeviceIdCase{10, -1}, DeviceIdCase{250, -1},
                                           DeviceIdCase{9, 9}, DeviceIdCase{1, 1},
                                           DeviceIdCase{-1, -1}, DeviceIdCase{-5, -5}));

// The Rig already uses device 0, so setting 0 again must not rebuild either object.
TEST(EngineComponent, SameDeviceNumberRebuildsNothing) {
    Rig rig;
    const int r = rig.rec().allocCount();
    const int p = rig.audio->Player().allocCount();
    rig.audio->setAudioDeviceID(0);
    EXPECT_EQ(rig.rec().allocCount(), r);
    EXPECT_EQ(rig.audio->Player().allocCount(), p);
}

struct SizeCase {
    TChannels channels;
    TBPS bits;
    uint16_t frames;
    // The length is 16 bits wide, which the last size case relies on.
    uint16_t length;
};

class EngineBufferSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(EngineBufferSize, FormatRecordAndLengthFollowTheSettings) {
    const SizeCase c = GetParam();
    Rig rig;
    rig.rec().setChannels(c.channels);
    rig.rec().setBitsPerSample(c.bits);
    rig.rec().setNoSamples(c.frames);
    const wave::WaveFormat* f = rig.rec().format();
    ASSERT_NE(f, nullptr);
    // Worked example for stereo, 16 bits: blockAlign = 2 × 16 / 8 = 4 bytes, and avgBytesPerSec =
    // 8000 × 4 = 32000. The rate stays at the Rig's 8000.
    const uint16_t channels = c.channels == TChannels::Stereo ? 2 : 1;
    const uint16_t bits = c.bits == TBPS::_8 ? 8 : 16;
    EXPECT_EQ(f->formatTag, 1);
    EXPECT_EQ(f->channels, channels);
    EXPECT_EQ(f->bitsPerSample, bits);
    EXPECT_EQ(f->samplesPerSec, 8000u);
    EXPECT_EQ(f->blockAlign, channels * bits / 8);
    EXPECT_EQ(f->avgBytesPerSec, 8000u * channels * bits / 8);
    EXPECT_EQ(f->cbSize, 0);
    // bufferLength is frames × blockAlign. 16383 × 4 = 65532 still fits, but 16384 × 4 = 65536
    // wraps to 0.
    EXPECT_EQ(rig.rec().bufferLength(), c.length);
    // Every slot gets a header, a data buffer and a right-channel buffer, even in mono.
    for (int s = 0; s < TAudioSettings::kSlots; ++s) {
        ASSERT_NE(rig.rec().header(s), nullptr);
        EXPECT_NE(rig.rec().header(s)->data, nullptr);
        EXPECT_NE(rig.rec().rightBuffer(s), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EngineBufferSize,
                         ::testing::Values(SizeCase{TChannels::Stereo, TBPS::_8, 500, 1000},
                                           SizeCase{TChannels::Mono, TBPS::_8, 500, 500},
                                           SizeCase{TChannels::Stereo, TBPS::_16, 500, 2000},
                                           SizeCase{TChannels::Mono, TBPS::_16, 500, 1000},
                                           SizeCase{TChannels::Stereo, TBPS::_16, 16383, 65532},
                                           // The length is 16 bits wide and wraps.
                                           SizeCase{TChannels::Stereo, TBPS::_16, 16384, 0}));

// Mono clears splitting and refuses to set it. Going back to stereo does not restore it; it has to
// be set again.
TEST(EngineComponent, MonoSwitchesSplittingOffForGood) {
    Rig rig;
    rig.rec().setSplitChannels(true);
    EXPECT_TRUE(rig.rec().SplitChannels());
    rig.rec().setChannels(TChannels::Mono);
    EXPECT_FALSE(rig.rec().SplitChannels());
    rig.rec().setSplitChannels(true);
    EXPECT_FALSE(rig.rec().SplitChannels());  // mono refuses it
    rig.rec().setChannels(TChannels::Stereo);
    EXPECT_FALSE(rig.rec().SplitChannels());
    rig.rec().setSplitChannels(true);
    EXPECT_TRUE(rig.rec().SplitChannels());
}

// setVersion is accepted, but the reported version stays fixed.
TEST(EngineComponent, VersionCannotBeChanged) {
    Rig rig;
    rig.audio->setVersion(QStringLiteral("9.9"));
    EXPECT_EQ(rig.audio->Version(), "4.1 (32bit)");
}

// A second simulated mixer is added so that mixer id 1 exists. Setting the current id 0 again must
// open nothing.
TEST(EngineComponent, MixerDeviceOpensOnlyWhenTheNumberChanges) {
    Rig rig;
    rig.mixers.addMixer(mixer::SimMixerSpec{});
    const int opens = rig.mixers.opensTotal();
    rig.audio->setMixerDeviceID(0);
    EXPECT_EQ(rig.mixers.opensTotal(), opens);
    rig.audio->setMixerDeviceID(1);
    EXPECT_EQ(rig.audio->MixerDeviceID(), 1);
    EXPECT_EQ(rig.mixers.opensTotal(), opens + 1);
}

// okAllocations is how many allocations succeed before one fails. text is the ErrorText expected
// for the allocation that fails.
struct AllocCase {
    int okAllocations;
    const char* text;
};

// Stable case names in ctest (the default would print the text's address).
void PrintTo(const AllocCase& c, std::ostream* os) {
    *os << "allocation " << c.okAllocations + 1 << " fails";
}

class EngineAllocFailure : public ::testing::TestWithParam<AllocCase> {};

TEST_P(EngineAllocFailure, LeavesItsTextAndStartFailsCleanly) {
    OutOfMemoryGuard guard;
    Rig rig;
    // Allocation order is format, then header, data and right channel for each slot, so allocation
    // 1 is the format and slot k uses allocations 2+3k to 4+3k. okAllocations 10 therefore fails
    // allocation 11, which is slot 3's header. Allocation 13 is slot 3's right channel, which
    // reports the same text as data.
    TAudioSettings::simulateOutOfMemory(GetParam().okAllocations);
    EXPECT_FALSE(rig.rec().AllocBuffers());
    EXPECT_EQ(rig.audio->ErrorText(), QString::fromUtf8(GetParam().text));

    // Start after a failed build must fail before any open reaches the wave system. It replaces
    // ErrorText with the open-failure text, which begins with the prefix checked below.
    const int opens = rig.waves.calls(wave::sim::SimWaveSystem::Call::Open);
    EXPECT_FALSE(rig.rec().Start());
    EXPECT_FALSE(rig.rec().isOpen());
    EXPECT_EQ(rig.waves.calls(wave::sim::SimWaveSystem::Call::Open), opens);
    EXPECT_TRUE(rig.audio->ErrorText().startsWith(QStringLiteral("不能打开录音输入设备： ")))
        << rig.audio->ErrorText().toStdString();

    // A later rebuild brings the recorder back.
    rig.rec().FreeBuffers();
    ASSERT_TRUE(rig.rec().AllocBuffers());
    EXPECT_TRUE(rig.rec().Start());
    EXPECT_TRUE(rig.rec().Stop());
}

// Allocation order: format, then per slot header, data, right channel.
INSTANTIATE_TEST_SUITE_P(Texts, EngineAllocFailure,
                         ::testing::Values(AllocCase{0, "没有足够内存分配 Wave 格式"},
                                           AllocCase{1, "没有足够内存分配 Wave 标题"},
                                           AllocCase{2, "没有足够内存分配 Wave 缓冲"},
                                           AllocCase{3, "没有足够内存分配 Wave 缓冲"},
                                           AllocCase{10, "没有足够内存分配 Wave 标题"},
                                           AllocCase{12, "没有足够内存分配 Wave 缓冲"}));

// Stop on a player that was never opened only sets the closed text in ErrorText.
TEST(EngineComponent, PlayerStopOnlyReportsItIsClosed) {
    Rig rig;
    rig.audio->Player().Stop();
    EXPECT_EQ(rig.audio->ErrorText(), "播放器已经关闭");
}

// sessionEnding must close an active capture and leave no wave device open. The component must
// stay able to start again afterwards.
TEST(EngineComponent, SessionEndStopsCaptureAndKeepsTheComponent) {
    Rig rig;
    ASSERT_TRUE(rig.rec().Start());
    rig.audio->sessionEnding();
    EXPECT_FALSE(rig.rec().isOpen());
    EXPECT_EQ(rig.waves.device(), nullptr);
    // Still usable: the owner's close sequence runs afterwards.
    EXPECT_TRUE(rig.rec().Start());
    EXPECT_TRUE(rig.rec().Stop());
}

// Destroying the component while recording must close the device with exactly one Close call.
TEST(EngineComponent, DestructionClosesAnOpenDevice) {
    Rig rig;
    ASSERT_TRUE(rig.rec().Start());
    const int closes = rig.waves.calls(wave::sim::SimWaveSystem::Call::Close);
    rig.audio.reset();
    EXPECT_EQ(rig.waves.calls(wave::sim::SimWaveSystem::Call::Close), closes + 1);
    EXPECT_EQ(rig.waves.device(), nullptr);
}

}  // namespace
