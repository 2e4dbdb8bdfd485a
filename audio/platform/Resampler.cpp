#include "audio/platform/Resampler.h"

#include <soxr.h>

#include <cmath>

namespace {

constexpr size_t kSlackFrames = 64;  // room for the filter's rounding per call

}  // namespace

Resampler::Resampler(double inRate, double outRate, int channels)
    : channels_(channels), ratio_(inRate > 0 ? outRate / inRate : 0) {
    if (inRate <= 0 || outRate <= 0 || channels <= 0) {
        return;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &io, &quality,
                        nullptr);
    if (error != nullptr) {
        soxr_delete(soxr_);
        soxr_ = nullptr;
    }
}

Resampler::~Resampler() {
    soxr_delete(soxr_);
}

bool Resampler::ok() const {
    return soxr_ != nullptr;
}

void Resampler::process(const float* in, size_t frames, std::vector<float>& out) {
    if (soxr_ == nullptr) {
        return;
    }
    const auto channels = static_cast<size_t>(channels_);
    while (frames > 0) {
        const size_t room = static_cast<size_t>(std::ceil(double(frames) * ratio_)) + kSlackFrames;
        const size_t start = out.size();
        out.resize(start + room * channels);
        size_t used = 0;
        size_t made = 0;
        if (soxr_process(soxr_, in, frames, &used, out.data() + start, room, &made) != nullptr) {
            out.resize(start);
            return;
        }
        out.resize(start + made * channels);
        in += used * channels;
        frames -= used;
        if (used == 0 && made == 0) {
            return;  // nothing moves: give up rather than spin
        }
    }
}

void Resampler::flush(std::vector<float>& out) {
    if (soxr_ == nullptr) {
        return;
    }
    const auto channels = static_cast<size_t>(channels_);
    for (;;) {
        const size_t start = out.size();
        out.resize(start + 1024 * channels);
        size_t made = 0;
        if (soxr_process(soxr_, nullptr, 0, nullptr, out.data() + start, 1024, &made) != nullptr) {
            made = 0;
        }
        out.resize(start + made * channels);
        if (made == 0) {
            return;
        }
    }
}
