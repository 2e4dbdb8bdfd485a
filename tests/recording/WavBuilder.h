#pragma once
// WAV files made by hand for the file-input tests.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/TestFiles.h"

namespace wavtest {

inline void le(QByteArray& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

// The little-endian 32-bit number at `at` (a WAV header's fields).
inline uint32_t le32At(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    }
    return v;
}

// A RIFF/WAVE file around `data`; `declaredData` overrides the data chunk's
// size field (a file cut short).
inline QByteArray wavFile(uint16_t channels, uint16_t bits, uint32_t rate, const QByteArray& data,
                          uint16_t formatTag = 1, std::optional<uint32_t> declaredData = {}) {
    const uint32_t dataSize = declaredData.value_or(static_cast<uint32_t>(data.size()));
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    QByteArray f("RIFF");
    le(f, 36 + dataSize, 4);
    f.append("WAVEfmt ");
    le(f, 16, 4);
    le(f, formatTag, 2);
    le(f, channels, 2);
    le(f, rate, 4);
    le(f, rate * align, 4);
    le(f, align, 2);
    le(f, bits, 2);
    f.append("data");
    le(f, dataSize, 4);
    f.append(data);
    return f;
}

struct Burst {
    int channel;  // 0 left (or the only channel), 1 right
    uint32_t fromFrame;
    uint32_t toFrame;  // exclusive
    uint8_t peak;
};

// 8-bit samples: quiet (values a little around 128, never above 130) with
// bursts whose samples swing up to `peak`. Each frame differs, so a copy in
// the wrong place is seen.
inline QByteArray eightBit(uint32_t frames, int channels, const std::vector<Burst>& bursts) {
    QByteArray d(static_cast<qsizetype>(frames) * channels, '\0');
    for (uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            uint8_t v = static_cast<uint8_t>(126 + (f * 3 + c) % 5);  // 126..130
            for (const Burst& b : bursts) {
                if (b.channel == c && f >= b.fromFrame && f < b.toFrame) {
                    v = (f % 8 == 0) ? b.peak : static_cast<uint8_t>(100 + (f % 50));
                }
            }
            d[static_cast<qsizetype>(f) * channels + c] = static_cast<char>(v);
        }
    }
    return d;
}

using mgtest::readFile;
using mgtest::writeFile;

// One channel of interleaved 8-bit data, frames [from, to).
inline QByteArray channelOf(const QByteArray& data, int channels, int channel, uint32_t from,
                            uint32_t to) {
    QByteArray out;
    for (uint32_t f = from; f < to; ++f) {
        out.append(data[static_cast<qsizetype>(f) * channels + channel]);
    }
    return out;
}

}  // namespace wavtest
