// Wave-in through winmm: the real system calls (under Wine, a PulseAudio
// server behind them). No Qt here: the backend has none either.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/platform/winmm/WinmmWave.h"

namespace {

using namespace wave;

// Records every message the device reports and the byte count of each WIM_DATA. The test reads
// these while the device may still be reporting, so each access takes mutex.
struct Messages {
    std::mutex mutex;
    std::vector<unsigned> seen;
    std::vector<uint32_t> bytes;  // of each WIM_DATA

    // instance is the pointer passed to waveInOpen, here the Messages object itself.
    static void callback(WaveIn*, unsigned msg, void* instance, WaveHeader* header) {
        auto* self = static_cast<Messages*>(instance);
        std::lock_guard lock(self->mutex);
        self->seen.push_back(msg);
        if (msg == WIM_DATA) {
            self->bytes.push_back(header->bytesRecorded);
        }
    }
    size_t count(unsigned msg) {
        std::lock_guard lock(mutex);
        return std::count(seen.begin(), seen.end(), msg);
    }
};

// 8-bit stereo at 8000 Hz: blockAlign is 2 channels × 1 byte = 2, and avgBytesPerSec is 8000 × 2 =
// 16000.
WaveFormat stereo8k() {
    WaveFormat f;
    f.channels = 2;
    f.samplesPerSec = 8000;
    f.bitsPerSample = 8;
    f.blockAlign = 2;
    f.avgBytesPerSec = 16000;
    return f;
}

TEST(WinmmWave, ListsCaptureDevicesWithShortNames) {
    winmm::WinmmWaveSystem system;
    const unsigned count = system.waveInCount();
    ASSERT_GE(count, 1u);
    for (unsigned id = 0; id < count; ++id) {
        std::string name;
        ASSERT_EQ(system.waveInCaps(id, name), MMSYSERR_NOERROR) << id;
        EXPECT_FALSE(name.empty()) << id;
        // Counts characters, not bytes: in UTF-8 only lead bytes lack the 10 pattern in their top
        // two bits, so a three-character Chinese name of 9 bytes counts 3. The limit of 31 fits
        // winmm's 32-character name field with its terminator.
        const auto chars =
            std::count_if(name.begin(), name.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(chars, 31) << name;
    }
    std::string name;
    EXPECT_EQ(system.waveInCaps(count + 5, name), MMSYSERR_BADDEVICEID);
}

TEST(WinmmWave, UnknownDeviceIsRefusedWithOurText) {
    winmm::WinmmWaveSystem system;
    Messages messages;
    std::unique_ptr<WaveIn> device;
    // Device 77 is out of range: the open fails, device stays null and no WIM_OPEN is reported.
    const MMResult r = system.waveInOpen(device, 77, stereo8k(), &Messages::callback, &messages);
    EXPECT_EQ(r, MMSYSERR_BADDEVICEID);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(messages.count(WIM_OPEN), 0u);
    EXPECT_EQ(system.waveInErrorText(r), "设备号超出范围。");
    // A code of winmm's own that we have no text for still gets winmm's.
    EXPECT_FALSE(system.waveInErrorText(3).empty());
}

TEST(WinmmWave, CapturesWholeBuffersAndResetHandsBackTheRest) {
    winmm::WinmmWaveSystem system;
    Messages messages;
    std::unique_ptr<WaveIn> device;
    ASSERT_EQ(system.waveInOpen(device, WAVE_MAPPER, stereo8k(), &Messages::callback, &messages),
              MMSYSERR_NOERROR);
    EXPECT_EQ(messages.count(WIM_OPEN), 1u) << "reported before waveInOpen returns";

    // At 16000 bytes per second, 1600 bytes hold 100 ms, so the 12 buffers queue 1.2 s in all.
    constexpr uint32_t kBytes = 1600;  // 100 ms
    constexpr size_t kSlots = 12;
    std::array<std::vector<uint8_t>, kSlots> data;
    std::array<WaveHeader, kSlots> headers{};
    // Every buffer is prepared and queued before start, since addBuffer refuses an unprepared
    // header.
    for (size_t i = 0; i < kSlots; ++i) {
        data[i].assign(kBytes, 0xAA);
        headers[i].data = data[i].data();
        headers[i].bufferLength = kBytes;
        ASSERT_EQ(device->prepareHeader(&headers[i]), MMSYSERR_NOERROR);
        ASSERT_EQ(device->addBuffer(&headers[i]), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(device->start(), MMSYSERR_NOERROR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls until three buffers have come back or 5 s have passed.
    while (messages.count(WIM_DATA) < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(messages.count(WIM_DATA), 3u) << "no data from the device";
    ASSERT_EQ(device->reset(), MMSYSERR_NOERROR);
    // reset hands back every buffer still queued, filled or not, so all 12 WIM_DATA have arrived
    // by the time it returns.
    EXPECT_EQ(messages.count(WIM_DATA), kSlots) << "every queued buffer is back after reset";
    {
        std::lock_guard lock(messages.mutex);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(messages.bytes[i], kBytes) << "buffer " << i << " filled whole";
        }
    }
    // After reset, every header is done and out of the queue, which unprepareHeader requires.
    for (auto& h : headers) {
        EXPECT_TRUE(h.flags & WHDR_DONE);
        EXPECT_FALSE(h.flags & WHDR_INQUEUE);
        EXPECT_EQ(device->unprepareHeader(&h), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(device->close(), MMSYSERR_NOERROR);
    // close reports WIM_CLOSE exactly once.
    EXPECT_EQ(messages.count(WIM_CLOSE), 1u);
}

TEST(WinmmWave, RefusesHeadersUsedOutOfOrder) {
    winmm::WinmmWaveSystem system;
    Messages messages;
    std::unique_ptr<WaveIn> device;
    ASSERT_EQ(system.waveInOpen(device, WAVE_MAPPER, stereo8k(), &Messages::callback, &messages),
              MMSYSERR_NOERROR);
    std::vector<uint8_t> data(800);
    WaveHeader header{};
    header.data = data.data();
    header.bufferLength = 800;
    // A header must go through prepare, then add, and be unprepared only after the device hands it
    // back (here by reset). Adding it twice, or unpreparing it while queued, gives
    // WAVERR_STILLPLAYING.
    EXPECT_EQ(device->addBuffer(&header), WAVERR_UNPREPARED);
    ASSERT_EQ(device->prepareHeader(&header), MMSYSERR_NOERROR);
    ASSERT_EQ(device->addBuffer(&header), MMSYSERR_NOERROR);
    EXPECT_EQ(device->addBuffer(&header), WAVERR_STILLPLAYING) << "already queued";
    EXPECT_EQ(device->unprepareHeader(&header), WAVERR_STILLPLAYING);
    ASSERT_EQ(device->reset(), MMSYSERR_NOERROR);
    EXPECT_EQ(device->unprepareHeader(&header), MMSYSERR_NOERROR);
    EXPECT_EQ(device->close(), MMSYSERR_NOERROR);
}

}  // namespace
