// Our Opus files in Debian's chromium: its own decoder (the web page's
// player) gives back as many samples as were recorded, within one 20 ms
// packet, at each rate and size the recorder writes.
#include <gtest/gtest.h>

#include "audio/SoundEncoder.h"
#include "audio/platform/SampleFormat.h"
#include "recording/RecordingFormat.h"
#include "tests/web/Chromium.h"

namespace {

QByteArray opusFile(const SampleFormat& sound, qsizetype count) {
    QByteArray pcm;
    for (qsizetype i = 0; i < count; ++i) {
        const int v = ((i / 9) % 2 ? 60 : -60) + static_cast<int>(i % 7);
        if (sound.bits == 8) {
            pcm.append(static_cast<char>(128 + v));
        } else {
            pcm.append(static_cast<char>((v * 256) & 0xff));
            pcm.append(static_cast<char>(((v * 256) >> 8) & 0xff));
        }
    }
    SoundEncoder encoder;
    QString error;
    if (!encoder.begin(RecordingFormat{RecordingFormat::Kind::Opus}.encodeFormat(sound), &error) ||
        !encoder.write(reinterpret_cast<const uint8_t*>(pcm.constData()),
                       static_cast<size_t>(pcm.size()))) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    return encoder.finish(&error);
}

TEST(OpusInChromium, DecodesToTheSamplesRecorded) {
    Chromium browser;
    QString error;
    ASSERT_TRUE(browser.start(&error)) << error.toStdString();
    const struct {
        SampleFormat sound;
        qsizetype count;
    } cases[] = {
        {{8000, 8}, 8000 * 2 + 37}, {{16000, 16}, 16000 * 2 + 1}, {{48000, 16}, 48000 + 959}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound.rate);
        const QByteArray file = opusFile(c.sound, c.count);
        ASSERT_FALSE(file.isEmpty());
        // Decoded at the recording's own rate, so no resampling changes the count.
        const QString js =
            QStringLiteral(
                "(async () => {"
                "  const bytes = Uint8Array.from(atob('%1'), ch => ch.charCodeAt(0));"
                "  const context = new OfflineAudioContext(1, 1, %2);"
                "  const sound = await context.decodeAudioData(bytes.buffer);"
                "  return sound.length; })()")
                .arg(QString::fromLatin1(file.toBase64()))
                .arg(c.sound.rate);
        const auto length = browser.eval(js, 30000);
        ASSERT_TRUE(length.has_value()) << "chromium did not decode it";
        EXPECT_NEAR(length->toDouble(), static_cast<double>(c.count), c.sound.rate / 50);
    }
}

}  // namespace
