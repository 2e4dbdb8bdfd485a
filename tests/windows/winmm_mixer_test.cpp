// Mixer through winmm: the volume scale and the real mixer calls (under Wine,
// a PulseAudio server behind them). No Qt here: the backend has none either.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/platform/winmm/WinmmMixer.h"

namespace {

using namespace mixer;

// One row of the scale table: a control's value, its range, and the volume expected on the
// 0..65535 scale.
struct ScaleCase {
    uint32_t value, min, max, volume;
};

TEST(WinmmMixerScale, MapsAControlRangeOntoOurScale) {
    // 50 in 0..100 is half way: 50 × 65535 / 100 = 32767.5, which gives 32768. Values above max
    // give 65535, values below min give 0, and an empty range such as 7..7 gives 0.
    const ScaleCase cases[] = {
        {0, 0, 65535, 0},     {65535, 0, 65535, 65535}, {50, 0, 100, 32768}, {100, 0, 100, 65535},
        {300, 0, 100, 65535}, {5, 10, 20, 0},           {15, 10, 20, 32768}, {7, 7, 7, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(volumeFromRange(c.value, c.min, c.max), c.volume)
            << c.value << " in " << c.min << ".." << c.max;
    }
}

// Each of the 101 steps of 0..100 comes back unchanged after going to the 0..65535 scale and back,
// so rounding loses no step.
TEST(WinmmMixerScale, EveryStepOfASmallRangeSurvivesTheRoundTrip) {
    for (uint32_t v = 0; v <= 100; ++v) {
        EXPECT_EQ(volumeToRange(volumeFromRange(v, 0, 100), 0, 100), v);
    }
    EXPECT_EQ(volumeToRange(70000, 0, 100), 100u) << "our scale ends at 65535";
}

// The first destination line and its volume control.
bool findVolume(MixerDevice& device, MixerLine& line, uint32_t& control) {
    // Returns false at the first failing call, or when destination 0 has no volume control.
    // Otherwise control holds the id of the first volume control.
    if (device.lineInfoByDestination(0, line) != MMSYSERR_NOERROR) {
        return false;
    }
    std::vector<MixerControl> controls;
    if (device.lineControls(line.lineId, controls) != MMSYSERR_NOERROR) {
        return false;
    }
    const auto it = std::find_if(controls.begin(), controls.end(), [](const MixerControl& c) {
        return c.type == ControlType::Volume;
    });
    if (it == controls.end()) {
        return false;
    }
    control = it->id;
    return true;
}

TEST(WinmmMixer, DescribesItsMixers) {
    WinmmMixerSystem system;
    ASSERT_GE(system.mixerCount(), 1u);
    MixerCaps caps;
    ASSERT_EQ(system.mixerCaps(0, caps), MMSYSERR_NOERROR);
    EXPECT_FALSE(caps.productName.empty());
    EXPECT_GE(caps.destinations, 1u);
    EXPECT_EQ(system.mixerCaps(system.mixerCount() + 3, caps), MMSYSERR_BADDEVICEID);
    // 99 is only a starting value; the call must overwrite it with an id below the mixer count.
    unsigned id = 99;
    EXPECT_EQ(system.mixerIdForWaveOut(0, id), MMSYSERR_NOERROR);
    EXPECT_LT(id, system.mixerCount());
}

TEST(WinmmMixer, VolumeWrittenIsReadBack) {
    WinmmMixerSystem system;
    std::unique_ptr<MixerDevice> device;
    ASSERT_EQ(system.mixerOpen(device, 0, {}), MMSYSERR_NOERROR);
    MixerLine line;
    uint32_t volume = 0;
    ASSERT_TRUE(findVolume(*device, line, volume));
    std::vector<uint32_t> before;
    ASSERT_EQ(device->getControl(volume, line.channels, before), MMSYSERR_NOERROR);
    ASSERT_EQ(before.size(), line.channels);

    // The target lies well away from the current value, so reading it back shows that the write
    // took effect.
    const uint32_t target = before[0] > 40000 ? 20000 : 50000;
    ASSERT_EQ(device->setControl(volume, line.channels, {target, target}), MMSYSERR_NOERROR);
    std::vector<uint32_t> after;
    ASSERT_EQ(device->getControl(volume, line.channels, after), MMSYSERR_NOERROR);
    for (uint32_t v : after) {
        EXPECT_NEAR(static_cast<double>(v), target, 700.0);  // the control's own steps
    }
    // The volume read before is written back, so the test leaves the mixer as it found it.
    EXPECT_EQ(device->setControl(volume, line.channels, before), MMSYSERR_NOERROR);
}

}  // namespace
