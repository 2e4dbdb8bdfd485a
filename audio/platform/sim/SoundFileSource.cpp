/*
 * Opens a sound file through SoundFileReader in a chosen output sample format and hands its frames
 * to a simulated wave-in. begin accepts the device only when its bits and rate equal the reader's
 * output and it has one or two channels. read passes frames straight through when the channel
 * counts agree. Otherwise it reads into frames_ and averages a pair into mono or copies mono into
 * both channels.
 */
#include "audio/platform/sim/SoundFileSource.h"

namespace wave::sim {

std::unique_ptr<SoundFileSource> SoundFileSource::open(const QString& path, QString& error,
                                                       const SampleFormat& sound) {
    auto source = std::make_unique<SoundFileSource>();
    if (!source->reader_.open(path, sound)) {
        error = source->reader_.error();
        return nullptr;
    }
    return source;
}

MMResult SoundFileSource::begin(const WaveFormat& format) {
    const SampleFormat& out = reader_.output();
    if (format.bitsPerSample != out.bits ||
        format.samplesPerSec != static_cast<uint32_t>(out.rate) ||
        (format.channels != 1 && format.channels != 2)) {
        return WAVERR_BADFORMAT;
    }
    outChannels_ = format.channels;
    return MMSYSERR_NOERROR;
}

size_t SoundFileSource::read(uint8_t* dst, size_t bytes) {
    const auto width = static_cast<size_t>(reader_.output().bytesPerSample());
    // Whole output frames only: 1000 bytes at stereo 16-bit is 1000 / 4 = 250 frames, and any
    // leftover bytes stay unwritten.
    const size_t frames = bytes / (outChannels_ * width);
    const auto inChannels = static_cast<size_t>(reader_.channels());
    if (inChannels == outChannels_) {
        // Matching channel counts let the reader write into dst directly, with no scratch copy.
        return reader_.read(dst, frames) * outChannels_ * width;
    }
    // The scratch holds the same frame count at the file's channel count.
    frames_.resize(frames * inChannels * width);
    const size_t got = reader_.read(frames_.data(), frames);
    for (size_t f = 0; f < got; ++f) {
        if (outChannels_ == 1) {  // two into one
            // Integer average of the pair: 8-bit 100 and 201 give 150, and 16-bit -3 and 2 give 0,
            // since division truncates toward zero.
            putSample(dst, f, (sampleAt(2 * f) + sampleAt(2 * f + 1)) / 2);
        } else {  // one into both
            putSample(dst, 2 * f, sampleAt(f));
            putSample(dst, 2 * f + 1, sampleAt(f));
        }
    }
    return got * outChannels_ * width;
}

int SoundFileSource::sampleAt(size_t i) const {
    if (reader_.output().bits == 8) {
        return frames_[i];
    }
    // Joins two bytes low byte first, then sign-extends through int16_t. 8-bit samples stay
    // unsigned 0..255, so their average stays in that range.
    return static_cast<int16_t>(frames_[2 * i] | frames_[2 * i + 1] << 8);
}

void SoundFileSource::putSample(uint8_t* dst, size_t i, int v) const {
    if (reader_.output().bits == 8) {
        dst[i] = static_cast<uint8_t>(v);
        return;
    }
    // Low byte first, matching how sampleAt reads it back.
    dst[2 * i] = static_cast<uint8_t>(v & 0xFF);
    dst[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace wave::sim
