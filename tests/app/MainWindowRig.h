#pragma once
// The main window over simulated devices, a hand-driven clock and settings in
// a temporary file: the window tests and the screenshots build it the same
// way.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/main/TfmMain.h"
#include "app/settings/SettingsStore.h"
#include "audio/platform/sim/SimMixer.h"
#include "audio/platform/sim/SimWave.h"
#include "library/Library.h"
#include "tests/recording/RecordingRig.h"
#include "ui/MessageBox.h"

namespace mgtest {

// Capture input: every left sample is `left`, every right one `right` (128
// is silence); a one-channel device gets `left`.
struct LevelSource : wave::sim::SampleSource {
    uint8_t left = 128;
    uint8_t right = 128;
    uint16_t channels = 2;
    wave::MMResult begin(const wave::WaveFormat& format) override {
        channels = format.channels;
        return wave::MMSYSERR_NOERROR;
    }
    size_t read(uint8_t* dst, size_t bytes) override {
        for (size_t i = 0; i < bytes; ++i) {
            dst[i] = channels == 2 && i % 2 ? right : left;
        }
        return bytes;
    }
};

// Master (volume and switch) and PCM under the playback destination, and a
// microphone line there unless `withMic` is false.
inline mixer::SimMixerSpec mixerWithMicrophone(bool withMic = true, uint32_t micRight = 20000) {
    using namespace mixer;
    SimMixerSpec spec;
    SimDestination playback;
    playback.line = {"Master",
                     MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                     2,
                     {{0, ControlType::Volume, {40000, 40000}}, {0, ControlType::Mute, {0}}}};
    playback.sources.push_back({"PCM",
                                MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED,
                                2,
                                {{0, ControlType::Volume, {50000, 50000}}}});
    if (withMic) {
        playback.sources.push_back(
            {"Mic",
             MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
             2,
             {{0, ControlType::Volume, {30000, micRight}}, {0, ControlType::Mute, {0}}}});
    }
    spec.destinations.push_back(playback);
    return spec;
}

class MainWindowRig {
public:
    // `devices` capture devices ("Device 0", ...) that all read `source`.
    explicit MainWindowRig(int devices = 1, bool withMic = true) {
        std::vector<wave::sim::SimDevice> list;
        for (int i = 0; i < devices; ++i) {
            list.push_back({"Device " + std::to_string(i), source});
        }
        init(list, mixerWithMicrophone(withMic));
    }

    MainWindowRig(const std::vector<wave::sim::SimDevice>& devices,
                  const mixer::SimMixerSpec& mixer) {
        init(devices, mixer);
    }

    TfmMain& make() {
        window = std::make_unique<TfmMain>(
            MainParts{waves, mixers, clock, dateTime, *settings, *library, records});
        return *window;
    }

    // Starts the window with every question answered `answer`.
    bool start(MessageBox::Answer answer = MessageBox::Answer::Yes) {
        ScopedMessageAnswerer answers([this, answer](const MessageBox::Request& r) {
            asked.push_back(r.text);
            return answer;
        });
        make();
        return window->FormCreate();
    }

    // One capture buffer at these levels, 62 ms of the run's clock after the
    // previous one (and of the wall clock when `wallClockFollows`).
    void buffer(uint8_t left, uint8_t right) {
        source->left = left;
        source->right = right;
        clock.now += 62;
        if (wallClockFollows) {
            dateTime.at = dateTime.at.addMSecs(62);
        }
        ASSERT_NE(waves.device(), nullptr);
        ASSERT_TRUE(waves.device()->deliverNext());
        QCoreApplication::processEvents();
    }
    void buffer(uint8_t level) { buffer(level, level); }

    void seconds(double s, uint8_t left, uint8_t right) {
        for (int i = 0; i < int(s * 16) && !::testing::Test::HasFatalFailure(); ++i) {
            buffer(left, right);
        }
    }
    void seconds(double s, uint8_t level) { seconds(s, level, level); }

    // Writes to the microphone's controls (the mixer's line 2 of destination 0).
    std::vector<mixer::SimWrite> micWrites() const { return mixers.writes(mixerId); }

    QTemporaryDir dir;
    std::shared_ptr<LevelSource> source = std::make_shared<LevelSource>();
    wave::sim::SimWaveSystem waves;
    mixer::SimMixerSystem mixers;
    unsigned mixerId = 0;
    ManualClock clock;
    FixedDateTime dateTime;
    bool wallClockFollows = false;
    std::unique_ptr<SettingsStore> settings;
    QString records;
    std::unique_ptr<Library> library;
    std::unique_ptr<TfmMain> window;
    QStringList asked;

private:
    void init(const std::vector<wave::sim::SimDevice>& devices, const mixer::SimMixerSpec& mixer) {
        waves.setDevices(devices);
        waves.setDelivery(wave::sim::SimWaveSystem::Delivery::Manual);
        mixerId = mixers.addMixer(mixer);
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.ini"));
        records = dir.filePath("records");
        library = std::make_unique<Library>(records);
    }
};

}  // namespace mgtest
