#include "audio/platform/sim/SoundFileSource.h"

namespace wave::sim {

std::unique_ptr<SoundFileSource> SoundFileSource::open(const QString& path, QString& error) {
    auto source = std::make_unique<SoundFileSource>();
    if (!source->reader_.open(path)) {
        error = source->reader_.error();
        return nullptr;
    }
    return source;
}

MMResult SoundFileSource::begin(const WaveFormat& format) {
    if (format.bitsPerSample != 8 || format.samplesPerSec != SoundFileReader::kOutRate ||
        (format.channels != 1 && format.channels != 2)) {
        return WAVERR_BADFORMAT;
    }
    outChannels_ = format.channels;
    return MMSYSERR_NOERROR;
}

size_t SoundFileSource::read(uint8_t* dst, size_t bytes) {
    const size_t frames = bytes / outChannels_;
    const auto inChannels = static_cast<size_t>(reader_.channels());
    if (inChannels == outChannels_) {
        return reader_.read(dst, frames) * outChannels_;
    }
    frames_.resize(frames * inChannels);
    const size_t got = reader_.read(frames_.data(), frames);
    for (size_t f = 0; f < got; ++f) {
        if (outChannels_ == 1) {  // two into one
            dst[f] = static_cast<uint8_t>((frames_[2 * f] + frames_[2 * f + 1]) / 2);
        } else {  // one into both
            dst[2 * f] = dst[2 * f + 1] = frames_[f];
        }
    }
    return got * outChannels_;
}

}  // namespace wave::sim
