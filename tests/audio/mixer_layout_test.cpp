// How ALSA's simple elements become destinations and source lines.
#include <gtest/gtest.h>

#include "audio/platform/alsa/AlsaMixer.h"

namespace {

using mixer::AlsaElementInfo;
using mixer::AlsaSide;

struct SideWant {
    bool capture;
    size_t main;
    std::vector<size_t> sources;
};

struct LayoutCase {
    const char* name;
    std::vector<AlsaElementInfo> elements;
    std::vector<SideWant> sides;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class AlsaLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(AlsaLayoutTest, PlaybackThenCaptureAroundTheirMainElements) {
    const auto sides = mixer::alsaLayout(GetParam().elements);
    const auto& want = GetParam().sides;
    ASSERT_EQ(sides.size(), want.size());
    for (size_t i = 0; i < sides.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sides[i].capture, want[i].capture);
        EXPECT_EQ(sides[i].main, want[i].main);
        EXPECT_EQ(sides[i].sources, want[i].sources);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, AlsaLayoutTest,
    ::testing::Values(
        LayoutCase{"SoundCard",
                   {{"Master", true, false},
                    {"Headphone", true, false},
                    {"PCM", true, false},
                    {"Mic", true, true},
                    {"Mic Boost", false, true},
                    {"Capture", false, true},
                    {"Line", true, true}},
                   {{false, 0, {1, 2, 3, 6}}, {true, 5, {3, 4, 6}}}},
        LayoutCase{"ServerMixer",
                   {{"Master", true, false}, {"Capture", false, true}},
                   {{false, 0, {}}, {true, 1, {}}}},
        LayoutCase{"NoMasterTakesFirstPlayback",
                   {{"Mic", false, true}, {"PCM", true, false}, {"Speaker", true, false}},
                   {{false, 1, {2}}, {true, 0, {}}}},
        LayoutCase{"MainFoundAnywhere",
                   {{"PCM", true, false},
                    {"Master", true, false},
                    {"Digital", false, true},
                    {"Capture", false, true}},
                   {{false, 1, {0}}, {true, 3, {2}}}},
        LayoutCase{"SecondMasterIsASource",
                   {{"Master,1", true, false}, {"Master", true, false}},
                   {{false, 1, {0}}}},
        LayoutCase{
            "CaptureOnly", {{"Mic", false, true}, {"Capture", false, true}}, {{true, 1, {0}}}},
        LayoutCase{"NoVolumesOrSwitches", {{"Input Source", false, false}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlsaLayout, ComponentTypeFromTheName) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"Mic", mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Front Mic", mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Internal Mic Boost", mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Aux", mixer::MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
        {"Line", mixer::MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"PCM", mixer::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
        {"Master", mixer::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
        {"mic", mixer::MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
    };
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(mixer::alsaComponentType(name), type) << name;
    }
}

}  // namespace
