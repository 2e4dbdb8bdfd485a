// How ALSA's simple elements become destinations and source lines.
#include <gtest/gtest.h>

#include "audio/platform/alsa/AlsaMixer.h"

namespace {

using mixer::AlsaElementInfo;
using mixer::AlsaSide;

// An element with a volume on the sides given.
AlsaElementInfo el(const char* name, bool playback, bool capture) {
    // Only the name and the two volume flags are set; switches and the common volume keep
    // AlsaElementInfo's defaults.
    AlsaElementInfo e;
    e.name = name;
    e.playbackVolume = playback;
    e.captureVolume = capture;
    return e;
}

// One expected side: whether it is the capture side, the index of its main element in the case's
// element list, and the indices of its source elements in order.
struct SideWant {
    bool capture;
    size_t main;
    std::vector<size_t> sources;
};

// Every index in sides refers to the elements vector, and sides lists playback before capture, the
// order alsaLayout is expected to return.
struct LayoutCase {
    const char* name;
    std::vector<AlsaElementInfo> elements;
    std::vector<SideWant> sides;
};

// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class AlsaLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AlsaLayoutTest, PlaybackThenCaptureAroundTheirMainElements) {
    const auto sides = mixer::alsaLayout(GetParam().elements);
    const auto& want = GetParam().sides;
    // An assertion rather than an expectation, so a wrong count ends the test before the loop
    // indexes past the shorter vector.
    ASSERT_EQ(sides.size(), want.size());
    for (size_t i = 0; i < sides.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sides[i].capture, want[i].capture);
        EXPECT_EQ(sides[i].main, want[i].main);
        EXPECT_EQ(sides[i].sources, want[i].sources);
    }
}

// In SoundCard, Master (0) is the playback main and every other element with a playback volume
// becomes a source; Capture (5) is the capture main with Mic, Mic Boost and Line, so one element
// can serve both sides. A side with no volume element is left out, as CaptureOnly and
// NoVolumesOrSwitches show, and Master,1 is only a source. Case names become test names, so they
// must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cards, AlsaLayoutTest,
    ::testing::Values(
        LayoutCase{"SoundCard",
                   {el("Master", true, false), el("Headphone", true, false), el("PCM", true, false),
                    el("Mic", true, true), el("Mic Boost", false, true), el("Capture", false, true),
                    el("Line", true, true)},
                   {{false, 0, {1, 2, 3, 6}}, {true, 5, {3, 4, 6}}}},
        LayoutCase{"ServerMixer",
                   {el("Master", true, false), el("Capture", false, true)},
                   {{false, 0, {}}, {true, 1, {}}}},
        LayoutCase{"NoMasterTakesFirstPlayback",
                   {el("Mic", false, true), el("PCM", true, false), el("Speaker", true, false)},
                   {{false, 1, {2}}, {true, 0, {}}}},
        LayoutCase{"MainFoundAnywhere",
                   {el("PCM", true, false), el("Master", true, false), el("Digital", false, true),
                    el("Capture", false, true)},
                   {{false, 1, {0}}, {true, 3, {2}}}},
        LayoutCase{"SecondMasterIsASource",
                   {el("Master,1", true, false), el("Master", true, false)},
                   {{false, 1, {0}}}},
        LayoutCase{
            "CaptureOnly", {el("Mic", false, true), el("Capture", false, true)}, {{true, 1, {0}}}},
        LayoutCase{"NoVolumesOrSwitches", {el("Input Source", false, false)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only an element that plays the input through on its own side names the
// input: gain stages and common (direction-less) controls never do.
TEST(AlsaLayout, ComponentTypeFromNameAndOwnControls) {
    constexpr uint32_t kMic = mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    constexpr uint32_t kAux = mixer::MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
    constexpr uint32_t kLine = mixer::MIXERLINE_COMPONENTTYPE_SRC_LINE;
    constexpr uint32_t kNone = mixer::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
    // Each value gives one element's controls: a playback or capture volume alone, a playback or
    // capture switch alone, or Common, which sets both volumes and the common-volume flag.
    enum Caps { PVolume, PSwitch, CVolume, Common, CSwitchOnly };
    auto with = [](const char* name, Caps caps) {
        AlsaElementInfo e;
        e.name = name;
        e.playbackVolume = caps == PVolume || caps == Common;
        e.playbackSwitch = caps == PSwitch;
        e.captureVolume = caps == CVolume || caps == Common;
        e.captureSwitch = caps == CSwitchOnly;
        e.commonVolume = caps == Common;
        return e;
    };
    struct Case {
        const char* name;
        Caps caps;
        uint32_t playback, capture;
    };
    // Mic, Front Mic, Mic,1 and Mic 2 name a microphone only on a side where they have their own
    // volume or switch. Boost and LED elements, Line Out, PCM and Master stay undefined, and so
    // does lowercase mic, so the expected match is case-sensitive.
    const Case cases[] = {
        {"Mic", PVolume, kMic, kNone},
        {"Front Mic", PSwitch, kMic, kNone},
        {"Internal Mic", PVolume, kMic, kNone},
        {"Mic,1", PVolume, kMic, kNone},
        {"Mic 2", PVolume, kMic, kNone},
        {"Mic", CVolume, kNone, kMic},
        {"Internal Mic", CSwitchOnly, kNone, kMic},
        {"Mic Boost", Common, kNone, kNone},
        {"Internal Mic Boost", Common, kNone, kNone},
        {"Mic Boost", PVolume, kNone, kNone},
        {"Mic ACP LED", PSwitch, kNone, kNone},
        {"Aux", PVolume, kAux, kNone},
        {"Line", PVolume, kLine, kNone},
        {"Line Out", PVolume, kNone, kNone},
        {"PCM", PVolume, kNone, kNone},
        {"Master", PVolume, kNone, kNone},
        {"mic", PVolume, kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " caps " + std::to_string(c.caps));
        // The second argument picks the side: false asks for the playback type, true for the
        // capture type.
        EXPECT_EQ(mixer::alsaComponentType(with(c.name, c.caps), false), c.playback);
        EXPECT_EQ(mixer::alsaComponentType(with(c.name, c.caps), true), c.capture);
    }
}

}  // namespace
