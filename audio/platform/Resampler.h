#pragma once
// Sample-rate conversion of interleaved float frames through libsoxr (high
// quality: its filter keeps everything above the lower Nyquist frequency out,
// whatever ALSA plugins are installed).
#include <cstddef>
#include <vector>

struct soxr;

class Resampler {
public:
    Resampler(double inRate, double outRate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts `frames` input frames; appends the interleaved output.
    void process(const float* in, size_t frames, std::vector<float>& out);
    // Appends what the filter still holds at the end of the input.
    void flush(std::vector<float>& out);
    bool ok() const;

private:
    soxr* soxr_ = nullptr;
    int channels_;
    double ratio_;
};
