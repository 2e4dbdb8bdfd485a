// Capture, library playback and the mixer on a real PipeWire session (its
// pulse server, reached through ALSA's default device), with a null sink.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

#include "audio/Audio.h"
#include "audio/MixerSettings.h"
#include "audio/platform/alsa/AlsaMixer.h"
#include "audio/platform/alsa/AlsaPlayback.h"
#include "audio/platform/alsa/AlsaWave.h"
#include "audio/platform/sim/SimWave.h"
#include "tests/audio/PipeWireServer.h"
#include "tests/support/TestWav.h"

namespace {

// samples is written by onCapture and read by record(), so both take the mutex.
struct Captured {
    std::mutex mutex;
    std::vector<double> samples;
};

// Only WIM_DATA with a header is used. Unsigned 8-bit bytes become -1..1: 128 gives 0, 0 gives -1,
// and 255 gives 0.992.
void onCapture(wave::WaveIn*, unsigned msg, void* instance, wave::WaveHeader* h) {
    if (msg != wave::WIM_DATA || h == nullptr) {
        return;
    }
    auto* c = static_cast<Captured*>(instance);
    std::lock_guard lock(c->mutex);
    for (uint32_t i = 0; i < h->bytesRecorded; ++i) {
        c->samples.push_back((h->data[i] - 128) / 128.0);
    }
}

// Records the default source at 8 kHz, 8 bits, while `during` runs.
std::vector<double> record(int ms, const std::function<void()>& during) {
    wave::alsa::AlsaWaveSystem waves;
    // The format is left at WaveFormat's defaults.
    wave::WaveFormat format;  // 8 kHz, one channel, 8 bits
    Captured got;
    std::unique_ptr<wave::WaveIn> device;
    EXPECT_EQ(waves.waveInOpen(device, 0, format, onCapture, &got), wave::MMSYSERR_NOERROR);
    if (!device) {
        return {};
    }
    // Each 800-byte buffer holds 100 ms at 8000 bytes per second, with one buffer added. For
    // example, 1500 ms gives 16 buffers.
    std::vector<std::vector<uint8_t>> buffers(ms / 100 + 1, std::vector<uint8_t>(800));
    std::vector<wave::WaveHeader> headers(buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i) {
        headers[i].data = buffers[i].data();
        headers[i].bufferLength = 800;
        device->prepareHeader(&headers[i]);
        device->addBuffer(&headers[i]);
    }
    EXPECT_EQ(device->start(), wave::MMSYSERR_NOERROR);
    during();
    QElapsedTimer t;
    t.start();
    // The wait ends when the last queued buffer is done, or after 20 s. processEvents keeps the Qt
    // event loop running meanwhile.
    while (!(headers.back().flags & wave::WHDR_DONE) && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // reset comes before close so that buffers still queued are handed back first.
    device->reset();
    device->close();
    std::lock_guard lock(got.mutex);
    return got.samples;
}

// The largest amplitude of a 1 kHz tone over 100 ms windows.
double toneLevel(const std::vector<double>& s) {
    double best = 0;
    for (size_t from = 0; from + 800 <= s.size(); from += 800) {
        double re = 0, im = 0;
        for (size_t i = from; i < from + 800; ++i) {
            re += s[i] * std::cos(2 * std::numbers::pi * 1000 * i / 8000);
            im += s[i] * std::sin(2 * std::numbers::pi * 1000 * i / 8000);
        }
        best = std::max(best, 2 * std::hypot(re, im) / 800);
    }
    return best;
}

// One PipeWireServer serves the whole suite. SetUp fails each test while it is not ok, and each
// test gets its own temporary dir.
class PipeWireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new mgtest::PipeWireServer(); }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(session->ok()) << session->error().toStdString(); }

    static mgtest::PipeWireServer* session;
    QTemporaryDir dir;
};

mgtest::PipeWireServer* PipeWireTest::session = nullptr;

// A 1 kHz tone at 8 kHz as unsigned bytes, centred on 128 with amplitude 100. 24000 samples last 3
// s.
QByteArray toneSamples(int count) {
    QByteArray samples(count, '\0');
    for (int i = 0; i < count; ++i) {
        samples[i] = static_cast<char>(
            std::lround(128 + 100 * std::sin(2 * std::numbers::pi * 1000 * i / 8000)));
    }
    return samples;
}

// The 3 s tone outlasts the 1.5 s recording. At least 8000 samples (1 s) must arrive, with a tone
// level above 0.3.
TEST_F(PipeWireTest, CapturesWhatIsPlayedIntoTheSink) {
    const QString wav = dir.filePath("tone.wav");
    ASSERT_TRUE(writeTestWav(wav, toneSamples(24000)));
    const auto s = record(1500, [&] { ASSERT_TRUE(session->startPlay(wav)); });
    ASSERT_GE(s.size(), 8000u);
    EXPECT_GT(toneLevel(s), 0.3);
}

TEST_F(PipeWireTest, LibraryPlaybackReachesTheSink) {
    const QString wav = dir.filePath("tone.wav");
    ASSERT_TRUE(writeTestWav(wav, toneSamples(16000)));
    AlsaPlayback player;
    bool ended = false;
    player.onNotify = [&] { ended = true; };
    ASSERT_TRUE(player.open(wav)) << player.errorText().toStdString();
    const auto s = record(2500, [&] { ASSERT_TRUE(player.play()); });
    QElapsedTimer t;
    t.start();
    while (!ended && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_TRUE(ended);
    // 16000 samples at 8 kHz are 2000 ms, so the position must reach exactly the end.
    EXPECT_EQ(player.position(), 2000);
    EXPECT_GT(toneLevel(s), 0.3);
}

TEST_F(PipeWireTest, MixerSetsTheSinkAndHasNoMicrophoneLine) {
    mixer::AlsaMixerSystem alsa;
    wave::sim::SimWaveSystem waves;
    TAudio audio(waves, alsa);
    ASSERT_TRUE(audio.Mixer().ready());
    // The left value 32768 and right value 16384 must show up in the sink volume that pactl
    // reports, within 2.
    ASSERT_TRUE(audio.Mixer().SetControl(0, 0, 32768, 16384, false));
    QString volume;
    ASSERT_TRUE(session->pactl({"get-sink-volume", session->sinkName()}, &volume));
    const QRegularExpression re(QStringLiteral("front-left: (\\d+) .*front-right: (\\d+) "));
    const auto m = re.match(volume);
    ASSERT_TRUE(m.hasMatch()) << volume.toStdString();
    EXPECT_NEAR(m.captured(1).toInt(), 32768, 2);
    EXPECT_NEAR(m.captured(2).toInt(), 16384, 2);
    uint16_t left = 0, right = 0;
    bool mute = true;
    uint8_t flags = 0;
    ASSERT_TRUE(audio.Mixer().GetControl(0, 0, left, right, mute, flags));
    EXPECT_NEAR(left, 32768, 2);
    EXPECT_FALSE(mute);
    QStringList reports;
    // No microphone line is found: the result is 0 and nothing is reported.
    EXPECT_EQ(FindMicrophoneSource(alsa, 0, [&](QString t) { reports << t; }), 0);
    EXPECT_TRUE(reports.isEmpty());
}

}  // namespace
