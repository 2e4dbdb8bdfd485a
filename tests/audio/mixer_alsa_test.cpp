// The mixer object over ALSA's mixer of a private PulseAudio server: the
// sink's volume and mute as pactl reports them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cmath>
#include <memory>

#include "audio/Audio.h"
#include "audio/MixerSettings.h"
#include "audio/platform/alsa/AlsaMixer.h"
#include "audio/platform/sim/SimWave.h"
#include "tests/support/PulseServer.h"

namespace {

// Pulse's volume range behind ALSA's controls: 0 .. 65536 (100 %).
constexpr double kPulseNorm = 65536.0;

// Scales a 16-bit volume (0..65535) to Pulse's raw range, where 65536 is 100 %. For example, 65535
// gives 65536, 32768 gives round(32768.50001) = 32769, and 16384 gives 16384.
long rawFor(uint16_t volume) {
    return std::lround(volume * kPulseNorm / 65535.0);
}
// The inverse of rawFor; 16384 gives round(16383.75) = 16384, and 20000 gives round(19999.69) =
// 20000.
uint16_t volumeFor(long raw) {
    return static_cast<uint16_t>(std::lround(raw * 65535.0 / kPulseNorm));
}

// Waits in the event loop until `done` holds; the limit only keeps a broken
// build from hanging.
template <typename Pred>
bool runUntil(Pred done) {
    QElapsedTimer t;
    t.start();
    // WaitForMoreEvents blocks up to 100 ms per pass, so the loop waits on events instead of
    // spinning.
    while (!done() && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    // Checked once more, so success on the last pass still counts.
    return done();
}

class AlsaMixerTest : public ::testing::Test {
protected:
    // One server for the whole suite. Its volume and mute carry over between tests, so tests that
    // need a known start set it themselves.
    static void SetUpTestSuite() { server = new mgtest::PulseServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        // Reach the server through "default", whatever cards the machine has.
        pulseId = alsa.deviceName(0) == "default" ? 0 : alsa.mixerCount();
        ASSERT_EQ(alsa.deviceName(pulseId), "default");
    }

    // The component on the server's mixer.
    void createAudio() {
        audio = std::make_unique<TAudio>(waves, alsa);
        // The id is passed only when it is not 0.
        if (pulseId != 0) {
            audio->setMixerDeviceID(static_cast<int>(pulseId));
        }
        ASSERT_TRUE(audio->Mixer().ready());
    }

    // Raw channel volumes and mute of a sink or source, as pactl reports them.
    struct Reported {
        // -1 stays when pactl reports no value for a channel, so a missing channel fails the
        // comparisons instead of reading as silence.
        long left = -1, right = -1;
        bool muted = false;
    };
    static Reported reported(const QString& kind, const QString& name) {
        Reported r;
        QString volume, mute;
        EXPECT_TRUE(server->pactl({"get-" + kind + "-volume", name}, &volume));
        EXPECT_TRUE(server->pactl({"get-" + kind + "-mute", name}, &mute));
        // Takes the number that follows each "front-left:" or "front-right:" label in pactl's
        // volume output.
        const QRegularExpression re(QStringLiteral("front-(left|right): (\\d+) "));
        for (auto it = re.globalMatch(volume); it.hasNext();) {
            const auto m = it.next();
            (m.captured(1) == "left" ? r.left : r.right) = m.captured(2).toLong();
        }
        r.muted = mute == QStringLiteral("Mute: yes");
        // Any mute text other than the two known forms fails here.
        EXPECT_TRUE(r.muted || mute == QStringLiteral("Mute: no")) << mute.toStdString();
        return r;
    }

    static inline mgtest::PulseServer* server = nullptr;
    mixer::AlsaMixerSystem alsa;
    unsigned pulseId = 0;
    wave::sim::SimWaveSystem waves;
    std::unique_ptr<TAudio> audio;
};

TEST_F(AlsaMixerTest, ServerMixerHasMasterAndCapture) {
    mixer::MixerCaps caps;
    ASSERT_EQ(alsa.mixerCaps(pulseId, caps), mixer::MMSYSERR_NOERROR);
    // The server's mixer has two destinations: playback and capture.
    EXPECT_EQ(caps.destinations, 2u);
    EXPECT_EQ(caps.productName, "PulseAudio");

    std::unique_ptr<mixer::MixerDevice> device;
    ASSERT_EQ(alsa.mixerOpen(device, pulseId, {}), mixer::MMSYSERR_NOERROR);
    struct Expected {
        const char* name;
        uint32_t type;
    };
    // Destination 0 is Master on the speakers and destination 1 is Capture on wave-in, each
    // stereo, with no sources and with a volume then a mute control.
    const Expected expected[] = {{"Master", mixer::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},
                                 {"Capture", mixer::MIXERLINE_COMPONENTTYPE_DST_WAVEIN}};
    for (uint32_t d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        mixer::MixerLine line;
        ASSERT_EQ(device->lineInfoByDestination(d, line), mixer::MMSYSERR_NOERROR);
        EXPECT_EQ(line.name, expected[d].name);
        EXPECT_EQ(line.componentType, expected[d].type);
        EXPECT_EQ(line.channels, 2u);
        EXPECT_EQ(line.connections, 0u);
        std::vector<mixer::MixerControl> controls;
        ASSERT_EQ(device->lineControls(line.lineId, controls), mixer::MMSYSERR_NOERROR);
        ASSERT_EQ(controls.size(), 2u);
        EXPECT_EQ(controls[0].type, mixer::ControlType::Volume);
        EXPECT_EQ(controls[1].type, mixer::ControlType::Mute);
    }
    mixer::MixerLine none;
    // Index 2 is past the last destination, and destination 0 has no source 0.
    EXPECT_NE(device->lineInfoByDestination(2, none), mixer::MMSYSERR_NOERROR);
    EXPECT_NE(device->lineInfoBySource(0, 0, none), mixer::MMSYSERR_NOERROR);
}

TEST_F(AlsaMixerTest, ComponentListsTheServerLines) {
    createAudio();
    const auto& lines = audio->Mixer().lines();
    // Entry 0 stands for the mixer itself, marked by destination 0xFFFF; after it comes one entry
    // per destination, in order.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].name, "PulseAudio");
    EXPECT_EQ(lines[0].destination, 0xFFFF);
    EXPECT_EQ(lines[1].name, "Master");
    EXPECT_EQ(lines[1].destination, 0);
    EXPECT_EQ(lines[1].source, 0);
    EXPECT_TRUE(lines[1].onSpeakers);
    EXPECT_EQ(lines[1].flags, 0);  // stereo volume and a mute switch
    EXPECT_EQ(lines[2].name, "Capture");
    EXPECT_EQ(lines[2].destination, 1);
    EXPECT_FALSE(lines[2].onSpeakers);
    EXPECT_EQ(lines[2].flags, 0);
}

TEST_F(AlsaMixerTest, SetControlMovesTheSinkAndGetControlReadsItBack) {
    createAudio();
    struct Case {
        uint16_t left, right;
        bool mute;
    };
    // Covers both ends of the range, unequal channels, and a mute that flips on each case so that
    // every call changes it. Round trip: rawFor(32768) = 32769 and volumeFor(32769) = 32768.
    const Case cases[] = {{32768, 16384, true}, {65535, 0, false}, {1, 65534, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.right << " mute " << c.mute);
        ASSERT_TRUE(audio->Mixer().SetControl(0, 0, c.left, c.right, c.mute));
        const Reported r = reported("sink", server->sinkName());
        EXPECT_EQ(r.left, rawFor(c.left));
        EXPECT_EQ(r.right, rawFor(c.right));
        EXPECT_EQ(r.muted, c.mute);

        // Preset to values that differ from the expected ones, so that outputs GetControl leaves
        // untouched fail the checks.
        uint16_t left = 1, right = 1;
        bool mute = !c.mute;
        uint8_t flags = 99;
        ASSERT_TRUE(audio->Mixer().GetControl(0, 0, left, right, mute, flags));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(mute, c.mute);
        EXPECT_EQ(flags, 0);
    }
}

TEST_F(AlsaMixerTest, CaptureLineDrivesTheDefaultSource) {
    createAudio();
    // Destination 1, Capture, drives the server's default source, with unequal channels.
    ASSERT_TRUE(audio->Mixer().SetControl(1, 0, 20000, 40000, true));
    Reported r = reported("source", "@DEFAULT_SOURCE@");
    EXPECT_EQ(r.left, rawFor(20000));
    EXPECT_EQ(r.right, rawFor(40000));
    EXPECT_TRUE(r.muted);
    ASSERT_TRUE(audio->Mixer().SetControl(1, 0, 65535, 65535, false));
    r = reported("source", "@DEFAULT_SOURCE@");
    EXPECT_EQ(r.left, rawFor(65535));
    EXPECT_FALSE(r.muted);
}

TEST_F(AlsaMixerTest, ChangesByAnotherProgramRaiseOnMixerChange) {
    // Full volume and unmuted before the component exists, so the later setting to 16384 is a real
    // change even if an earlier test left the sink there.
    ASSERT_TRUE(server->pactl({"set-sink-volume", server->sinkName(), "65536"}));
    ASSERT_TRUE(server->pactl({"set-sink-mute", server->sinkName(), "0"}));
    createAudio();
    std::vector<std::pair<uint16_t, uint16_t>> changes;
    // Records each change as a destination and source pair; the sender must be the component's own
    // mixer settings.
    audio->OnMixerChange = [&](TMixerSettings* sender, uint16_t d, uint16_t s) {
        EXPECT_EQ(sender, &audio->Mixer());
        changes.emplace_back(d, s);
    };
    // Waits for a change on destination 0, source 0, which is Master.
    const auto masterChanged = [&] {
        return std::find(changes.begin(), changes.end(),
                         std::make_pair<uint16_t, uint16_t>(0, 0)) != changes.end();
    };

    ASSERT_TRUE(server->pactl({"set-sink-volume", server->sinkName(), "16384"}));
    ASSERT_TRUE(runUntil(masterChanged));
    // Every change comes as a pair: handle and control first, then the line.
    EXPECT_EQ(changes.size() % 2, 0u);
    uint16_t left = 0, right = 0;
    bool mute = true;
    uint8_t flags = 0;
    ASSERT_TRUE(audio->Mixer().GetControl(0, 0, left, right, mute, flags));
    // Raw 16384 reads back as volumeFor(16384) = 16384 on both channels.
    EXPECT_EQ(left, volumeFor(16384));
    EXPECT_EQ(right, volumeFor(16384));
    EXPECT_FALSE(mute);

    changes.clear();
    ASSERT_TRUE(server->pactl({"set-sink-mute", server->sinkName(), "1"}));
    ASSERT_TRUE(runUntil(masterChanged));
    ASSERT_TRUE(audio->Mixer().GetControl(0, 0, left, right, mute, flags));
    EXPECT_TRUE(mute);
    // The mute change leaves the volume as it was.
    EXPECT_EQ(left, volumeFor(16384));
}

TEST_F(AlsaMixerTest, HandlerMayReopenTheMixer) {
    ASSERT_TRUE(server->pactl({"set-sink-volume", server->sinkName(), "65536"}));
    createAudio();
    int calls = 0;
    bool reopened = false;
    // On its first call the handler reopens the mixer from inside the notification that the old
    // device is delivering.
    audio->OnMixerChange = [&](TMixerSettings*, uint16_t, uint16_t) {
        if (++calls == 1) {
            // Closes the device whose notification is running.
            reopened = audio->Mixer().OpenMixer(static_cast<int>(pulseId));
        }
    };
    ASSERT_TRUE(server->pactl({"set-sink-volume", server->sinkName(), "30000"}));
    // A second call shows that notifications keep coming after the reopen.
    ASSERT_TRUE(runUntil([&] { return calls >= 2; }));
    EXPECT_TRUE(reopened);
    EXPECT_EQ(audio->Mixer().lines().size(), 3u);

    // The new device reports changes in its turn.
    calls = 2;
    ASSERT_TRUE(server->pactl({"set-sink-volume", server->sinkName(), "20000"}));
    ASSERT_TRUE(runUntil([&] { return calls >= 4; }));
    uint16_t left = 0, right = 0;
    bool mute = true;
    uint8_t flags = 0;
    ASSERT_TRUE(audio->Mixer().GetControl(0, 0, left, right, mute, flags));
    EXPECT_EQ(left, volumeFor(20000));
}

TEST_F(AlsaMixerTest, BackendNamesTheControlThatChanged) {
    std::unique_ptr<mixer::MixerDevice> device;
    std::vector<uint32_t> changed;
    // Opens the device directly with a callback that records the id of each control that changed.
    ASSERT_EQ(
        alsa.mixerOpen(device, pulseId, [&](uintptr_t, uint32_t id) { changed.push_back(id); }),
        mixer::MMSYSERR_NOERROR);
    mixer::MixerLine capture;
    ASSERT_EQ(device->lineInfoByDestination(1, capture), mixer::MMSYSERR_NOERROR);
    std::vector<mixer::MixerControl> controls;
    ASSERT_EQ(device->lineControls(capture.lineId, controls), mixer::MMSYSERR_NOERROR);
    ASSERT_EQ(controls.size(), 2u);

    std::vector<uint32_t> before;
    // Reads the mute as a single value, then sets the opposite, so the server always sees a real
    // change.
    ASSERT_EQ(device->getControl(controls[1].id, 1, before), mixer::MMSYSERR_NOERROR);
    ASSERT_TRUE(server->pactl({"set-source-mute", "@DEFAULT_SOURCE@", before[0] ? "0" : "1"}));
    ASSERT_TRUE(runUntil([&] { return !changed.empty(); }));
    // Exactly one report, naming the capture mute control.
    EXPECT_EQ(changed, std::vector<uint32_t>{controls[1].id});
    std::vector<uint32_t> after;
    ASSERT_EQ(device->getControl(controls[1].id, 1, after), mixer::MMSYSERR_NOERROR);
    EXPECT_NE(after[0], before[0]);
}

TEST_F(AlsaMixerTest, ServerMixerHasNoMicrophoneLine) {
    // Preset to 99 so that an untouched id fails the range check; the max with 1 still allows id 0
    // when no card is counted.
    unsigned id = 99;
    ASSERT_EQ(alsa.mixerIdForWaveOut(0, id), mixer::MMSYSERR_NOERROR);
    EXPECT_LT(id, std::max(1u, alsa.mixerCount()));
    // Only when wave-out maps to the server's mixer: it has no microphone source, so the lookup
    // returns 0 and reports nothing.
    if (id == pulseId) {
        QStringList reports;
        EXPECT_EQ(FindMicrophoneSource(alsa, id, [&](QString t) { reports << t; }), 0);
        EXPECT_TRUE(reports.isEmpty());
    }
}

// A server that goes away: the calls fail with their fixed texts, and the
// start-up's lookup reports the code.
TEST(AlsaMixerLost, CallsFailOnceTheServerIsGone) {
    // A server of its own, so killing it leaves the suite's shared server alone.
    mgtest::PulseServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mixer::AlsaMixerSystem alsa;
    const bool serverOnly = alsa.deviceName(0) == "default";
    const unsigned id = serverOnly ? 0 : alsa.mixerCount();
    wave::sim::SimWaveSystem waves;
    TAudio audio(waves, alsa);
    if (id != 0) {
        audio.setMixerDeviceID(static_cast<int>(id));
    }
    ASSERT_TRUE(audio.Mixer().ready());
    ASSERT_TRUE(audio.Mixer().SetControl(0, 0, 1000, 1000, false));

    server.kill();
    // Control calls can keep succeeding for a while after the kill, so this retries until one
    // fails.
    ASSERT_TRUE(runUntil([&] { return !audio.Mixer().SetControl(0, 0, 2000, 2000, false); }));
    EXPECT_EQ(audio.ErrorText(), "Volume SetControlError in Mixer");
    uint16_t left = 0, right = 0;
    bool mute = false;
    uint8_t flags = 0;
    EXPECT_FALSE(audio.Mixer().GetControl(0, 0, left, right, mute, flags));
    EXPECT_EQ(audio.ErrorText(), "Volume GetControlError in Mixer");
    EXPECT_TRUE(audio.Mixer().ready());  // never set back

    if (serverOnly) {
        QStringList reports;
        // Opening the mixer and reading its capabilities each report.
        EXPECT_EQ(FindMicrophoneSource(alsa, id, [&](QString t) { reports << t; }), 0);
        // The error code as decimal text, once for each failing call.
        const QString code = QString::number(mixer::MMSYSERR_ERROR);
        EXPECT_EQ(reports, (QStringList{code, code}));
    }
}

}  // namespace
