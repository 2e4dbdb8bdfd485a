#pragma once
// Ogg Opus, one channel, from 16-bit samples: libopus encodes packets of
// 10 to 60 ms at the samples' own rate (8, 12, 16, 24 or 48 kHz, so nothing
// is resampled), libogg pages them into memory. The last page trims the padding,
// so decoders give back exactly as many samples as were written.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct OpusEncoder;
namespace opus_ogg {
struct Calls;
}

class OggOpusEncoder {
public:
    // CELT codes 20 ms frames at most: libopus makes a 40 or 60 ms packet of
    // two or three such frames, each coded as alone. Longer packets give the
    // same decoded sound for the same work (CPU within the runs' spread,
    // instructions within 0.3 %), in files 1-2 % smaller; 20 ms keeps
    // every file as it was (bench/README.md).
    static constexpr int kPacketMs = 20;

    struct Settings {
        int sampleRate = 8000;
        int kbps = 16;
        int complexity = 1;        // 0 (least work) to 10
        bool celtOnly = true;      // CELT alone, or libopus's choice (SILK for speech)
        int packetMs = kPacketMs;  // 10, 20, 40 or 60
    };

    OggOpusEncoder();
    ~OggOpusEncoder();
    OggOpusEncoder(const OggOpusEncoder&) = delete;
    OggOpusEncoder& operator=(const OggOpusEncoder&) = delete;

    // False with `error` set when a library is missing or refuses the settings.
    bool begin(const Settings& settings, QString* error);
    bool write(const short* samples, size_t count);
    // The whole file; empty with `error` set when encoding failed.
    QByteArray finish(QString* error);

private:
    struct Stream;

    bool writeHeaders();
    bool encodeFrame(const short* frame, int64_t granule, bool last);
    bool packet(const unsigned char* data, long bytes, int64_t granule, bool first, bool last);
    void takePages(bool flush);
    void fail(const QString& why);
    void close();

    const opus_ogg::Calls* calls_ = nullptr;
    OpusEncoder* encoder_ = nullptr;
    Stream* stream_ = nullptr;
    Settings settings_;
    int frameSize_ = 0;    // samples per packet at the input rate
    int scale_ = 1;        // 48 kHz samples per input sample: Ogg Opus counts in those
    int lookahead_ = 0;    // input samples the encoder delays its output by
    int64_t written_ = 0;  // input samples written
    int64_t encoded_ = 0;  // input samples encoded, padding included
    int64_t packetNo_ = 0;
    std::vector<short> partial_;  // the start of the next frame
    QByteArray out_;
    QString error_;
};
