// Sound files of other formats and rates: read through libsndfile, converted
// to 8000 Hz 8-bit by the resampler, for file input and library playback.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "audio/platform/MediaPlayer.h"
#include "audio/platform/SoundFileReader.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channel 0 is a 300 Hz tone at level 0.6 and every other channel a 1100 Hz tone at -0.3, so
// swapped or mixed channels show up as large differences. Both stay within ±0.6, which as 8-bit is
// 128±77, or 51..205, well inside 0..255.
double tone(int channel, double t) {
    return (channel == 0 ? 0.6 : -0.3) * std::sin(2 * kPi * (channel == 0 ? 300 : 1100) * t);
}

// `seconds` of tone() at `rate` in `channels`, written as `format`.
bool writeTone(const QString& path, int format, int rate, int channels, double seconds) {
    // Zero-initialised so that only rate, channels and format are given; sf_open returns null for
    // a combination it cannot write, and the helper then reports false.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f) {
        return false;
    }
    // Truncated to whole frames; for example, 44100 Hz for 1.5 s gives 66150 frames.
    const auto frames = static_cast<sf_count_t>(rate * seconds);
    // Interleaved samples: frame i of channel c sits at i * channels + c.
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            data[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(tone(c, static_cast<double>(i) / rate));
        }
    }
    // A short write counts as failure, but the file is still closed, and the close must succeed so
    // that the reader sees a complete file.
    const bool ok = sf_writef_float(f, data.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

// The reader returns frames per call and 0 at the end. Samples are 8-bit, so one byte each, and
// only n * channels bytes of the block are kept. Mono at 16000 frames takes 48 full reads of 333
// frames, then one of 16, then a 0 that ends the loop.
std::vector<uint8_t> readAll(SoundFileReader& reader) {
    std::vector<uint8_t> out;
    // Room for 333 stereo frames; mono reads use half of it.
    std::vector<uint8_t> block(333 * 2);  // an odd size, as capture buffers may be
    while (const size_t n = reader.read(block.data(), 333)) {
        out.insert(out.end(), block.begin(),
                   block.begin() + static_cast<long>(n) * reader.channels());
    }
    return out;
}

struct Format {
    const char* name;
    int format;
    int rate;
    int channels;
    int tolerance;  // largest difference from the ideal 8-bit value
};

// Makes gtest print only the case name instead of the struct's bytes.
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.name;
}

class SoundFile : public ::testing::TestWithParam<Format> {};

// The tone at 8000 Hz, away from the file's two ends, is where it belongs in
// time and level: no delay from the filter, nothing lost or doubled.
TEST_P(SoundFile, ReadsAsTheSameSoundAtEightKilohertzEightBits) {
    const Format& f = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("tone");
    ASSERT_TRUE(writeTone(path, f.format, f.rate, f.channels, 2.0));
    SoundFileReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    EXPECT_EQ(reader.channels(), f.channels);
    EXPECT_EQ(reader.sampleRate(), f.rate);
    // Two seconds of tone give a length of 2000 ms at the file's own rate.
    EXPECT_EQ(reader.lengthMs(), 2000);
    const std::vector<uint8_t> got = readAll(reader);
    const auto frames = static_cast<long>(got.size()) / f.channels;
    // Conversion may add or drop a frame or two at the ends; 2 s at 8000 Hz is 16000.
    EXPECT_NEAR(frames, 16000, 2);
    int worst = 0;
    // Skips 400 frames, 50 ms at 8000 Hz, at each end. The min with 16000 keeps indexing inside
    // got when fewer frames came back.
    for (long i = 400; i < std::min<long>(frames, 16000) - 400; ++i) {
        for (int c = 0; c < f.channels; ++c) {
            // The same tone sampled at i / 8000 s, scaled by 128 and centred on 128; at t = 0 that
            // is exactly 128. Comparing at the same instant catches any time shift.
            const long ideal = std::lround(tone(c, i / 8000.0) * 128) + 128;
            worst = std::max<int>(worst,
                                  std::abs(got[static_cast<size_t>(i * f.channels + c)] - ideal));
        }
    }
    EXPECT_LE(worst, f.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoundFile,
    ::testing::Values(Format{"float8k", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, 0},
                      Format{"flac44k1stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 1},
                      Format{"float48k", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 1},
                      Format{"pcm24at22k05", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 2, 1},
                      Format{"aiff16k", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16000, 1, 1},
                      Format{"ogg32k", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 32000, 1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundFileRefused, MoreThanTwoChannelsAndNonSoundFiles) {
    QTemporaryDir dir;
    // Six channels: every channel after the first carries the 1100 Hz tone.
    ASSERT_TRUE(writeTone(dir.filePath("six"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 6, 0.1));
    QFile text(dir.filePath("text"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not sound at all, just words\n");
    text.close();
    SoundFileReader reader;
    EXPECT_FALSE(reader.open(dir.filePath("six")));
    EXPECT_EQ(reader.error(), "不支持的声道数 6（需要 1 或 2）");
    // For a file that is not sound, any non-empty error is accepted.
    EXPECT_FALSE(reader.open(dir.filePath("text")));
    EXPECT_FALSE(reader.error().isEmpty());
    // A missing file is only required to fail, with no particular text.
    EXPECT_FALSE(reader.open(dir.filePath("missing")));
    // After the failed opens nothing is open, so reading yields 0 frames and the null buffer goes
    // unused.
    EXPECT_EQ(reader.read(nullptr, 100), 0u);
}

TEST(LibraryPlayback, OtherSoundFilesPlayAsTheRecorderHearsThem) {
    QTemporaryDir dir;
    const QString flac = dir.filePath("a.flac");
    // 1.5 s of stereo at 44100 Hz; after loading, 1.5 × 8000 = 12000 frames at 8000 Hz 8-bit,
    // still two channels.
    ASSERT_TRUE(writeTone(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 1.5));
    PcmSound sound;
    QString error;
    ASSERT_TRUE(LoadPcmSound(flac, sound, &error)) << error.toStdString();
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.sampleRate, 8000u);
    EXPECT_EQ(sound.bitsPerSample, 8);
    EXPECT_NEAR(sound.frames(), 12000, 2);

    // Text under a .wav name must be refused.
    QFile text(dir.filePath("b.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain words");
    text.close();
    EXPECT_FALSE(LoadPcmSound(dir.filePath("b.wav"), sound, &error));
    EXPECT_EQ(error, "不是 WAV 文件") << "our own reader's reason for a file nothing reads";
}

}  // namespace
