/*
 * Turns the recorder's raw PCM bytes into one compressed mono file in memory. begin chooses the
 * back end: an OggOpusEncoder for Opus, or libsndfile writing FLAC through the virtual I/O
 * callbacks below into a Memory buffer. write converts 8-bit unsigned or 16-bit little-endian
 * bytes to 16-bit samples a block at a time, holding back a split byte, and writeSamples passes
 * them on. finish closes the back end and hands over the bytes.
 */
#include "audio/SoundEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "audio/OggOpusEncoder.h"
#include "audio/platform/SndfileCalls.h"

namespace {

using Memory = SoundEncoder::Memory;

Memory& memoryOf(void* user) {
    return *static_cast<Memory*>(user);
}

sf_count_t memoryLength(void* user) {
    return memoryOf(user).bytes.size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    Memory& m = memoryOf(user);
    // Offsets count from the current position for SEEK_CUR, from the end for SEEK_END, and from 0
    // otherwise. A negative result is clamped to 0, and a position past the end stays until a
    // write covers it.
    const int64_t base = whence == SEEK_CUR ? m.pos : whence == SEEK_END ? m.bytes.size() : 0;
    m.pos = std::max<int64_t>(0, base + offset);
    return m.pos;
}

sf_count_t memoryRead(void* ptr, sf_count_t count, void* user) {
    Memory& m = memoryOf(user);
    // Copies only what lies between pos and the end, and nothing when pos is at or past the end;
    // for example, 100 bytes with pos 90 and count 20 copies 10.
    const int64_t n = std::clamp<int64_t>(m.bytes.size() - m.pos, 0, count);
    std::memcpy(ptr, m.bytes.constData() + m.pos, static_cast<size_t>(n));
    m.pos += n;
    return n;
}

sf_count_t memoryWrite(const void* ptr, sf_count_t count, void* user) {
    Memory& m = memoryOf(user);
    const int64_t end = m.pos + count;
    // A write past the end grows the buffer to cover it.
    if (end > m.bytes.size()) {
        m.bytes.resize(end);
    }
    std::memcpy(m.bytes.data() + m.pos, ptr, static_cast<size_t>(count));
    m.pos = end;
    return count;
}

sf_count_t memoryTell(void* user) {
    return memoryOf(user).pos;
}

}  // namespace

int sndfileFormat(const EncodeFormat& format) {
    // Any width other than 16 takes the signed 8-bit subtype.
    return SF_FORMAT_FLAC | (format.bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_S8);
}

SoundEncoder::SoundEncoder() = default;

SoundEncoder::~SoundEncoder() {
    close();
}

void SoundEncoder::close() {
    opus_.reset();
    if (file_) {
        sf_->close(file_);
        file_ = nullptr;
    }
}

bool SoundEncoder::begin(const EncodeFormat& format, QString* error) {
    close();
    format_ = format;
    failed_ = false;
    pendingByte_ = -1;
    // Each file gets a fresh buffer, which the callbacks receive as their user pointer.
    memory_ = std::make_unique<Memory>();
    if (format.codec == Codec::Opus) {
        return beginOpus(format, error);
    }
    QString problem;
    sf_ = sndfile::calls(&problem);
    if (!sf_) {
        if (error) {
            *error = problem;
        }
        return false;
    }
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = 1;
    info.format = sndfileFormat(format);
    // One table serves every encoder; each file's state travels in the user pointer.
    static SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    file_ = sf_->openVirtual(&io, SFM_WRITE, &info, memory_.get());
    if (!file_) {
        if (error) {
            *error = QString::fromLocal8Bit(sf_->strerror(nullptr));
        }
        return false;
    }
    return true;
}

bool SoundEncoder::beginOpus(const EncodeFormat& format, QString* error) {
    opus_ = std::make_unique<OggOpusEncoder>();
    OggOpusEncoder::Settings s;
    s.sampleRate = format.sampleRate;
    // Out-of-range rates and complexities are clamped rather than refused, so 300 kbps becomes
    // 256; the packet length is passed as given and checked by OggOpusEncoder.
    s.kbps = std::clamp(format.opusKbps, 6, 256);
    s.complexity = std::clamp(format.opusComplexity, 0, 10);
    s.celtOnly = format.opusCeltOnly;
    s.packetMs = format.opusPacketMs;
    QString problem;
    if (!opus_->begin(s, &problem)) {
        opus_.reset();
        if (error) {
            *error = problem;
        }
        return false;
    }
    return true;
}

bool SoundEncoder::write(const uint8_t* pcm, size_t bytes) {
    if ((!file_ && !opus_) || failed_) {
        return false;
    }
    // Byte order is low then high: a write ending in 0x34 followed by one starting with 0x12 gives
    // the sample 0x1234.
    if (format_.bits == 16 && pendingByte_ >= 0 && bytes > 0) {
        const auto joined = static_cast<short>(pendingByte_ | (pcm[0] << 8));
        pendingByte_ = -1;
        ++pcm;
        --bytes;
        if (!writeSamples(&joined, 1)) {
            return false;
        }
    }
    // A block at a time: a recording held in memory is never copied whole.
    const size_t width = format_.bits == 8 ? 1 : 2;
    frames_.resize(kBlock);
    while (bytes >= width) {
        const size_t count = std::min(bytes / width, kBlock);
        short* out = frames_.data();
        if (width == 1) {
            for (size_t i = 0; i < count; ++i) {
                // Unsigned 8-bit becomes signed 16-bit: 0 maps to -32768, 128 to 0 and 255 to
                // 32512.
                out[i] = static_cast<short>((pcm[i] - 128) * 256);
            }
        } else if constexpr (std::endian::native == std::endian::little) {
            // On a little-endian machine the bytes already are the samples.
            std::memcpy(out, pcm, count * 2);
        } else {
            for (size_t i = 0; i < count; ++i) {
                out[i] = static_cast<short>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
            }
        }
        if (!writeSamples(out, count)) {
            return false;
        }
        pcm += count * width;
        bytes -= count * width;
    }
    // Only 16-bit input can leave a byte here.
    if (bytes > 0) {
        pendingByte_ = pcm[0];
    }
    return true;
}

bool SoundEncoder::writeSamples(const short* samples, size_t count) {
    if (opus_) {
        // A failure sticks, so later writes return false at once.
        failed_ = !opus_->write(samples, count);
    } else {
        const auto n = static_cast<sf_count_t>(count);
        failed_ = sf_->writefShort(file_, samples, n) != n;
    }
    return !failed_;
}

QByteArray SoundEncoder::finish(QString* error) {
    if (opus_) {
        QByteArray file = opus_->finish(error);
        opus_.reset();
        return file;
    }
    if (!file_) {
        return {};
    }
    // The message is fetched before close() frees the handle it reads.
    const QString problem = failed_ ? QString::fromLocal8Bit(sf_->strerror(file_)) : QString();
    // Closing writes what the codec still holds and the final header.
    close();
    if (failed_) {
        if (error) {
            *error = problem;
        }
        return {};
    }
    // Moves the bytes out and leaves the buffer empty.
    return std::exchange(memory_->bytes, {});
}
