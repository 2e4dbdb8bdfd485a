#pragma once
// A TAudio over simulated devices, set up the way the main window's form
// sets it: device 0, stereo, 8000 Hz, 500 frames, 8 bits.
#include <QCoreApplication>
#include <memory>
#include <vector>

#include "audio/Audio.h"
#include "audio/platform/sim/SimMixer.h"
#include "audio/platform/sim/SimWave.h"

namespace enginetest {

// Lets the main thread handle everything the devices have posted.
inline void pump() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One OnRecord call, with copies of the data it was given.
struct Delivery {
    TAudio* sender = nullptr;
    uint8_t* lp = nullptr;
    uint8_t* rp = nullptr;
    uint16_t size = 0;
    std::vector<uint8_t> left, right;
};

struct Rig {
    mixer::SimMixerSystem mixers;
    wave::sim::SimWaveSystem waves;
    std::unique_ptr<TAudio> audio;
    std::vector<Delivery> got;

    explicit Rig(std::vector<wave::sim::SimDevice> devices = {{"模拟录音设备", nullptr}})
        : waves(std::move(devices)) {
        mixers.addMixer(mixer::SimMixerSpec{});
        audio = std::make_unique<TAudio>(waves, mixers);
        audio->setAudioDeviceID(0);
        audio->Player().setChannels(TChannels::Stereo);
        audio->Player().setSampleRate(8000);
        audio->Recorder().setNoSamples(500);
        audio->OnRecord = [this](TAudio* s, uint8_t* lp, uint8_t* rp, uint16_t n) {
            Delivery d{s, lp, rp, n, {lp, lp + n}, {}};
            if (rp) {
                d.right.assign(rp, rp + n);
            }
            got.push_back(std::move(d));
        };
    }

    TRecorder& rec() { return audio->Recorder(); }
    wave::sim::SimWaveIn& dev() { return *waves.device(); }
    // The slot whose data buffer `p` is, or -1.
    int slotOf(const uint8_t* p) {
        for (int s = 0; s < TAudioSettings::kSlots; ++s) {
            if (rec().header(s) && rec().header(s)->data == p) {
                return s;
            }
        }
        return -1;
    }
};

// A source that counts bytes: byte k of the stream is (k * 7 + 3) mod 256.
inline std::shared_ptr<wave::sim::SampleSource> countingSource() {
    auto k = std::make_shared<uint64_t>(0);
    return std::make_shared<wave::sim::GeneratorSource>([k](uint8_t* dst, size_t n) {
        for (size_t i = 0; i < n; ++i, ++*k) {
            dst[i] = static_cast<uint8_t>(*k * 7 + 3);
        }
        return n;
    });
}

// A source that repeats one byte pattern.
inline std::shared_ptr<wave::sim::SampleSource> patternSource(std::vector<uint8_t> pattern) {
    auto k = std::make_shared<size_t>(0);
    return std::make_shared<wave::sim::GeneratorSource>(
        [k, pattern = std::move(pattern)](uint8_t* dst, size_t n) {
            for (size_t i = 0; i < n; ++i, ++*k) {
                dst[i] = pattern[*k % pattern.size()];
            }
            return n;
        });
}

}  // namespace enginetest
