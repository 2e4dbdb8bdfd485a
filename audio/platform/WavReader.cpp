/*
 * Parses a RIFF/WAVE file chunk by chunk to find its format and data chunks, then reads sample
 * bytes from the data chunk. open() checks the 12-byte RIFF header and walks the chunks until both
 * have been seen or the file ends. It leaves the position at the first sample. fail() records a
 * translated reason and closes the file. read() and seek() stay inside the data chunk, with pos_
 * as the offset into it.
 */
#include "audio/platform/WavReader.h"

#include <QCoreApplication>
#include <array>
#include <cstring>

namespace {

// The reasons reach the user: Chinese at the source, English by translation.
const char* const kCannotOpen = QT_TRANSLATE_NOOP("SoundFile", "无法打开 %1：%2");
const char* const kNotWav = QT_TRANSLATE_NOOP("SoundFile", "不是 WAV 文件");
const char* const kTruncated = QT_TRANSLATE_NOOP("SoundFile", "文件头不完整");
const char* const kNoFormat = QT_TRANSLATE_NOOP("SoundFile", "没有格式块");
const char* const kNoData = QT_TRANSLATE_NOOP("SoundFile", "没有数据块");
const char* const kCannotRead = QT_TRANSLATE_NOOP("SoundFile", "无法读取采样数据");
const char* const kCompressed = QT_TRANSLATE_NOOP("SoundFile", "压缩格式标记 %1");
const char* const kSampleWidth =
    QT_TRANSLATE_NOOP("SoundFile", "不支持的采样位数 %1 位（需要 8 或 16）");
const char* const kChannelCount =
    QT_TRANSLATE_NOOP("SoundFile", "不支持的声道数 %1（需要 1 或 2）");
const char* const kSampleRate = QT_TRANSLATE_NOOP("SoundFile", "不支持的采样率 %1 Hz（需要 8000）");
const char* const kBlockAlign = QT_TRANSLATE_NOOP("SoundFile", "块对齐不一致 %1");

// Translates a marked source text at run time; QT_TRANSLATE_NOOP only marks the text for
// extraction.
QString reason(const char* source) {
    return QCoreApplication::translate("SoundFile", source);
}

constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMinFormatSize = 16;
constexpr uint32_t kExtensibleSize = 40;

// Decodes from raw bytes whatever the host byte order is; casting to uint8_t first stops a char
// from sign-extending.
uint16_t le16(const char* p) {
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

uint32_t le32(const char* p) {
    return static_cast<uint32_t>(le16(p)) | static_cast<uint32_t>(le16(p + 2)) << 16;
}

}  // namespace

// Always returns false, so callers can write return fail(...).
bool WavReader::fail(const QString& why) {
    error_ = why;
    file_.close();
    return false;
}

bool WavReader::open(const QString& path) {
    close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        return fail(reason(kCannotOpen).arg(path, file_.errorString()));
    }
    std::array<char, 12> riff{};
    const qint64 got = file_.read(riff.data(), riff.size());
    // A failed read returns -1; present clamps it so that memcmp compares only bytes that were
    // actually read.
    const auto present = static_cast<size_t>(qMax<qint64>(got, 0));
    // A file that starts like "RIFF" but ends early is cut, not foreign.
    if (got <= 0 || memcmp(riff.data(), "RIFF", qMin<size_t>(present, 4)) != 0) {
        return fail(reason(kNotWav));
    }
    // An 8-byte file that starts with RIFF, for example, is reported as truncated rather than as
    // not a WAV file.
    if (got < 12) {
        return fail(reason(kTruncated));
    }
    if (memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        return fail(reason(kNotWav));
    }

    bool haveFormat = false;
    bool haveData = false;
    const uint64_t fileSize = static_cast<uint64_t>(file_.size());
    while (!(haveFormat && haveData)) {
        std::array<char, 8> chunk{};
        const qint64 n = file_.read(chunk.data(), chunk.size());
        // A clean end between chunks stops the walk; any chunk still missing is reported after the
        // loop.
        if (n == 0) {
            break;
        }
        if (n < 8) {
            return fail(reason(kTruncated));
        }
        const uint32_t size = le32(chunk.data() + 4);
        const uint64_t body = static_cast<uint64_t>(file_.pos());
        if (memcmp(chunk.data(), "fmt ", 4) == 0) {
            // readFormat() consumes only part of the body; the seek to `next` below skips the
            // rest.
            if (!readFormat(size)) {
                return false;
            }
            haveFormat = true;
        } else if (memcmp(chunk.data(), "data", 4) == 0) {
            info_.dataOffset = body;
            info_.dataSize = size;
            // A data chunk that declares more than the file holds is clamped. For example, 100000
            // bytes declared at body 44 in a 50044-byte file leaves 50000 bytes and sets
            // truncated.
            if (body + size > fileSize) {
                info_.dataSize = fileSize - body;
                info_.truncated = true;
            }
            haveData = true;
        }
        // Chunks are word aligned: an odd size is followed by a pad byte.
        const uint64_t next = body + size + (size & 1u);
        // The end of the file or a failed seek ends the walk; a data chunk found just before still
        // counts.
        if (next >= fileSize || !file_.seek(static_cast<qint64>(next))) {
            break;
        }
    }
    if (!haveFormat) {
        return fail(reason(kNoFormat));
    }
    if (!haveData) {
        return fail(reason(kNoData));
    }
    // Leaves the file at the first sample byte; a failed seek is reported as a read error.
    return seek(0) || fail(reason(kCannotRead));
}

bool WavReader::readFormat(uint32_t size) {
    // A fmt body shorter than 16 bytes cannot hold the fields read below.
    if (size < kMinFormatSize) {
        return fail(reason(kTruncated));
    }
    // At most 40 bytes are read, which is enough for the extensible sub-format; open() seeks past
    // whatever remains.
    QByteArray f = file_.read(qMin<uint32_t>(size, kExtensibleSize));
    if (static_cast<uint32_t>(f.size()) < qMin<uint32_t>(size, kExtensibleSize)) {
        return fail(reason(kTruncated));
    }
    const char* p = f.constData();
    info_.formatTag = le16(p);
    info_.channels = le16(p + 2);
    info_.sampleRate = le32(p + 4);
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
    info_ = WavInfo{};
    error_.clear();
    pos_ = 0;
}

QString WavReader::checkRecorderInput() const {
    // The checks run in a fixed order, and the first one that fails gives the reason.
    if (info_.formatTag != kFormatPcm) {
        return reason(kCompressed).arg(info_.formatTag);
    }
    if (info_.bitsPerSample != 8 && info_.bitsPerSample != 16) {
        return reason(kSampleWidth).arg(info_.bitsPerSample);
    }
    if (info_.channels != 1 && info_.channels != 2) {
        return reason(kChannelCount).arg(info_.channels);
    }
    if (info_.sampleRate != 8000) {
        return reason(kSampleRate).arg(info_.sampleRate);
    }
    // For example, 2 channels of 16 bits need a block align of 4.
    if (info_.blockAlign != info_.channels * info_.bitsPerSample / 8) {
        return reason(kBlockAlign).arg(info_.blockAlign);
    }
    return {};
}

qint64 WavReader::read(uint8_t* dst, qint64 bytes) {
    // Reads never go past dataSize, so chunks after the data are never returned as samples.
    if (!file_.isOpen() || pos_ >= info_.dataSize) {
        return 0;
    }
    const qint64 want = qMin<qint64>(bytes, static_cast<qint64>(info_.dataSize - pos_));
    const qint64 got = file_.read(reinterpret_cast<char*>(dst), want);
    if (got <= 0) {
        return 0;
    }
    pos_ += static_cast<uint64_t>(got);
    return got;
}

bool WavReader::seek(uint64_t offset) {
    // An offset equal to dataSize is allowed and places the reader at the end of the data.
    if (!file_.isOpen() || offset > info_.dataSize ||
        !file_.seek(static_cast<qint64>(info_.dataOffset + offset))) {
        return false;
    }
    pos_ = offset;
    return true;
}
