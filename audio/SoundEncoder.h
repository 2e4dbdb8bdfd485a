#pragma once
// Compressed recordings made from the recorder's PCM: FLAC (lossless)
// through libsndfile, or Opus in Ogg through libopus (OggOpusEncoder), one
// channel, encoded into memory. The finished bytes are written like any
// other recording file.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/OggOpusEncoder.h"

struct sf_private_tag;
namespace sndfile {
struct Calls;
}

enum class Codec { Flac, Opus };

struct EncodeFormat {
    Codec codec = Codec::Flac;
    int sampleRate = 8000;
    int bits = 8;       // 8: unsigned samples; 16: signed little-endian
    int opusKbps = 16;  // Opus only: the target bit rate
    // Opus only: libopus's complexity (0-10), and CELT alone (its restricted
    // low-delay application) rather than SILK for speech. CELT at 1 costs a
    // third to two thirds of SILK's least work and decodes about as close to
    // the speech as CELT at 10; at 0 it leaves holes in the spectrum
    // (bench/README.md).
    int opusComplexity = 1;
    bool opusCeltOnly = true;
    int opusPacketMs = OggOpusEncoder::kPacketMs;  // Opus only: 10, 20, 40 or 60 ms a packet
};

class SoundEncoder {
public:
    SoundEncoder();
    ~SoundEncoder();
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    // False with `error` set when the codec's library is missing or refuses the format.
    bool begin(const EncodeFormat& format, QString* error);
    // PCM as the recorder keeps it; a 16-bit byte left over waits for its pair.
    bool write(const uint8_t* pcm, size_t bytes);
    // The whole encoded file; empty with `error` set when encoding failed.
    QByteArray finish(QString* error);

    struct Memory {
        QByteArray bytes;
        int64_t pos = 0;
    };

private:
    bool beginOpus(const EncodeFormat& format, QString* error);
    bool writeSamples(const short* samples, size_t count);
    void close();

    static constexpr size_t kBlock = 4096;  // samples converted at a time

    const sndfile::Calls* sf_ = nullptr;
    sf_private_tag* file_ = nullptr;
    EncodeFormat format_;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<OggOpusEncoder> opus_;
    std::vector<short> frames_;  // one block of samples as the codecs take them
    int pendingByte_ = -1;       // the low byte of a 16-bit sample split between writes
    bool failed_ = false;
};

// The libsndfile format code of a codec at that sample size.
int sndfileFormat(const EncodeFormat& format);
