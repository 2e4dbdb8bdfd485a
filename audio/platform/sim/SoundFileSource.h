#pragma once
// A sound file of any format libsndfile reads, delivered to a simulated
// wave-in opened in the program's sound (8000 Hz 8-bit unless asked
// otherwise), in one or two channels.
#include <QString>
#include <memory>
#include <vector>

#include "audio/platform/SoundFileReader.h"
#include "audio/platform/sim/SimWave.h"

namespace wave::sim {

class SoundFileSource : public SampleSource {
public:
    // Null with `error` set when the file cannot feed the recorder.
    static std::unique_ptr<SoundFileSource> open(const QString& path, QString& error,
                                                 const SampleFormat& sound = {});

    MMResult begin(const WaveFormat& format) override;
    size_t read(uint8_t* dst, size_t bytes) override;
    const SoundFileReader& reader() const { return reader_; }

private:
    int sampleAt(size_t i) const;  // of frames_, as the reader gave it
    void putSample(uint8_t* dst, size_t i, int v) const;

    SoundFileReader reader_;
    uint16_t outChannels_ = 1;
    std::vector<uint8_t> frames_;
};

}  // namespace wave::sim
