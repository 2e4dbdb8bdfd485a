#pragma once
// A sound file of any format libsndfile reads, delivered to a simulated
// wave-in opened at 8000 Hz, 8 bits, in one or two channels.
#include <QString>
#include <memory>
#include <vector>

#include "audio/SoundFileReader.h"
#include "audio/platform/sim/SimWave.h"

namespace wave::sim {

class SoundFileSource : public SampleSource {
public:
    // Null with `error` set when the file cannot feed the recorder.
    static std::unique_ptr<SoundFileSource> open(const QString& path, QString& error);

    MMResult begin(const WaveFormat& format) override;
    size_t read(uint8_t* dst, size_t bytes) override;
    const SoundFileReader& reader() const { return reader_; }

private:
    SoundFileReader reader_;
    uint16_t outChannels_ = 1;
    std::vector<uint8_t> frames_;
};

}  // namespace wave::sim
