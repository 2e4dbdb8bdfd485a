/*
 * Reads any file libsndfile opens as float frames and changes the rate with a Resampler when it
 * differs from the requested one. It then quantises the samples to unsigned 8-bit or signed
 * little-endian 16-bit. open() loads the library, checks channels and rate and sets up the
 * resampler. read() calls fill(), which pulls blocks into out_ until enough frames wait, and then
 * converts from outPos_ onwards.
 */
#include "audio/platform/SoundFileReader.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "audio/platform/Resampler.h"
#include "audio/platform/SndfileCalls.h"

namespace {
// The number of frames asked of libsndfile per read; in_ holds this many frames times the channel
// count.
constexpr size_t kReadFrames = 4096;
}

SoundFileReader::SoundFileReader() = default;

SoundFileReader::~SoundFileReader() {
    close();
}

void SoundFileReader::close() {
    if (file_) {
        sf_->close(file_);
        file_ = nullptr;
    }
    resampler_.reset();
}

bool SoundFileReader::open(const QString& path, const SampleFormat& out) {
    // Reopening first drops any previous file and resampler.
    close();
    outFormat_ = out;
    // A failed library load leaves its reason in error_.
    sf_ = sndfile::calls(&error_);
    if (!sf_) {
        return false;
    }
    SF_INFO info{};
    file_ = sf_->open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file_) {
        // sf_strerror with a null file gives the reason the last open failed.
        error_ = QString::fromLocal8Bit(sf_->strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.channels > 2) {
        error_ = QCoreApplication::translate("SoundFile", "不支持的声道数 %1（需要 1 或 2）")
                     .arg(info.channels);
        close();
        return false;
    }
    if (info.samplerate <= 0) {
        error_ = QCoreApplication::translate("SoundFile", "没有采样率");
        close();
        return false;
    }
    channels_ = info.channels;
    rate_ = info.samplerate;
    fileFrames_ = info.frames;
    // For example, a 44100 Hz file asked for at 8000 Hz gets a resampler, while an 8000 Hz file is
    // copied through unchanged.
    if (rate_ != out.rate) {
        resampler_ = std::make_unique<Resampler>(rate_, out.rate, channels_);
        if (!resampler_->ok()) {
            error_ = QCoreApplication::translate("SoundFile", "无法将 %1 Hz 转换为 %2 Hz")
                         .arg(rate_)
                         .arg(out.rate);
            close();
            return false;
        }
    }
    // A float file that goes beyond full scale is clipped, not wrapped.
    sf_->command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

int64_t SoundFileReader::lengthMs() const {
    // For example, 88200 frames at 44100 Hz give 2000 ms; an unknown or zero frame count gives 0.
    return rate_ > 0 && fileFrames_ > 0 ? fileFrames_ * 1000 / rate_ : 0;
}

// Converts until `frames` output frames wait or the file has ended.
bool SoundFileReader::fill(size_t frames) {
    const auto ch = static_cast<size_t>(channels_);
    // The floats delivered by the last read are erased here, so out_ starts with undelivered
    // samples.
    if (outPos_ > 0) {
        out_.erase(out_.begin(), out_.begin() + static_cast<ptrdiff_t>(outPos_));
        outPos_ = 0;
    }
    while (out_.size() < frames * ch && !ended_ && file_) {
        in_.resize(kReadFrames * ch);
        const sf_count_t got = sf_->readfFloat(file_, in_.data(), kReadFrames);
        const auto n = static_cast<size_t>(std::max<sf_count_t>(got, 0));
        if (!resampler_) {
            out_.insert(out_.end(), in_.begin(), in_.begin() + static_cast<ptrdiff_t>(n * ch));
        } else {
            resampler_->process(in_.data(), n, out_);
        }
        // A read of zero frames, or an error clamped to zero, ends the file; the resampler then
        // releases what it still holds.
        if (n == 0) {
            ended_ = true;
            if (resampler_) {
                resampler_->flush(out_);
            }
        }
    }
    return !out_.empty();
}

size_t SoundFileReader::read(uint8_t* dst, size_t frames) {
    if (!fill(frames)) {
        return 0;
    }
    const auto ch = static_cast<size_t>(channels_);
    // Fewer than `frames` come back only near the end of the file.
    const size_t n = std::min(frames, out_.size() / ch);
    if (outFormat_.bits == 16) {
        // A 16-bit file read as floats gives its samples back exactly.
        for (size_t i = 0; i < n * ch; ++i) {
            // -1.0 maps to -32768 and anything at or above 1.0 clamps to 32767; the low byte is
            // written first.
            const long v = std::clamp(std::lround(out_[outPos_ + i] * 32768.0f), -32768L, 32767L);
            dst[2 * i] = static_cast<uint8_t>(v & 0xFF);
            dst[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    } else {
        for (size_t i = 0; i < n * ch; ++i) {
            // The 8-bit output is offset by 128, so 0.0 becomes 128 and -1.0 becomes 0.
            const long v = std::lround(out_[outPos_ + i] * 128.0f) + 128;
            dst[i] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
        }
    }
    outPos_ += n * ch;
    return n;
}
