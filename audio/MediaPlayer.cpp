/*
 * Loads an uncompressed WAV file into a PcmSound. WavReader opens the file, only PCM of 8 or 16
 * bits, one or two channels and a nonzero rate is accepted, and the format fields are copied
 * before the sample data is read, trimmed to whole frames.
 */
#include "audio/MediaPlayer.h"

#include "audio/WavReader.h"

bool LoadPcmSound(const QString& path, PcmSound& out, QString* error) {
    // Stores the reason only when the caller passed an error string, and always yields false so
    // each check can return it directly.
    auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    WavReader reader;
    if (!reader.open(path)) {
        return fail(reader.error());
    }
    const WavInfo& info = reader.info();
    if (info.formatTag != WavReader::kFormatPcm) {
        return fail(QStringLiteral("compressed format tag %1").arg(info.formatTag));
    }
    if ((info.bitsPerSample != 8 && info.bitsPerSample != 16) || info.channels < 1 ||
        info.channels > 2 || info.sampleRate == 0) {
        return fail(QStringLiteral("unsupported PCM format: %1 bits, %2 channels, %3 Hz")
                        .arg(info.bitsPerSample)
                        .arg(info.channels)
                        .arg(info.sampleRate));
    }
    out.channels = info.channels;
    out.sampleRate = info.sampleRate;
    out.bitsPerSample = info.bitsPerSample;
    const int frameBytes = out.frameBytes();
    // The size to read is rounded down to whole frames; with frames of 4 bytes, a data size of
    // 1003 becomes 1000.
    const qint64 size = static_cast<qint64>(info.dataSize) / frameBytes * frameBytes;
    out.data.resize(size);
    const qint64 got = reader.read(reinterpret_cast<uint8_t*>(out.data.data()), size);
    // A short read keeps only the whole frames actually read, and a negative count leaves the data
    // empty; the load still returns true.
    out.data.resize(got < 0 ? 0 : got / frameBytes * frameBytes);
    return true;
}
