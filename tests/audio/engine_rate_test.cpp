// Capture from a source running at 44.1 or 48 kHz, through ALSA's plug
// layer, converted to the recorder's 8 kHz: a 1 kHz tone passes, a 6 kHz
// tone (above 4 kHz, where it would fold back to 2 kHz) is filtered out,
// whichever rate converter ALSA is configured with.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <vector>

#include "audio/platform/alsa/AlsaPlayback.h"
#include "audio/platform/alsa/AlsaWave.h"
#include "tests/support/TestWav.h"

namespace {

constexpr double kAmplitude = 0.9;
constexpr unsigned kOutRate = 8000;

// A PCM "mgtone" that plays a raw tone file at `rate` through the plug
// layer, in an ALSA configuration of its own: the system's, plus `extra`.
class ToneSource {
public:
    ToneSource(unsigned rate, double hz, const char* converter) {
        const QString raw = dir_.filePath("tone.raw");
        QFile f(raw);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        std::vector<int16_t> samples(rate * 3 / 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>(
                std::lround(32767 * kAmplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
        }
        f.write(reinterpret_cast<const char*>(samples.data()),
                static_cast<qint64>(samples.size() * 2));
        f.close();
        const QString conf = dir_.filePath("asound.conf");
        QFile c(conf);
        EXPECT_TRUE(c.open(QIODevice::WriteOnly));
        c.write(QString("defaults.pcm.rate_converter \"%1\"\n"
                        "pcm.mgtone {\n"
                        "  type plug\n"
                        "  slave {\n"
                        "    pcm { type file slave.pcm \"null\" file \"/dev/null\" infile \"%2\" "
                        "format \"raw\" }\n"
                        "    rate %3 format S16_LE channels 1\n"
                        "  }\n"
                        "}\n")
                    .arg(converter, raw)
                    .arg(rate)
                    .toUtf8());
        c.close();
        qputenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).toUtf8());
        snd_config_update_free_global();
    }
    ~ToneSource() {
        qunsetenv("ALSA_CONFIG_PATH");
        snd_config_update_free_global();
    }

private:
    QTemporaryDir dir_;
};

// What a capture delivered, as samples in -1..1.
struct Captured {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<double> samples;
    size_t wanted = 0;
    int bits = 8;
};

void onCapture(wave::WaveIn*, unsigned msg, void* instance, wave::WaveHeader* h) {
    if (msg != wave::WIM_DATA || h == nullptr) {
        return;
    }
    auto* c = static_cast<Captured*>(instance);
    std::lock_guard lock(c->mutex);
    for (uint32_t i = 0; i < h->bytesRecorded; i += c->bits / 8) {
        c->samples.push_back(c->bits == 8 ? (h->data[i] - 128) / 128.0
                                          : int16_t(h->data[i] | (h->data[i + 1] << 8)) / 32768.0);
    }
    if (c->samples.size() >= c->wanted) {
        c->done.notify_all();
    }
}

// One second of the tone at 8 kHz in `bits`-bit samples; the device's rate
// in `deviceRate`.
std::vector<double> capture(int bits, unsigned& deviceRate) {
    wave::alsa::AlsaWaveSystem waves("mgtone");
    wave::WaveFormat format;
    format.channels = 1;
    format.samplesPerSec = kOutRate;
    format.bitsPerSample = static_cast<uint16_t>(bits);
    format.blockAlign = static_cast<uint16_t>(bits / 8);
    format.avgBytesPerSec = kOutRate * format.blockAlign;
    Captured got;
    got.bits = bits;
    got.wanted = kOutRate + kOutRate / 4;
    std::unique_ptr<wave::WaveIn> device;
    EXPECT_EQ(waves.waveInOpen(device, 0, format, onCapture, &got), wave::MMSYSERR_NOERROR);
    if (!device) {
        return {};
    }
    deviceRate = static_cast<wave::alsa::AlsaWaveIn*>(device.get())->deviceRate();
    std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(2000 * format.blockAlign));
    std::vector<wave::WaveHeader> headers(buffers.size());
    auto queue = [&](wave::WaveHeader& h) {
        EXPECT_EQ(device->addBuffer(&h), wave::MMSYSERR_NOERROR);
    };
    for (size_t i = 0; i < buffers.size(); ++i) {
        headers[i].data = buffers[i].data();
        headers[i].bufferLength = static_cast<uint32_t>(buffers[i].size());
        device->prepareHeader(&headers[i]);
        queue(headers[i]);
    }
    EXPECT_EQ(device->start(), wave::MMSYSERR_NOERROR);
    // Slots come back in order; each is queued again until enough is in.
    for (size_t next = 0;; next = (next + 1) % headers.size()) {
        std::unique_lock lock(got.mutex);
        if (got.samples.size() >= got.wanted) {
            break;
        }
        got.done.wait_for(lock, std::chrono::milliseconds(50), [&] {
            return (headers[next].flags & wave::WHDR_DONE) != 0 || got.samples.size() >= got.wanted;
        });
        if ((headers[next].flags & wave::WHDR_DONE) != 0) {
            lock.unlock();
            queue(headers[next]);
        } else {
            next = (next + headers.size() - 1) % headers.size();  // wait for the same slot
        }
    }
    device->reset();
    device->close();
    std::lock_guard lock(got.mutex);
    return got.samples;
}

// The tone's amplitude at `hz`, and the level of everything, after the
// filter has settled.
double amplitudeAt(const std::vector<double>& s, double hz) {
    double re = 0, im = 0;
    const size_t from = kOutRate / 10, n = kOutRate;
    for (size_t i = from; i < from + n; ++i) {
        re += s[i] * std::cos(2 * std::numbers::pi * hz * i / kOutRate);
        im += s[i] * std::sin(2 * std::numbers::pi * hz * i / kOutRate);
    }
    return 2 * std::hypot(re, im) / n;
}

double rms(const std::vector<double>& s) {
    const size_t from = kOutRate / 10, n = kOutRate;
    double mean = 0;
    for (size_t i = from; i < from + n; ++i) {
        mean += s[i] / n;
    }
    double sum = 0;
    for (size_t i = from; i < from + n; ++i) {
        sum += (s[i] - mean) * (s[i] - mean);
    }
    return std::sqrt(sum / n);
}

double dB(double ratio) {
    return 20 * std::log10(ratio);
}

struct RateCase {
    unsigned sourceRate;
    const char* converter;  // "linear" is built in; "speexrate" comes with the plugins
    int bits;
};

class CaptureRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(CaptureRateTest, PassbandKeptAliasesFiltered) {
    const RateCase& c = GetParam();
    {
        ToneSource source(c.sourceRate, 1000, c.converter);
        unsigned deviceRate = 0;
        const auto s = capture(c.bits, deviceRate);
        ASSERT_GE(s.size(), size_t{kOutRate + kOutRate / 10});
        EXPECT_EQ(deviceRate, c.sourceRate);  // ALSA did not convert the rate
        const double pass = dB(amplitudeAt(s, 1000) / kAmplitude);
        RecordProperty("tone1000_dB", std::to_string(pass));
        EXPECT_NEAR(pass, 0.0, 1.0);
    }
    {
        ToneSource source(c.sourceRate, 6000, c.converter);
        unsigned deviceRate = 0;
        const auto s = capture(c.bits, deviceRate);
        ASSERT_GE(s.size(), size_t{kOutRate + kOutRate / 10});
        const double stop = dB(rms(s) / (kAmplitude / std::sqrt(2.0)));
        RecordProperty("tone6000_dB", std::to_string(stop));
        EXPECT_LE(stop, -40.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CaptureRateTest,
    ::testing::Values(RateCase{44100, "linear", 8}, RateCase{48000, "linear", 8},
                      RateCase{44100, "speexrate", 8}, RateCase{48000, "speexrate", 8},
                      RateCase{48000, "linear", 16}, RateCase{44100, "speexrate", 16}),
    [](const auto& info) {
        return std::to_string(info.param.sourceRate) + "_" + info.param.converter + "_" +
               std::to_string(info.param.bits) + "bit";
    });

// The measurement itself can fail: ALSA's "linear" converter, asked for
// 8 kHz directly, folds the 6 kHz tone back at nearly full level.
TEST(CaptureRate, AlsaLinearConversionAliases) {
    ToneSource source(48000, 6000, "linear");
    snd_pcm_t* pcm = nullptr;
    ASSERT_EQ(snd_pcm_open(&pcm, "mgtone", SND_PCM_STREAM_CAPTURE, 0), 0);
    ASSERT_EQ(snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                 kOutRate, 1, 500000),
              0);
    std::vector<int16_t> raw(kOutRate + kOutRate / 4);
    size_t got = 0;
    while (got < raw.size()) {
        const auto n = snd_pcm_readi(pcm, raw.data() + got, raw.size() - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    snd_pcm_close(pcm);
    std::vector<double> s(raw.begin(), raw.end());
    for (double& v : s) {
        v /= 32768.0;
    }
    const double folded = dB(rms(s) / (kAmplitude / std::sqrt(2.0)));
    RecordProperty("tone6000_dB", std::to_string(folded));
    EXPECT_GT(folded, -6.0);
}

// Library playback of an 8 kHz recording on a device that runs at 48 kHz
// only: the tone keeps its level, and the images a converter without a
// filter leaves (7 and 9 kHz, ...) stay at least 40 dB down.
TEST(PlaybackRate, ConvertedInTheProgramWithoutImages) {
    QTemporaryDir dir;
    const QString out = dir.filePath("played.raw");
    const QString conf = dir.filePath("asound.conf");
    QFile c(conf);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(QString("defaults.pcm.rate_converter \"linear\"\n"
                    "pcm.mgout { type plug slave { pcm { type file slave.pcm \"null\" file \"%1\" "
                    "format \"raw\" } rate 48000 format S16_LE channels 1 } }\n")
                .arg(out)
                .toUtf8());
    c.close();
    qputenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).toUtf8());
    snd_config_update_free_global();

    QByteArray samples(12000, '\0');
    for (int i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<char>(
            std::lround(128 + 127 * kAmplitude * std::sin(2 * std::numbers::pi * 1000 * i / 8000)));
    }
    const QString wav = dir.filePath("tone.wav");
    ASSERT_TRUE(writeTestWav(wav, samples));
    {
        AlsaPlayback player(QStringLiteral("mgout"));
        bool ended = false;
        player.onNotify = [&] { ended = true; };
        ASSERT_TRUE(player.open(wav)) << player.errorText().toStdString();
        EXPECT_EQ(player.length(), 1500);
        ASSERT_TRUE(player.play());
        QElapsedTimer t;
        t.start();
        while (!ended && t.elapsed() < 20000) {  // a limit for a broken build only
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(player.position(), 1500);
    }
    qunsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();

    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    const auto* p = reinterpret_cast<const int16_t*>(raw.constData());
    const size_t n = static_cast<size_t>(raw.size()) / 2;
    ASSERT_GE(n, size_t{48000});
    // Half a second to a second and a half into the sound, at 48 kHz.
    double re = 0, im = 0, power = 0;
    const size_t from = 12000, len = 48000;
    for (size_t i = from; i < from + len; ++i) {
        const double v = p[i] / 32768.0;
        re += v * std::cos(2 * std::numbers::pi * 1000 * i / 48000);
        im += v * std::sin(2 * std::numbers::pi * 1000 * i / 48000);
        power += v * v / len;
    }
    const double tone = 2 * std::hypot(re, im) / len;
    const double rest = std::sqrt(std::max(power - tone * tone / 2, 0.0));
    RecordProperty("tone1000_dB", std::to_string(dB(tone / kAmplitude)));
    RecordProperty("rest_dB", std::to_string(dB(rest / (kAmplitude / std::sqrt(2.0)))));
    EXPECT_NEAR(dB(tone / kAmplitude), 0.0, 1.0);
    EXPECT_LE(dB(rest / (kAmplitude / std::sqrt(2.0))), -40.0);
}

}  // namespace
