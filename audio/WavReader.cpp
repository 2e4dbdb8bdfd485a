/*
 * Reads the sample data of a RIFF WAVE file. open checks the RIFF and WAVE tags, then walks the
 * chunks until it has found both the format and data chunks, storing the format in info_ along
 * with the data chunk's offset and size. read and seek then stay inside the data chunk, with pos_
 * counting bytes from its start. A data chunk that claims more than the file holds is cut to what
 * is present and marked truncated. Failures close the file and leave the reason in error_.
 */
#include "audio/WavReader.h"

#include <array>
#include <cstring>

namespace {

constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMinFormatSize = 16;
constexpr uint32_t kExtensibleSize = 40;

uint16_t le16(const char* p) {
    // Bytes pass through uint8_t so a char above 0x7f does not sign-extend into the upper bits.
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

uint32_t le32(const char* p) {
    return static_cast<uint32_t>(le16(p)) | static_cast<uint32_t>(le16(p + 2)) << 16;
}

}  // namespace

bool WavReader::fail(const QString& why) {
    error_ = why;
    file_.close();
    return false;
}

bool WavReader::open(const QString& path) {
    close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot open %1: %2").arg(path, file_.errorString()));
    }
    std::array<char, 12> riff{};
    const qint64 got = file_.read(riff.data(), riff.size());
    // Only the bytes actually read are compared: a 3-byte file holding "RIF" matches and is
    // reported as truncated, while empty or different input is not WAV.
    const auto present = static_cast<size_t>(qMax<qint64>(got, 0));
    // A file that starts like "RIFF" but ends early is cut, not foreign.
    if (got <= 0 || memcmp(riff.data(), "RIFF", qMin<size_t>(present, 4)) != 0) {
        return fail(QStringLiteral("not a WAV file"));
    }
    if (got < 12) {
        return fail(QStringLiteral("truncated header"));
    }
    if (memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        return fail(QStringLiteral("not a WAV file"));
    }

    bool haveFormat = false;
    bool haveData = false;
    const uint64_t fileSize = static_cast<uint64_t>(file_.size());
    while (!(haveFormat && haveData)) {
        std::array<char, 8> chunk{};
        const qint64 n = file_.read(chunk.data(), chunk.size());
        // End of file between chunks ends the search, and the checks after the loop report what is
        // missing.
        if (n == 0) {
            break;
        }
        if (n < 8) {
            return fail(QStringLiteral("truncated header"));
        }
        const uint32_t size = le32(chunk.data() + 4);
        // The body starts just after the 8-byte chunk header.
        const uint64_t body = static_cast<uint64_t>(file_.pos());
        if (memcmp(chunk.data(), "fmt ", 4) == 0) {
            if (!readFormat(size)) {
                return false;
            }
            haveFormat = true;
        } else if (memcmp(chunk.data(), "data", 4) == 0) {
            info_.dataOffset = body;
            info_.dataSize = size;
            // Example: a 1000-byte file with the body at 44 and size 2000 gets dataSize 956 with
            // truncated set.
            if (body + size > fileSize) {
                info_.dataSize = fileSize - body;
                info_.truncated = true;
            }
            haveData = true;
        }
        // Chunks are word aligned: an odd size is followed by a pad byte.
        const uint64_t next = body + size + (size & 1u);
        // Stops at the end of the file or when a seek fails. The seek also skips whatever
        // readFormat left unread.
        if (next >= fileSize || !file_.seek(static_cast<qint64>(next))) {
            break;
        }
    }
    if (!haveFormat) {
        return fail(QStringLiteral("no format chunk"));
    }
    if (!haveData) {
        return fail(QStringLiteral("no data chunk"));
    }
    // Leaves the file at the start of the sample data.
    return seek(0) || fail(QStringLiteral("cannot read the sample data"));
}

bool WavReader::readFormat(uint32_t size) {
    // Fewer than 16 bytes cannot hold the fields read below.
    if (size < kMinFormatSize) {
        return fail(QStringLiteral("truncated header"));
    }
    // Reads at most 40 bytes, enough for the extensible layout.
    QByteArray f = file_.read(qMin<uint32_t>(size, kExtensibleSize));
    if (static_cast<uint32_t>(f.size()) < qMin<uint32_t>(size, kExtensibleSize)) {
        return fail(QStringLiteral("truncated header"));
    }
    const char* p = f.constData();
    info_.formatTag = le16(p);
    info_.channels = le16(p + 2);
    info_.sampleRate = le32(p + 4);
    // Offsets 8 to 11 hold the byte rate, which is not kept.
    info_.blockAlign = le16(p + 12);
    info_.bitsPerSample = le16(p + 14);
    // An extensible header names its real format in the sub-format's first word.
    if (info_.formatTag == kFormatExtensible && f.size() >= static_cast<int>(kExtensibleSize)) {
        info_.formatTag = le16(p + 24);
    }
    return true;
}

void WavReader::close() {
    file_.close();
    // This also clears error_, so open, which calls it first, starts without an old error.
    info_ = WavInfo{};
    error_.clear();
    pos_ = 0;
}

QString WavReader::checkRecorderInput() const {
    if (info_.formatTag != kFormatPcm) {
        return QStringLiteral("compressed format tag %1").arg(info_.formatTag);
    }
    if (info_.bitsPerSample != 8 && info_.bitsPerSample != 16) {
        return QStringLiteral("unsupported sample width %1 bits (need 8 or 16)")
            .arg(info_.bitsPerSample);
    }
    if (info_.channels != 1 && info_.channels != 2) {
        return QStringLiteral("unsupported channel count %1 (need 1 or 2)").arg(info_.channels);
    }
    if (info_.sampleRate != 8000) {
        return QStringLiteral("unsupported sample rate %1 Hz (need 8000)").arg(info_.sampleRate);
    }
    // Block align must equal one frame; for example, 2 channels of 16 bits give 4.
    if (info_.blockAlign != info_.channels * info_.bitsPerSample / 8) {
        return QStringLiteral("inconsistent block align %1").arg(info_.blockAlign);
    }
    // An empty string means the file is acceptable.
    return {};
}

qint64 WavReader::read(uint8_t* dst, qint64 bytes) {
    if (!file_.isOpen() || pos_ >= info_.dataSize) {
        return 0;
    }
    // Never reads past the data chunk, even when more chunks follow it.
    const qint64 want = qMin<qint64>(bytes, static_cast<qint64>(info_.dataSize - pos_));
    const qint64 got = file_.read(reinterpret_cast<char*>(dst), want);
    if (got <= 0) {
        return 0;
    }
    pos_ += static_cast<uint64_t>(got);
    return got;
}

bool WavReader::seek(uint64_t offset) {
    if (!file_.isOpen() || offset > info_.dataSize ||
        !file_.seek(static_cast<qint64>(info_.dataOffset + offset))) {
        return false;
    }
    pos_ = offset;
    return true;
}
