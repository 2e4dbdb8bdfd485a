/*
 * Wraps a libsoxr resampler for interleaved 32-bit float frames at high quality. The constructor
 * drops the handle on error, so ok() reports false. process() feeds input and flush() drains the
 * filter; both go through run(), which appends output in pieces sized from the rate ratio.
 */
#include "audio/platform/Resampler.h"

#include <soxr.h>

#include <cmath>

Resampler::Resampler(double inRate, double outRate, int channels)
    : ratio_(outRate / inRate), channels_(channels) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_ = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &io, &quality,
                        nullptr);
    // On a creation error the handle is released and nulled, so run() then does nothing.
    if (error) {
        soxr_delete(soxr_);
        soxr_ = nullptr;
    }
}

Resampler::~Resampler() {
    soxr_delete(soxr_);
}

void Resampler::process(const float* in, size_t frames, std::vector<float>& out) {
    if (frames > 0) {
        run(in, frames, out);
    }
}

void Resampler::flush(std::vector<float>& out) {
    run(nullptr, 0, out);  // no input: the end of the stream
}

void Resampler::run(const float* in, size_t frames, std::vector<float>& out) {
    if (!soxr_) {
        return;
    }
    const auto ch = static_cast<size_t>(channels_);
    // Room per call is the expected output plus 64 frames of slack. For example, 4096 frames from
    // 44100 to 8000 Hz gives ceil(743.04) + 64 = 808 frames; a flush gives 64.
    const size_t room = static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio_)) + 64;
    size_t consumed = 0;
    do {
        const size_t at = out.size();
        out.resize(at + room * ch);
        size_t inDone = 0;
        size_t outDone = 0;
        soxr_process(soxr_, in ? in + consumed * ch : nullptr, frames - consumed, &inDone,
                     out.data() + at, room, &outDone);
        out.resize(at + outDone * ch);
        consumed += inDone;
        // At the end, soxr gives the rest in pieces until it has none.
        if (!in && outDone == 0) {
            break;
        }
        // With input, the loop ends once every frame is consumed and soxr filled less than the
        // room, so it had nothing more ready.
        if (in && consumed >= frames && outDone < room) {
            break;
        }
    } while (true);
}
