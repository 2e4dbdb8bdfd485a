#include "web/LevelStrip.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio/platform/SoundFileReader.h"
#include "audio/platform/WavReader.h"

namespace web {
namespace {

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// The loudest sample of a frame block on the 0..255 scale.
int peakOf(const uint8_t* data, qint64 bytes, int bits) {
    int peak = 0;
    if (bits == 8) {
        for (qint64 i = 0; i < bytes; ++i) {
            peak = std::max(peak, std::abs(int(data[i]) - 128) * 2);
        }
    } else {
        for (qint64 i = 0; i + 1 < bytes; i += 2) {
            const int s = static_cast<int16_t>(data[i] | (data[i + 1] << 8));
            peak = std::max(peak, std::abs(s) >> 7);
        }
    }
    return std::min(peak, 255);
}

// A PCM WAV file (8-bit unsigned or 16-bit signed) read as it is; false when
// the file is not such a file, or when stopped.
bool wavPeaks(const QString& path, int stepMs, QByteArray* peaks, const std::atomic<bool>* stop) {
    WavReader wav;
    if (!wav.open(path)) {
        return false;
    }
    const WavInfo& info = wav.info();
    if (info.formatTag != WavReader::kFormatPcm ||
        (info.bitsPerSample != 8 && info.bitsPerSample != 16) || info.blockAlign == 0 ||
        info.sampleRate == 0) {
        return false;
    }
    const qint64 frames = std::max<qint64>(1, qint64(info.sampleRate) * stepMs / 1000);
    std::vector<uint8_t> block(static_cast<size_t>(frames * info.blockAlign));
    peaks->clear();
    for (qint64 got; (got = wav.read(block.data(), qint64(block.size()))) > 0;) {
        if (stopped(stop)) {
            return false;
        }
        peaks->append(static_cast<char>(peakOf(block.data(), got, info.bitsPerSample)));
    }
    return true;
}

// Any other file libsndfile reads (FLAC, Ogg Opus, ...), at its own rate
// in 16 bits: an 8-bit sample s becomes s * 256, so both sizes keep the
// WAV's scale.
bool decodedPeaks(const QString& path, int stepMs, QByteArray* peaks,
                  const std::atomic<bool>* stop) {
    SoundFileReader file;
    if (!file.open(path) || !file.open(path, SampleFormat{file.sampleRate(), 16})) {
        return false;
    }
    const auto frames =
        static_cast<size_t>(std::max<qint64>(1, qint64(file.sampleRate()) * stepMs / 1000));
    const auto bytesPerFrame = size_t(2) * static_cast<size_t>(file.channels());
    std::vector<uint8_t> block(frames * bytesPerFrame);
    peaks->clear();
    // A short read is the file's last block (the reader fills until it ends).
    for (size_t got; (got = file.read(block.data(), frames)) > 0;) {
        if (stopped(stop)) {
            return false;
        }
        peaks->append(static_cast<char>(peakOf(block.data(), qint64(got * bytesPerFrame), 16)));
    }
    return true;
}

}  // namespace

bool computePeaks(const QString& path, int stepMs, QByteArray* peaks,
                  const std::atomic<bool>* stop) {
    return wavPeaks(path, stepMs, peaks, stop) ||
           (!stopped(stop) && decodedPeaks(path, stepMs, peaks, stop));
}

LevelStrips::Strip LevelStrips::compute(const QString& path, const std::atomic<bool>* stop) {
    const QFileInfo file(path);
    Strip s{path, file.size(), file.lastModified(), {}, false};
    s.ok = computePeaks(path, kStepMs, &s.peaks, stop);
    return s;
}

QJsonObject LevelStrips::json(const QByteArray& peaks) {
    return QJsonObject{{"step", kStepMs}, {"peaks", QString::fromLatin1(peaks.toBase64())}};
}

const QByteArray* LevelStrips::kept(const QString& path) {
    const QFileInfo file(path);
    const auto known = std::find_if(strips_.begin(), strips_.end(), [&](const Strip& s) {
        return s.path == path && s.size == file.size() && s.modified == file.lastModified();
    });
    if (known == strips_.end()) {
        return nullptr;
    }
    strips_.splice(strips_.begin(), strips_, known);
    return &strips_.front().peaks;
}

const QByteArray* LevelStrips::keep(Strip strip) {
    if (!strip.ok) {
        return nullptr;
    }
    // An older strip of the same path goes: the file has changed since.
    std::erase_if(strips_, [&](const Strip& s) { return s.path == strip.path; });
    strips_.push_front(std::move(strip));
    if (strips_.size() > kKept) {
        strips_.pop_back();
    }
    return &strips_.front().peaks;
}

const QByteArray* LevelStrips::peaksOf(const QString& path) {
    if (const QByteArray* known = kept(path)) {
        return known;
    }
    return keep(compute(path));
}

}  // namespace web
