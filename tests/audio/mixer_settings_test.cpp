// The mixer object over the simulated mixer: line records, reading and
// setting controls, failures and change notifications.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "audio/Audio.h"
#include "audio/MixerSettings.h"
#include "audio/platform/sim/SimMixer.h"
#include "audio/platform/sim/SimWave.h"
#include "tests/audio/mixer_sim_lines.h"

using namespace mixertest;
using mixer::SimMixerSystem;
using mixer::SimWrite;

// Readable names in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The value the records use for a missing destination, source or control; the device record
// carries it in its destination, its source and all three control fields.
constexpr uint16_t kNone = 0xFFFF;

// A write matches only if it targets the control, carries one channel per expected value and
// writes those values in order, so a mono write must carry exactly one value.
bool sameWrite(const SimWrite& w, uint32_t id, std::vector<uint32_t> values) {
    return w.controlId == id && w.channels == values.size() && w.values == values;
}

// audio is declared after waves and mixers, so on teardown it is destroyed first, before the
// simulated systems it was created with.
class MixerSettingsTest : public ::testing::Test {
protected:
    // The component opens mixer 0 while it is created.
    void create() { audio = std::make_unique<TAudio>(waves, mixers); }
    // Valid only after create(); before that audio is null.
    TMixerSettings& mx() { return audio->Mixer(); }

    // One speakers destination whose only source is `source`: record (0, 1).
    unsigned addSingleSource(SimLine source) {
        // Records come out as the device, the destination at (0, 0) and the source at (0, 1),
        // since source numbers in the records start at 1.
        SimMixerSpec spec;
        spec.destinations.push_back(destination(stereoLine("Speakers"), {std::move(source)},
                                                mixer::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
        // Returns the number addMixer gives the new mixer.
        return mixers.addMixer(std::move(spec));
    }

    const TMixDetails& record(uint16_t destination, uint16_t source) {
        for (const auto& r : mx().lines()) {
            if (r.destination == destination && r.source == source) {
                return r;
            }
        }
        // A missing record fails the test but returns a static default, so the caller can still
        // read fields without holding a dangling reference.
        ADD_FAILURE() << "no record (" << destination << ", " << source << ")";
        static const TMixDetails none;
        return none;
    }

    wave::sim::SimWaveSystem waves;
    SimMixerSystem mixers;
    std::unique_ptr<TAudio> audio;
};

// twoDestinations(3, 2) gives the device record, the speakers with its 3 sources and the recording
// destination with its 2, 8 records in all; each destination takes source 0 and its sources follow
// from 1.
TEST_F(MixerSettingsTest, ListsTheDeviceThenEachDestinationWithItsSources) {
    mixers.addMixer(twoDestinations(3, 2));
    create();
    ASSERT_TRUE(mx().ready());

    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {kNone, kNone}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}};
    const std::vector<QString> names = {"Sim Card", "Speakers",  "Play 0", "Play 1",
                                        "Play 2",   "Recording", "Rec 0",  "Rec 1"};
    const auto& lines = mx().lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].destination, expected[i].first);
        EXPECT_EQ(lines[i].source, expected[i].second);
        EXPECT_EQ(lines[i].name, names[i]);
        // Lines under the speakers destination are marked as such.
        EXPECT_EQ(lines[i].onSpeakers, i >= 1 && i <= 4);
    }

    // The device record has no controls, no levels and no flags.
    const TMixDetails& device = lines.front();
    EXPECT_EQ(device.volumeControl, kNone);
    EXPECT_EQ(device.muteControl, kNone);
    EXPECT_EQ(device.peakControl, kNone);
    EXPECT_EQ(device.flags, 0);
    EXPECT_EQ(device.leftVolume, 0);
    EXPECT_EQ(device.peakChannels, 0);
    EXPECT_FALSE(device.hasControls || device.muted || device.monoVolume || device.onSpeakers);
}

// What one source line's record holds after enumeration.
struct RecordCase {
    const char* name;
    SimLine line;
    uint16_t flags;
    uint32_t volumeControl;  // kNone when the record has none
    uint32_t muteControl;
    uint16_t left, right;
    bool muted, mono, hasControls;
    uint16_t peakChannels;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RecordCase> recordCases() {
    using mixer::ControlType;
    // Controls that are listed but fail when read during enumeration, and a line whose control
    // list itself cannot be read.
    SimControl volumeFails = volume({5, 6}, 1);
    volumeFails.failRead = true;
    SimControl muteFails = muteSwitch(true, 1);
    muteFails.failRead = true;
    SimControl peakFails = control(ControlType::PeakMeter, {9, 9}, 1);
    peakFails.failRead = true;
    SimLine noList = stereoLine("a");
    noList.failControls = true;
    // Flags show 64 for a one-channel volume and 128 for a line without a usable mute, so a mono
    // volume alone gives 192 and a mute alone 0. A peak meter sets peakChannels but not
    // hasControls. A later volume replaces the earlier one (control 3 with 30 and 40), while the
    // first readable mute is kept, so an unreadable mute yields the next.
    return {
        {"StereoVolumeAndMute", line("a", 2, {volume({1000, 2000}, 1), muteSwitch(false, 2)}), 0, 1,
         2, 1000, 2000, false, false, true, 0},
        {"MonoVolumeAndMute", line("a", 1, {volume({777}, 1), muteSwitch(true, 2)}), 64, 1, 2, 777,
         0, true, true, true, 0},
        {"StereoVolumeOnly", line("a", 2, {volume({3, 4}, 1)}), 128, 1, kNone, 3, 4, false, false,
         true, 0},
        {"MonoVolumeOnly", line("a", 1, {volume({3}, 1)}), 192, 1, kNone, 3, 0, false, true, true,
         0},
        {"MuteOnly", line("a", 2, {muteSwitch(true, 1)}), 0, kNone, 1, 0, 0, true, false, true, 0},
        {"NoControls", line("a", 2, {}), 128, kNone, kNone, 0, 0, false, false, false, 0},
        {"StereoPeakMeter", line("a", 2, {control(ControlType::PeakMeter, {1, 2}, 1)}), 128, kNone,
         kNone, 0, 0, false, false, false, 2},
        {"MonoPeakMeter", line("a", 1, {control(ControlType::PeakMeter, {1}, 1)}), 128, kNone,
         kNone, 0, 0, false, false, false, 1},
        {"LaterVolumeReplacesEarlier",
         line("a", 2, {volume({1, 2}, 1), muteSwitch(false, 2), volume({30, 40}, 3)}), 0, 3, 2, 30,
         40, false, false, true, 0},
        {"FirstMuteKept", line("a", 2, {muteSwitch(true, 1), muteSwitch(false, 2)}), 0, kNone, 1, 0,
         0, true, false, true, 0},
        {"UnreadableVolumeLeftOut", line("a", 2, {volumeFails, muteSwitch(false, 2)}), 0, kNone, 2,
         0, 0, false, false, true, 0},
        {"UnreadableMutePassedOver", line("a", 2, {muteFails, muteSwitch(false, 2)}), 0, kNone, 2,
         0, 0, false, false, true, 0},
        {"UnreadablePeakLeftOut", line("a", 2, {peakFails}), 128, kNone, kNone, 0, 0, false, false,
         false, 0},
        {"OtherControlsIgnored",
         line("a", 2, {control(ControlType::Other, {1}, 1), volume({8, 9}, 2)}), 128, 2, kNone, 8,
         9, false, false, true, 0},
        {"UnreadableControlList", noList, 128, kNone, kNone, 0, 0, false, false, false, 0},
    };
}

// Runs each record case on the same fixture, so create() and record() are shared.
class MixerRecordTest : public MixerSettingsTest,
                        public ::testing::WithParamInterface<RecordCase> {};

TEST_P(MixerRecordTest, RecordsTheControlsItCanRead) {
    const RecordCase& c = GetParam();
    addSingleSource(c.line);
    create();
    ASSERT_TRUE(mx().ready());
    // Device, destination and the single source.
    ASSERT_EQ(mx().lines().size(), 3u);
    const TMixDetails& r = record(0, 1);
    EXPECT_EQ(r.name, "a");
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.volumeControl, c.volumeControl);
    EXPECT_EQ(r.muteControl, c.muteControl);
    EXPECT_EQ(r.leftVolume, c.left);
    EXPECT_EQ(r.rightVolume, c.right);
    EXPECT_EQ(r.muted, c.muted);
    EXPECT_EQ(r.monoVolume, c.mono);
    EXPECT_EQ(r.hasControls, c.hasControls);
    EXPECT_EQ(r.peakChannels, c.peakChannels);
    // A peak control is recorded exactly when peak channels were counted.
    EXPECT_EQ(r.peakControl != kNone, c.peakChannels != 0);
    // The only destination is the speakers, so its source is marked as on them.
    EXPECT_TRUE(r.onSpeakers);
}

INSTANTIATE_TEST_SUITE_P(Lines, MixerRecordTest, ::testing::ValuesIn(recordCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerSettingsTest, StereoLineSetsBothVolumesAndTheMuteSwitch) {
    mixers.addMixer(twoDestinations(2, 0));
    create();
    const TMixDetails r = record(0, 2);
    // SetControl writes the volume first and the mute second; muting writes 1.
    ASSERT_TRUE(mx().SetControl(0, 2, 100, 200, true));
    ASSERT_EQ(mixers.writes(0).size(), 2u);
    EXPECT_TRUE(sameWrite(mixers.writes(0)[0], r.volumeControl, {100, 200}));
    EXPECT_TRUE(sameWrite(mixers.writes(0)[1], r.muteControl, {1}));

    uint16_t left = 0, right = 0;
    bool mute = false;
    uint8_t flags = 99;
    ASSERT_TRUE(mx().GetControl(0, 2, left, right, mute, flags));
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 200);
    EXPECT_TRUE(mute);
    // A stereo line with a mute control sets no flags.
    EXPECT_EQ(flags, 0);

    // The ends of the range pass through unchanged, and unmuting writes 0.
    ASSERT_TRUE(mx().SetControl(0, 2, 65535, 0, false));
    EXPECT_EQ(mixers.values(0, r.volumeControl), (std::vector<uint32_t>{65535, 0}));
    EXPECT_EQ(mixers.values(0, r.muteControl), (std::vector<uint32_t>{0}));
}

TEST_F(MixerSettingsTest, SingleChannelVolumeWritesLeftOnlyAndReadsRightAsLeft) {
    addSingleSource(line("Mic", 1, {volume({500}), muteSwitch(false)}));
    create();
    const TMixDetails r = record(0, 1);
    ASSERT_TRUE(r.monoVolume);
    // The right volume 2000 is dropped: only the left value reaches the one-channel control, then
    // the mute is written.
    ASSERT_TRUE(mx().SetControl(0, 1, 1000, 2000, false));
    ASSERT_EQ(mixers.writes(0).size(), 2u);
    EXPECT_TRUE(sameWrite(mixers.writes(0)[0], r.volumeControl, {1000}));

    uint16_t left = 0, right = 0;
    bool mute = true;
    uint8_t flags = 0;
    ASSERT_TRUE(mx().GetControl(0, 1, left, right, mute, flags));
    EXPECT_EQ(left, 1000);
    // A one-channel read reports the left value on both sides.
    EXPECT_EQ(right, 1000);
    EXPECT_FALSE(mute);
    EXPECT_EQ(flags, 64);
}

TEST_F(MixerSettingsTest, LineWithoutMuteSetsVolumeButCannotBeReadBack) {
    addSingleSource(line("Line", 2, {volume({1, 2})}));
    create();
    audio->setError("before");
    // With no mute control the volume is still written and SetControl succeeds without touching
    // the error text.
    ASSERT_TRUE(mx().SetControl(0, 1, 300, 400, true));
    ASSERT_EQ(mixers.writes(0).size(), 1u);
    EXPECT_TRUE(sameWrite(mixers.writes(0)[0], record(0, 1).volumeControl, {300, 400}));
    EXPECT_EQ(audio->ErrorText(), "before");

    uint16_t left = 0, right = 0;
    bool mute = false;
    uint8_t flags = 0;
    // The missing mute makes the read fail with the fixed mute text, and flags 128 marks the line
    // as having no usable mute.
    EXPECT_FALSE(mx().GetControl(0, 1, left, right, mute, flags));
    EXPECT_EQ(audio->ErrorText(), "Mute GetControlError in Mixer");
    EXPECT_EQ(flags, 128);
    // The volumes were read before the mute read failed.
    EXPECT_EQ(left, 300);
    EXPECT_EQ(right, 400);
}

TEST_F(MixerSettingsTest, LineWithoutVolumeSetsOnlyMuteAndFailsToRead) {
    addSingleSource(line("Switch", 2, {muteSwitch(false)}));
    create();
    // Only the mute write happens, and the call still succeeds.
    ASSERT_TRUE(mx().SetControl(0, 1, 300, 400, true));
    ASSERT_EQ(mixers.writes(0).size(), 1u);
    EXPECT_TRUE(sameWrite(mixers.writes(0)[0], record(0, 1).muteControl, {1}));

    uint16_t left = 7, right = 7;
    bool mute = false;
    uint8_t flags = 99;
    // The volume read comes first and fails, so left and right keep their earlier values.
    EXPECT_FALSE(mx().GetControl(0, 1, left, right, mute, flags));
    EXPECT_EQ(audio->ErrorText(), "Volume GetControlError in Mixer");
    EXPECT_EQ(flags, 0);  // written before the failing read
    EXPECT_EQ(left, 7);
}

// A control that fails after the enumeration read it.
struct FailureCase {
    const char* name;
    bool volume;  // the volume control fails, else the mute control
    bool write;   // a write fails, else a read
    const char* text;
    size_t writesDone;  // writes that reached the device before the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class MixerFailureTest : public MixerSettingsTest,
                         public ::testing::WithParamInterface<FailureCase> {};

// The fault is set after create(), so enumeration still recorded both controls and only the later
// call fails.
TEST_P(MixerFailureTest, StoresTheFixedTextAndReturnsFalse) {
    const FailureCase& c = GetParam();
    mixers.addMixer(twoDestinations(1, 0));
    create();
    const TMixDetails r = record(0, 1);
    mixer::SimControl* ctl = mixers.control(0, c.volume ? r.volumeControl : r.muteControl);
    ASSERT_NE(ctl, nullptr);
    (c.write ? ctl->failWrite : ctl->failRead) = true;
    audio->setError("before");

    uint16_t left = 0, right = 0;
    bool mute = false;
    uint8_t flags = 0;
    const bool ok = c.write ? mx().SetControl(0, 1, 10, 20, true)
                            : mx().GetControl(0, 1, left, right, mute, flags);
    EXPECT_FALSE(ok);
    EXPECT_EQ(audio->ErrorText(), c.text);
    // The volume is written before the mute, so a failing mute write leaves one write on the
    // device, while a failing volume write leaves none and never reaches the mute.
    EXPECT_EQ(mixers.writes(0).size(), c.writesDone);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MixerFailureTest,
    ::testing::Values(FailureCase{"VolumeWrite", true, true, "Volume SetControlError in Mixer", 0},
                      FailureCase{"MuteWrite", false, true, "Mute SetControlError in Mixer", 1},
                      FailureCase{"VolumeRead", true, false, "Volume GetControlError in Mixer", 0},
                      FailureCase{"MuteRead", false, false, "Mute GetControlError in Mixer", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerSettingsTest, UnknownLineFailsWithoutText) {
    mixers.addMixer(twoDestinations(3, 2));
    create();
    audio->setError("before");
    uint16_t left = 0, right = 0;
    bool mute = false;
    uint8_t flags = 42;
    // (0, 4) and (1, 3) are one past the last source of each destination, (2, 0) names no
    // destination, and (kNone, 0) pairs the device with a source; each call fails, writes nothing,
    // sets no text and leaves flags alone.
    for (auto [d, s] : {std::pair<uint16_t, uint16_t>{0, 4}, {1, 3}, {2, 0}, {kNone, 0}}) {
        SCOPED_TRACE(testing::Message() << d << "," << s);
        EXPECT_FALSE(mx().SetControl(d, s, 1, 1, true));
        EXPECT_FALSE(mx().GetControl(d, s, left, right, mute, flags));
    }
    EXPECT_EQ(audio->ErrorText(), "before");
    EXPECT_EQ(flags, 42);
    EXPECT_TRUE(mixers.writes(0).empty());
}

TEST_F(MixerSettingsTest, DeviceRecordHasNoControls) {
    mixers.addMixer(twoDestinations(1, 1));
    create();
    // The device record has no controls to write, so SetControl succeeds without a write.
    EXPECT_TRUE(mx().SetControl(kNone, kNone, 5, 5, true));
    EXPECT_TRUE(mixers.writes(0).empty());

    uint16_t left = 0, right = 0;
    bool mute = false;
    uint8_t flags = 99;
    // Reading it fails on the absent volume, after flags are written as 0.
    EXPECT_FALSE(mx().GetControl(kNone, kNone, left, right, mute, flags));
    EXPECT_EQ(audio->ErrorText(), "Volume GetControlError in Mixer");
    EXPECT_EQ(flags, 0);
}

// Mixers the object cannot become ready on.
struct NotReadyCase {
    const char* name;
    bool addMixer;
    mixer::MMResult openError;
    bool noDestinations;
    bool firstDestinationFails;
    size_t records;  // records left in the list
};

void PrintTo(const NotReadyCase& c, std::ostream* os) {
    *os << c.name;
}

class MixerNotReadyTest : public MixerSettingsTest,
                          public ::testing::WithParamInterface<NotReadyCase> {};

TEST_P(MixerNotReadyTest, EveryCallFails) {
    const NotReadyCase& c = GetParam();
    // Without addMixer there is no mixer 0 for create() to open.
    if (c.addMixer) {
        SimMixerSpec spec = twoDestinations(1, 1);
        spec.openError = c.openError;
        if (c.noDestinations) {
            spec.destinations.clear();
        }
        if (c.firstDestinationFails) {
            // Only meaningful when destinations were kept; no case sets both flags.
            spec.destinations[0].line.failInfo = true;
        }
        mixers.addMixer(std::move(spec));
    }
    create();
    audio->setError("before");
    EXPECT_FALSE(mx().ready());
    EXPECT_EQ(mx().lines().size(), c.records);
    // Opening again fails the same way and leaves the object not ready.
    EXPECT_FALSE(mx().OpenMixer(0));
    EXPECT_FALSE(mx().ready());

    uint16_t left = 0, right = 0;
    bool mute = false;
    uint8_t flags = 0;
    EXPECT_FALSE(mx().SetControl(kNone, kNone, 1, 1, false));
    EXPECT_FALSE(mx().GetControl(kNone, kNone, left, right, mute, flags));
    // None of these failures touches the error text.
    EXPECT_EQ(audio->ErrorText(), "before");
}

// A failed open leaves no records; a mixer that opens but lists no readable destination leaves
// only the device record.
INSTANTIATE_TEST_SUITE_P(
    Mixers, MixerNotReadyTest,
    ::testing::Values(NotReadyCase{"NoMixer", false, 0, false, false, 0},
                      NotReadyCase{"OpenFails", true, mixer::MMSYSERR_ALLOCATED, false, false, 0},
                      NotReadyCase{"NoDestinations", true, 0, true, false, 1},
                      NotReadyCase{"DestinationUnreadable", true, 0, false, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixerSettingsTest, UnreadableSourceStopsTheListWhereItFailed) {
    SimMixerSpec spec = twoDestinations(3, 2);
    // sources[1] is the second play source, so the list stops after the destination and its first
    // source.
    spec.destinations[0].sources[1].failInfo = true;
    mixers.addMixer(std::move(spec));
    create();
    EXPECT_FALSE(mx().ready());
    ASSERT_EQ(mx().lines().size(), 3u);  // device, (0, 0), (0, 1)
    EXPECT_EQ(mx().lines()[2].name, "Play 0");
}

TEST_F(MixerSettingsTest, FailedReopenKeepsReadyWithTheRecordsItAppended) {
    mixers.addMixer(twoDestinations(3, 2));
    SimMixerSpec second = twoDestinations(1, 1);
    second.productName = "Second";
    // The second mixer opens, but its recording destination is unreadable.
    second.destinations[1].line.failInfo = true;
    mixers.addMixer(std::move(second));
    create();
    ASSERT_TRUE(mx().ready());

    // The reopen reports failure yet stays ready, keeping the second mixer's device record and its
    // speakers with one source.
    EXPECT_FALSE(mx().OpenMixer(1));
    EXPECT_TRUE(mx().ready());
    EXPECT_EQ(mixers.openCount(0), 0);  // the first device was closed
    ASSERT_EQ(mx().lines().size(), 3u);
    EXPECT_EQ(mx().lines()[0].name, "Second");

    // Calls now reach the second device's records.
    const TMixDetails r = record(0, 1);
    EXPECT_TRUE(mx().SetControl(0, 1, 11, 12, false));
    EXPECT_EQ(mixers.values(1, r.volumeControl), (std::vector<uint32_t>{11, 12}));
    // Destination 1 never made it into the list, so its line is unknown.
    EXPECT_FALSE(mx().SetControl(1, 0, 11, 12, false));

    // A reopen that cannot open at all leaves no records behind.
    mixers.addMixer([] {
        SimMixerSpec s = twoDestinations(1, 1);
        s.openError = mixer::MMSYSERR_ALLOCATED;
        return s;
    }());
    // When the open itself fails, the second mixer is closed, the list is emptied and ready is
    // still true.
    EXPECT_FALSE(mx().OpenMixer(2));
    EXPECT_TRUE(mx().ready());
    EXPECT_TRUE(mx().lines().empty());
    EXPECT_EQ(mixers.openCount(1), 0);
}

TEST_F(MixerSettingsTest, MixerDeviceIdReopensOnlyForANewNumber) {
    mixers.addMixer(twoDestinations(1, 0));
    mixers.addMixer(twoDestinations(2, 0));
    create();
    ASSERT_EQ(mixers.opensTotal(), 1);
    // The same number as the open mixer causes no reopen.
    audio->setMixerDeviceID(0);
    EXPECT_EQ(mixers.opensTotal(), 1);
    audio->setMixerDeviceID(1);
    EXPECT_EQ(mixers.opensTotal(), 2);
    // Mixer 1 gives the device record, the speakers with 2 sources and the recording destination
    // with none: 5 records.
    EXPECT_EQ(mx().lines().size(), 5u);
    EXPECT_EQ(mixers.openCount(0), 0);
    EXPECT_EQ(mixers.openCount(1), 1);
}

TEST_F(MixerSettingsTest, ClosesItsDeviceWithTheComponent) {
    mixers.addMixer(twoDestinations(1, 0));
    create();
    ASSERT_EQ(mixers.openCount(0), 1);
    audio.reset();
    EXPECT_EQ(mixers.openCount(0), 0);
}

struct Change {
    TMixerSettings* sender;
    uint16_t destination, source;
    // The defaulted comparison lets whole vectors of changes be compared at once.
    bool operator==(const Change&) const = default;
};

class MixerNotifyTest : public MixerSettingsTest {
protected:
    void SetUp() override {
        SimMixerSpec spec = twoDestinations(3, 2);
        // An identifier with the top bit set matches no record.
        spec.destinations[1].sources[0].controls[1].id = 0x80000005u;
        mixers.addMixer(std::move(spec));
        create();
        ASSERT_TRUE(mx().ready());
        // Every notification is kept in order with its sender and its two numbers.
        audio->OnMixerChange = [this](TMixerSettings* sender, uint16_t d, uint16_t s) {
            changes.push_back({sender, d, s});
        };
    }

    // Notifications carry the handle cut to 16 bits, so the expectations compare the same
    // truncation.
    uint16_t handle16() const { return static_cast<uint16_t>(mixers.handleOf(0)); }

    std::vector<Change> changes;
};

TEST_F(MixerNotifyTest, ReportsTheHandleAndControlThenTheLine) {
    const TMixDetails vol = record(0, 2);
    const TMixDetails mute = record(1, 2);
    struct Case {
        uint32_t control;
        std::vector<Change> expected;
    };
    // Each change first reports the handle and the control id cut to 16 bits, then, when a record
    // owns the control, that record's destination and source. Control 999 belongs to no record,
    // and 0x80000005 is reported as 5 with no line.
    const Case cases[] = {
        {vol.volumeControl,
         {{&mx(), handle16(), static_cast<uint16_t>(vol.volumeControl)}, {&mx(), 0, 2}}},
        {mute.muteControl,
         {{&mx(), handle16(), static_cast<uint16_t>(mute.muteControl)}, {&mx(), 1, 2}}},
        {999, {{&mx(), handle16(), 999}}},
        {0x80000005u, {{&mx(), handle16(), 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Cleared so each case sees only its own notifications.
        changes.clear();
        mixers.fireChange(0, c.control);
        EXPECT_EQ(changes, c.expected);
    }
}

TEST_F(MixerSettingsTest, NotificationsWaitForReady) {
    // The open succeeds, so the device stays open while the object is not ready.
    SimMixerSpec spec;  // opens, but has no destinations to list
    mixers.addMixer(std::move(spec));
    create();
    ASSERT_FALSE(mx().ready());
    ASSERT_EQ(mixers.openCount(0), 1);
    int calls = 0;
    audio->OnMixerChange = [&calls](TMixerSettings*, uint16_t, uint16_t) { ++calls; };
    mixers.fireChange(0, 1);
    // The change reaches an open device but is dropped because the object never became ready.
    EXPECT_EQ(calls, 0);
}

TEST_F(MixerNotifyTest, HandlerMayReopenTheMixer) {
    const uint32_t id = record(0, 1).volumeControl;
    audio->OnMixerChange = [this](TMixerSettings* sender, uint16_t d, uint16_t s) {
        changes.push_back({sender, d, s});
        // Reopening only on the first call keeps the handler from reopening again on the second
        // notification.
        if (changes.size() == 1) {
            audio->Mixer().OpenMixer(0);  // closes the device that is reporting
        }
    };
    mixers.fireChange(0, id);
    // Both notifications still arrive: the line report for (0, 1) follows the reopen.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], (Change{&mx(), 0, 1}));
    EXPECT_EQ(mixers.openCount(0), 1);
    // The reopen closed and reopened mixer 0, leaving it open once after two opens in all.
    EXPECT_EQ(mixers.opensTotal(), 2);
}

}  // namespace
