#pragma once
// Sample-rate conversion of interleaved float frames (libsoxr, high quality).
#include <cstddef>
#include <vector>

struct soxr;

class Resampler {
public:
    Resampler(double inRate, double outRate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends the interleaved output for `frames` input frames.
    void process(const float* in, size_t frames, std::vector<float>& out);
    // Appends what the filter still holds once the input has ended.
    void flush(std::vector<float>& out);
    bool ok() const { return soxr_ != nullptr; }

private:
    void run(const float* in, size_t frames, std::vector<float>& out);

    soxr* soxr_ = nullptr;
    double ratio_;
    int channels_;
};
