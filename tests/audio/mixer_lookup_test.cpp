// The microphone lookup the main window runs at start, over simulated mixers.
#include <gtest/gtest.h>

#include <QStringList>

#include "audio/MixerSettings.h"
#include "audio/platform/sim/SimMixer.h"
#include "tests/audio/mixer_sim_lines.h"

using namespace mixertest;

namespace {

constexpr uint32_t kMic = mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
constexpr uint32_t kAux = mixer::MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
constexpr uint32_t kSpeakers = mixer::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr uint32_t kWaveIn = mixer::MIXERLINE_COMPONENTTYPE_DST_WAVEIN;

// Speakers with sources of the given types, then recording with its own.
SimMixerSpec mixerWith(std::vector<uint32_t> playTypes, std::vector<uint32_t> recordTypes = {},
                       uint16_t maker = 1) {
    // Destination 0 is always the speakers and destination 1 the recording destination, even when
    // a type list is empty; the sources differ only in their component type.
    SimMixerSpec spec;
    // The default maker 1 makes the lookup seek a microphone; the cases with maker 46 expect an
    // auxiliary source to be sought instead.
    spec.manufacturerId = maker;
    std::vector<SimLine> play, rec;
    for (uint32_t t : playTypes) {
        play.push_back(stereoLine("play", 1, 2, false, t));
    }
    for (uint32_t t : recordTypes) {
        rec.push_back(stereoLine("rec", 1, 2, false, t));
    }
    spec.destinations.push_back(destination(stereoLine("Speakers"), std::move(play), kSpeakers));
    spec.destinations.push_back(destination(stereoLine("Recording"), std::move(rec), kWaveIn));
    return spec;
}

constexpr uint32_t kOther = mixer::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
constexpr uint32_t kLine = mixer::MIXERLINE_COMPONENTTYPE_SRC_LINE;

// expected is the zero-based position of the wanted source under destination 0 plus one, or 0 when
// none is found.
struct LookupCase {
    const char* name;
    SimMixerSpec spec;
    int expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

// With types Other, Line, Mic, Aux the microphone is source 2, giving 3. Maker 46 takes the
// auxiliary at source 1 and returns 2 even with a microphone present, and returns 0 when only a
// microphone exists.
std::vector<LookupCase> lookupCases() {
    return {
        {"MicrophoneThirdSource", mixerWith({kOther, kLine, kMic, kAux}), 3},
        {"FirstOfTwoMicrophones", mixerWith({kMic, kOther, kMic}), 1},
        {"AuxiliaryOnMaker46", mixerWith({kOther, kAux, kMic}, {}, 46), 2},
        {"Maker46WithoutAuxiliary", mixerWith({kMic, kOther}, {}, 46), 0},
        {"NoMicrophone", mixerWith({kOther, kLine}), 0},
        {"NoSources", mixerWith({}), 0},
        // A number found under another destination would name a different
        // line under destination 0.
        {"MicrophoneOnlyWhileRecording", mixerWith({kOther, kOther}, {kMic}), 0},
    };
}

class MicLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(MicLookupTest, ReturnsSourcePlusOneOrZero) {
    mixer::SimMixerSystem mixers;
    mixers.addMixer(GetParam().spec);
    QStringList reports;
    // Any report text means a step failed; the successful cases expect none.
    EXPECT_EQ(FindMicrophoneSource(mixers, 0, [&](QString t) { reports << t; }),
              GetParam().expected);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(',').toStdString();
    EXPECT_EQ(mixers.openCount(0), 0);  // its handle serves this one query
}

INSTANTIATE_TEST_SUITE_P(Mixers, MicLookupTest, ::testing::ValuesIn(lookupCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The line is looked up on the mixer whose lines are later set, whatever
// mixer wave-out device 0 belongs to.
TEST(MicLookup, AsksTheMixerItIsGiven) {
    mixer::SimMixerSystem mixers;
    mixers.addMixer(mixerWith({kMic}));
    // The second mixer's microphone is its fourth source, so asking mixer 1 returns 4 while mixer
    // 0 returns 1.
    mixers.addMixer(mixerWith({kOther, kOther, kOther, kMic}));
    mixers.setWaveOutMixer(0);
    EXPECT_EQ(FindMicrophoneSource(mixers, 1, {}), 4);
    EXPECT_EQ(FindMicrophoneSource(mixers, 0, {}), 1);
    // One open per query: each lookup opens only the mixer it was given.
    EXPECT_EQ(mixers.opensTotal(), 2);
}

TEST(MicLookup, ReportsDecimalCodesAndGoesOn) {
    struct Case {
        const char* name;
        mixer::MMResult openError, capsError;
        unsigned id;
        QStringList reports;
        int expected;
    };
    // Errors are reported as their decimal codes. A caps failure alone still finds the microphone
    // at source 1 and returns 2; a failed open returns 0 and the caps error is still reported
    // after it. Asking for mixer 1 when only mixer 0 exists reports code 2 twice and returns 0.
    const Case cases[] = {
        {"OpenFails", mixer::MMSYSERR_ALLOCATED, 0, 0, {"4"}, 0},
        {"CapsFail", 0, mixer::MMSYSERR_NODRIVER, 0, {"6"}, 2},
        {"BothFail", mixer::MMSYSERR_ALLOCATED, mixer::MMSYSERR_NOMEM, 0, {"4", "7"}, 0},
        {"NoSuchMixer", 0, 0, 1, {"2", "2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mixer::SimMixerSystem mixers;
        SimMixerSpec spec = mixerWith({kOther, kMic});
        spec.openError = c.openError;
        spec.capsError = c.capsError;
        mixers.addMixer(std::move(spec));
        QStringList reports;
        EXPECT_EQ(FindMicrophoneSource(mixers, c.id, [&](QString t) { reports << t; }), c.expected);
        EXPECT_EQ(reports, c.reports);
    }
}

}  // namespace
