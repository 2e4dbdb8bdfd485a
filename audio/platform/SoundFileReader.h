#pragma once
// Any sound file libsndfile reads (WAV of any PCM or float format, FLAC,
// Ogg, AIFF, ...), one or two channels at any rate, delivered in the
// program's sound (8000 Hz unsigned 8-bit unless asked otherwise) in the
// file's own channel count.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/platform/SampleFormat.h"

class Resampler;
struct sf_private_tag;
namespace sndfile {
struct Calls;
}

class SoundFileReader {
public:
    SoundFileReader();
    ~SoundFileReader();

    // False with error() set when the file cannot be read or has more than
    // two channels.
    bool open(const QString& path, const SampleFormat& out = {});
    const QString& error() const { return error_; }

    int channels() const { return channels_; }
    int sampleRate() const { return rate_; }
    const SampleFormat& output() const { return outFormat_; }
    // The file's length as given by its header (0 when it does not say).
    int64_t lengthMs() const;

    // Up to `frames` output frames (interleaved, each sample
    // output().bytesPerSample() bytes); 0 once the file has ended.
    size_t read(uint8_t* dst, size_t frames);

private:
    bool fill(size_t frames);
    void close();

    const sndfile::Calls* sf_ = nullptr;
    sf_private_tag* file_ = nullptr;
    std::unique_ptr<Resampler> resampler_;
    int channels_ = 0;
    int rate_ = 0;
    SampleFormat outFormat_;
    int64_t fileFrames_ = 0;
    bool ended_ = false;
    QString error_;
    std::vector<float> in_;
    std::vector<float> out_;  // converted frames not yet delivered
    size_t outPos_ = 0;       // in floats
};
