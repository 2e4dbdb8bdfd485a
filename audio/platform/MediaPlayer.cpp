/*
 * Loads a whole sound file into a PcmSound for playback. LoadPcmSound first tries WavReader and
 * copies an 8- or 16-bit, mono or stereo PCM data chunk as it is. A file WavReader cannot open, or
 * whose format it rejects, goes to loadOtherSound, which decodes it through SoundFileReader. The
 * WAV reason is reported only when that fallback fails too.
 */
#include "audio/platform/MediaPlayer.h"

#include <QCoreApplication>

#include "audio/platform/SoundFileReader.h"
#include "audio/platform/WavReader.h"

namespace {

// Another kind of sound file (FLAC, a float WAV, ...) plays as the recorder
// hears it, through the same reader as file input: 8000 Hz, 8 bits; a file
// at one of the wideband rates (16000, 48000 Hz) at its rate in 16 bits.
bool loadOtherSound(const QString& path, PcmSound& out) {
    SoundFileReader reader;
    if (!reader.open(path)) {
        return false;
    }
    // The first open learns the file's rate, and a wideband file is opened again asking for 16
    // bits at that rate.
    if (reader.sampleRate() == 16000 || reader.sampleRate() == 48000) {
        if (!reader.open(path, SampleFormat{reader.sampleRate(), 16})) {
            return false;
        }
    }
    const SampleFormat sound = reader.output();
    out.channels = static_cast<uint16_t>(reader.channels());
    out.sampleRate = static_cast<uint32_t>(sound.rate);
    out.bitsPerSample = static_cast<uint16_t>(sound.bits);
    out.data.clear();
    const int frameBytes = out.channels * sound.bytesPerSample();
    // The block holds 4096 frames, so stereo at 16 bits makes 16384 bytes.
    QByteArray block(4096 * frameBytes, '\0');
    // read returns a frame count, and 0 ends the loop.
    while (const size_t frames = reader.read(reinterpret_cast<uint8_t*>(block.data()), 4096)) {
        out.data.append(block.constData(), static_cast<qsizetype>(frames) * frameBytes);
    }
    return true;
}

}  // namespace

bool LoadPcmSound(const QString& path, PcmSound& out, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    WavReader reader;
    if (!reader.open(path)) {
        // The WAV reason is kept in case the other reader also fails.
        return loadOtherSound(path, out) || fail(reader.error());
    }
    const WavInfo& info = reader.info();
    if (info.formatTag != WavReader::kFormatPcm) {
        return loadOtherSound(path, out) ||
               fail(
                   QCoreApplication::translate("SoundFile", "压缩格式标记 %1").arg(info.formatTag));
    }
    if ((info.bitsPerSample != 8 && info.bitsPerSample != 16) || info.channels < 1 ||
        info.channels > 2 || info.sampleRate == 0) {
        return loadOtherSound(path, out) ||
               fail(QCoreApplication::translate("SoundFile",
                                                "不支持的 PCM 格式：%1 位，%2 声道，%3 Hz")
                        .arg(info.bitsPerSample)
                        .arg(info.channels)
                        .arg(info.sampleRate));
    }
    out.channels = info.channels;
    out.sampleRate = info.sampleRate;
    out.bitsPerSample = info.bitsPerSample;
    const int frameBytes = out.frameBytes();
    // Rounded down to whole frames: 1001 bytes at 4 bytes a frame loads 1000.
    const qint64 size = static_cast<qint64>(info.dataSize) / frameBytes * frameBytes;
    out.data.resize(size);
    const qint64 got = reader.read(reinterpret_cast<uint8_t*>(out.data.data()), size);
    // A short read, such as from a truncated file, is trimmed to whole frames again.
    out.data.resize(got < 0 ? 0 : got / frameBytes * frameBytes);
    return true;
}
