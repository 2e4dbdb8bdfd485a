#pragma once
// Reads the format and the sample data of a RIFF/WAVE file.
#include <QFile>
#include <QString>
#include <cstdint>

struct WavInfo {
    uint16_t formatTag = 0;  // 1 = PCM (also for an extensible header with PCM data)
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    uint64_t dataOffset = 0;  // file position of the first sample byte
    uint64_t dataSize = 0;    // bytes of sample data actually present
    bool truncated = false;   // the data chunk is shorter than it declares
};

class WavReader {
public:
    static constexpr uint16_t kFormatPcm = 1;

    // Parses the chunks (skipping unknown ones). On failure error() names
    // what was found. Any PCM or non-PCM format is reported; see
    // checkRecorderInput() for what the capture engine can take.
    bool open(const QString& path);
    void close();

    const WavInfo& info() const { return info_; }
    const QString& error() const { return error_; }

    // "" when the file is 8- or 16-bit PCM, mono or stereo, 8000 Hz;
    // otherwise why not.
    QString checkRecorderInput() const;

    // Reads up to `bytes` of sample data from the current position; returns
    // the bytes read (0 at the end of the data).
    qint64 read(uint8_t* dst, qint64 bytes);
    // Moves to byte `offset` of the sample data.
    bool seek(uint64_t offset);
    uint64_t position() const { return pos_; }

private:
    bool fail(const QString& why);
    bool readFormat(uint32_t size);

    QFile file_;
    WavInfo info_;
    QString error_;
    uint64_t pos_ = 0;
};
