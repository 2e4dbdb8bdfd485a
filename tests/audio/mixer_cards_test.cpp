// Real cards' element lists (tests/audio/cards, each naming its source): the
// destinations, sources, component types and microphone line the ALSA mixer
// makes of them, looked up the way the start-up does.
#include <gtest/gtest.h>

#include <QStringList>

#include "audio/MixerSettings.h"
#include "tests/audio/amixer_text.h"

namespace {

using mixer::AlsaLines;
using mixer::MixerLine;
using mixer::MMResult;

// The line queries of the real device, over a card's element list. The
// lookup reads lines only; control calls are refused.
class CardDevice : public mixer::MixerDevice {
public:
    // Holds a reference, so the AlsaLines must outlive the device.
    explicit CardDevice(const AlsaLines& lines) : lines_(lines) {}
    MMResult lineInfoByDestination(uint32_t d, MixerLine& out) override {
        return lines_.byDestination(d, out);
    }
    MMResult lineInfoBySource(uint32_t d, uint32_t s, MixerLine& out) override {
        return lines_.bySource(d, s, out);
    }
    MMResult lineInfoByComponentType(uint32_t type, MixerLine& out) override {
        return lines_.byComponentType(type, out);
    }
    MMResult lineControls(uint32_t, std::vector<mixer::MixerControl>&) override {
        return mixer::MMSYSERR_ERROR;
    }
    MMResult getControl(uint32_t, uint32_t, std::vector<uint32_t>&) override {
        return mixer::MMSYSERR_ERROR;
    }
    MMResult setControl(uint32_t, uint32_t, const std::vector<uint32_t>&) override {
        return mixer::MMSYSERR_ERROR;
    }

private:
    const AlsaLines& lines_;
};

class CardSystem : public mixer::MixerSystem {
public:
    // A single mixer, id 0, over one card's lines. Any other id is refused, wave-out always maps
    // to 0, and change notifications are ignored.
    explicit CardSystem(const AlsaLines& lines) : lines_(lines) {}
    unsigned mixerCount() override { return 1; }
    MMResult mixerCaps(unsigned id, mixer::MixerCaps& out) override {
        if (id != 0) {
            return mixer::MMSYSERR_BADDEVICEID;
        }
        // Only the destination count is filled in; other capability fields keep their defaults.
        out.destinations = lines_.destinations();
        return mixer::MMSYSERR_NOERROR;
    }
    MMResult mixerIdForWaveOut(unsigned, unsigned& id) override {
        id = 0;
        return mixer::MMSYSERR_NOERROR;
    }
    MMResult mixerOpen(std::unique_ptr<mixer::MixerDevice>& out, unsigned id,
                       mixer::ChangeNotify) override {
        if (id != 0) {
            return mixer::MMSYSERR_BADDEVICEID;
        }
        out = std::make_unique<CardDevice>(lines_);
        return mixer::MMSYSERR_NOERROR;
    }

private:
    const AlsaLines& lines_;
};

// Source names, marked by type: "*" microphone, "&" auxiliary, "+" line.
std::string marked(const MixerLine& line) {
    switch (line.componentType) {
        case mixer::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE:
            return "*" + line.name;
        case mixer::MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY:
            return "&" + line.name;
        case mixer::MIXERLINE_COMPONENTTYPE_SRC_LINE:
            return "+" + line.name;
        default:
            return line.name;
    }
}

struct DestinationWant {
    std::string name;
    uint32_t type;
    std::vector<std::string> sources;
};

// micSource is 0 when there is no microphone line; otherwise it is the one-based index of the
// source on destination 0.
struct CardCase {
    const char* file;
    std::vector<DestinationWant> destinations;
    int micSource;
    uint32_t micChannels;  // of the microphone line, when there is one
};

void PrintTo(const CardCase& c, std::ostream* os) {
    *os << c.file;
}

constexpr uint32_t kSpeakers = mixer::MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr uint32_t kWaveIn = mixer::MIXERLINE_COMPONENTTYPE_DST_WAVEIN;

std::vector<CardCase> cards() {
    return {
        // HDA laptops without analog loopback: the microphone elements are
        // boosts with a common volume; no line plays the microphone.
        {"hda-cx20561-laptop.txt",
         {{"Master",
           kSpeakers,
           {"Headphone", "Speaker", "PCM", "Mic Boost", "IEC958", "Beep", "Internal Mic Boost"}},
          {"Capture", kWaveIn, {"Mic Boost", "Digital", "Internal Mic Boost"}}},
         0,
         0},
        {"hda-alc295-laptop.txt",
         {{"Master",
           kSpeakers,
           {"Headphone", "Speaker", "PCM", "IEC958", "IEC958,1", "IEC958,2", "IEC958,3", "IEC958,4",
            "Headset Mic Boost", "Internal Mic Boost"}},
          {"Capture", kWaveIn, {"Digital", "Headset Mic Boost", "Internal Mic Boost"}}},
         0,
         0},
        // HDA codecs with loopback: the first microphone that plays through.
        {"hda-alc272-netbook-loopback.txt",
         {{"Master",
           kSpeakers,
           {"Headphone", "Speaker", "PCM", "*Mic", "Mic Boost", "Beep", "*Internal Mic",
            "Internal Mic Boost"}},
          {"Capture", kWaveIn, {"Mic Boost", "Capture,1", "Internal Mic Boost"}}},
         4,
         2},
        {"hda-alc233-pch-loopback.txt",
         {{"Master",
           kSpeakers,
           {"PCM", "*Mic", "Mic Boost", "IEC958", "IEC958,1", "IEC958,2", "IEC958,3", "IEC958,4",
            "Beep", "Internal Mic Boost"}},
          {"Capture", kWaveIn, {"Mic Boost", "Internal Mic Boost"}}},
         2,
         2},
        // A CM108-type dongle monitors its microphone in hardware.
        {"usb-cmedia-cm108-headphone-set.txt",
         {{"Speaker", kSpeakers, {"*Mic", "Auto Gain Control"}}, {"Mic", kWaveIn, {}}},
         1,
         1},
        {"usb-webcam-omnivision-mic.txt",
         {{"Auto Gain Control", kSpeakers, {"Loudness"}}, {"Mic", kWaveIn, {}}},
         0,
         0},
        {"usb-m2tech-hiface2-interface.txt",
         {{"M2Tech Audio 2.0 Output", kSpeakers, {"M2Tech Audio 2.0 Output,1"}}},
         0,
         0},
        {"usb-topping-d50s.txt", {{"D50s ", kSpeakers, {}}}, 0, 0},
        {"rpi-bcm2835-headphones.txt", {{"PCM", kSpeakers, {}}}, 0, 0},
        {"hdmi-nvidia-only.txt",
         {{"IEC958", kSpeakers, {"IEC958,1", "IEC958,2", "IEC958,3"}}},
         0,
         0},
        {"pulseaudio-default.txt", {{"Master", kSpeakers, {}}, {"Capture", kWaveIn, {}}}, 0, 0},
        {"pipewire-pulse-default.txt", {{"Master", kSpeakers, {}}, {"Capture", kWaveIn, {}}}, 0, 0},
    };
}

class RealCardTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(RealCardTest, LinesAndMicrophoneLine) {
    const CardCase& c = GetParam();
    const std::string text = mixertest::cardText(c.file);
    // An empty text means the fixture could not be read.
    ASSERT_FALSE(text.empty()) << c.file;
    // rfind at position 0 tests only for the prefix at the very start.
    ASSERT_EQ(text.rfind("# source: ", 0), 0u) << "a fixture names its source first";
    const AlsaLines lines(mixertest::parseAmixer(text));

    ASSERT_EQ(lines.destinations(), c.destinations.size());
    for (uint32_t d = 0; d < lines.destinations(); ++d) {
        SCOPED_TRACE(d);
        MixerLine dest;
        ASSERT_EQ(lines.byDestination(d, dest), mixer::MMSYSERR_NOERROR);
        EXPECT_EQ(dest.name, c.destinations[d].name);
        EXPECT_EQ(dest.componentType, c.destinations[d].type);
        std::vector<std::string> sources;
        // Enumerates exactly dest.connections sources, so the marked list must match in count and
        // in order.
        for (uint32_t s = 0; s < dest.connections; ++s) {
            MixerLine src;
            ASSERT_EQ(lines.bySource(d, s, src), mixer::MMSYSERR_NOERROR);
            sources.push_back(marked(src));
        }
        EXPECT_EQ(sources, c.destinations[d].sources);
    }

    CardSystem system(lines);
    QStringList reports;
    EXPECT_EQ(FindMicrophoneSource(system, 0, [&](QString t) { reports << t; }), c.micSource);
    EXPECT_TRUE(reports.isEmpty());
    if (c.micSource > 0) {
        MixerLine mic;
        // micSource is one-based, so source micSource - 1 is read.
        ASSERT_EQ(lines.bySource(0, static_cast<uint32_t>(c.micSource - 1), mic),
                  mixer::MMSYSERR_NOERROR);
        EXPECT_EQ(mic.channels, c.micChannels);
        EXPECT_GE(mic.controls, 1u);
    }
}

// The test name is the file name up to its first '.', with each non-alphanumeric character turned
// into '_'; for example "hda-cx20561-laptop.txt" becomes "hda_cx20561_laptop".
INSTANTIATE_TEST_SUITE_P(Cards, RealCardTest, ::testing::ValuesIn(cards()), [](const auto& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
});

// The reading of amixer's words follows alsa-lib: a common volume is also a
// playback and a capture volume; the channel lines give mono.
TEST(AmixerText, CapabilitiesAsAlsaLibReportsThem) {
    // The two fixtures are parsed as one text, so element indexes run on from the first file into
    // the second.
    const auto elements =
        mixertest::parseAmixer(mixertest::cardText("usb-cmedia-cm108-headphone-set.txt") +
                               mixertest::cardText("hda-cx20561-laptop.txt"));
    ASSERT_EQ(elements.size(), 14u);
    const auto& mic = elements[1];
    EXPECT_EQ(mic.name, "Mic");
    // A mono mic with separate playback and capture volumes and switches, and no common ones.
    EXPECT_TRUE(mic.playbackVolume && mic.captureVolume && mic.playbackSwitch && mic.captureSwitch);
    EXPECT_FALSE(mic.commonVolume || mic.commonSwitch);
    EXPECT_TRUE(mic.playbackMono && mic.captureMono);
    const auto& boost = elements[7];
    EXPECT_EQ(boost.name, "Mic Boost");
    // A common volume also counts as both a playback and a capture volume, while the element has
    // no switches.
    EXPECT_TRUE(boost.commonVolume && boost.playbackVolume && boost.captureVolume);
    EXPECT_FALSE(boost.playbackSwitch || boost.captureSwitch || boost.playbackMono);
    EXPECT_FALSE(elements[11].playback() || elements[11].capture());  // 'Auto-Mute Mode': enum
}

}  // namespace
