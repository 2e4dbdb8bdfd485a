/*
 * Reads and writes the program's files byte by byte and makes and analyses the sound played to it,
 * for the end-to-end tests. The le() and putLe() helpers hold the little-endian layout, and both
 * the library reader and writer use them. So do the WAV reader and writer. Readers report a
 * problem through fail(), which fills an optional reason, and then return nullopt. Speech comes
 * from the espeak-ng and sox tools run by runTool(). loudSpan(), locate() and peakLevel() read
 * unsigned 8-bit samples, in which 128 is silence.
 */
#include "tests/e2e/E2eFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#include "tests/support/TestFiles.h"

namespace e2e {

namespace {

using mgtest::readFile;

// Each text field is one length byte plus 128 text bytes padded with zeros, so 8 fields of 129
// bytes give kLibraryEntry's 1032.
constexpr int kTextMax = 128;
// Together with the two zero bytes appended after it, this text fills the 36 header bytes that
// come before the entry count.
constexpr char kHeaderText[] = "Kestrowmalin, Inc. Morrigalstane. ";

// Reads `bytes` bytes at `at`, lowest byte first; the loop goes from the top byte down and shifts
// each one in. E.g. 0x34 0x12 with bytes = 2 gives 0x1234. Expects at + bytes <= b.size().
uint32_t le(const QByteArray& b, int at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    }
    return v;
}

// Appends the lowest byte first; e.g. 0x1234 with bytes = 2 appends 0x34 and then 0x12.
void putLe(QByteArray& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

// Writes the reason only when the caller asked for one; it always returns false.
bool fail(QString* why, const QString& text) {
    if (why) {
        *why = text;
    }
    return false;
}

// Output and error output are merged, so a failure's text holds everything the tool printed. A
// timeout after 60 s, a crash or a non-zero exit code each count as failure.
bool runTool(const QString& program, const QStringList& args, QString* error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error) {
        *error = program + ": " + QString::fromLocal8Bit(p.readAll()) + p.errorString();
    }
    return ok;
}

}  // namespace

QByteArray gb(const QString& text) {
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString fromGb(const QByteArray& bytes) {
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

// ---- library file -------------------------------------------------------------

std::optional<std::vector<LibraryEntry>> readLibrary(const QString& path, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(why, "cannot open " + path);
        return std::nullopt;
    }
    const QByteArray b = f.readAll();
    // Anything shorter than 38 bytes cannot even hold the entry count.
    if (b.size() < kLibraryHeader) {
        fail(why, QString("only %1 bytes").arg(b.size()));
        return std::nullopt;
    }
    const QByteArray header = QByteArray(kHeaderText) + QByteArray(2, '\0');
    if (b.left(36) != header) {
        fail(why, "wrong header text");
        return std::nullopt;
    }
    // The count is the two bytes right after the 36-byte header.
    const int count = static_cast<int>(le(b, 36, 2));
    // The size must match exactly: e.g. 2 entries need 38 + 2 * 1032 = 2102 bytes. Extra bytes or
    // a cut-off entry both fail.
    if (b.size() != kLibraryHeader + kLibraryEntry * count) {
        fail(why, QString("%1 bytes for %2 entries").arg(b.size()).arg(count));
        return std::nullopt;
    }
    std::vector<LibraryEntry> entries;
    for (int i = 0; i < count; ++i) {
        LibraryEntry e;
        for (int field = 0; field < 8; ++field) {
            // Field f of entry i begins at 38 + i * 1032 + f * 129, at its length byte.
            const int at = kLibraryHeader + i * kLibraryEntry + field * (kTextMax + 1);
            const int len = static_cast<uint8_t>(b[at]);
            const QByteArray rest = b.mid(at + 1 + len, kTextMax - len);
            // Rejects a length above 128 and any non-zero byte left in the field after the text.
            if (len > kTextMax || rest.count('\0') != rest.size()) {
                fail(why, QString("entry %1 field %2: length %3 or bytes after the text")
                              .arg(i)
                              .arg(field)
                              .arg(len));
                return std::nullopt;
            }
            // Only the text is kept, without its padding.
            e[field] = b.mid(at + 1, len);
        }
        entries.push_back(e);
    }
    return entries;
}

QByteArray libraryBytes(const std::vector<LibraryEntry>& entries, int declaredCount) {
    QByteArray out(kHeaderText);
    out.append(2, '\0');
    // A declaredCount of 0 or more is written instead of the real count, so a header can disagree
    // with the entries. Only the low 16 bits are stored.
    putLe(out, static_cast<uint32_t>(declaredCount >= 0 ? declaredCount : int(entries.size())), 2);
    for (const LibraryEntry& e : entries) {
        for (const QByteArray& text : e) {
            // Texts longer than 128 bytes are cut so that every field stays 129 bytes.
            const int len = std::min<int>(text.size(), kTextMax);
            out.append(static_cast<char>(len));
            out.append(text.left(len));
            out.append(kTextMax - len, '\0');
        }
    }
    return out;
}

LibraryEntry makeEntry(const QString& fileName, const QString& date, const QString& time,
                       const QString& channel, const QString& length, const QString& listened,
                       const QString& comment) {
    // Field 6 is always stored empty, and the comment goes into field 7.
    return {gb(fileName), gb(date),     gb(time), gb(channel),
            gb(length),   gb(listened), {},       gb(comment)};
}

// ---- recordings ---------------------------------------------------------------

std::optional<QByteArray> readRecording(const QString& path, QString* why) {
    const QByteArray b = readFile(path);
    if (b.size() < 44) {
        fail(why, QString("%1: %2 bytes").arg(path).arg(b.size()));
        return std::nullopt;
    }
    // The data size sits at byte 40, and the RIFF size at byte 4 must equal 36 + n.
    const uint32_t n = le(b, 40, 4);
    // Accepts only PCM format 1, one channel, 8000 Hz, a byte rate of 8000, a block align of 1 and
    // 8 bits per sample.
    const bool canonical = b.left(4) == "RIFF" && le(b, 4, 4) == 36 + n &&
                           b.mid(8, 8) == "WAVEfmt " && le(b, 16, 4) == 16 && le(b, 20, 2) == 1 &&
                           le(b, 22, 2) == 1 && le(b, 24, 4) == 8000 && le(b, 28, 4) == 8000 &&
                           le(b, 32, 2) == 1 && le(b, 34, 2) == 8 && b.mid(36, 4) == "data";
    if (!canonical) {
        fail(why, path + ": not the canonical header");
        return std::nullopt;
    }
    // Compared as 64-bit values; the file must hold exactly the header plus n sample bytes.
    if (static_cast<qint64>(b.size()) != 44 + static_cast<qint64>(n)) {
        fail(why, QString("%1: %2 bytes, the header announces %3 samples")
                      .arg(path)
                      .arg(b.size())
                      .arg(n));
        return std::nullopt;
    }
    return b.mid(44);
}

bool writeWav(const QString& path, const QByteArray& left, const QByteArray* right) {
    QByteArray data;
    const int channels = right ? 2 : 1;
    if (right) {
        // Frames are interleaved left then right, and the shorter channel is padded with kSilence
        // up to the longer one's length.
        const qsizetype frames = std::max(left.size(), right->size());
        data.reserve(frames * 2);
        for (qsizetype i = 0; i < frames; ++i) {
            data.append(i < left.size() ? left[i] : char(kSilence));
            data.append(i < right->size() ? (*right)[i] : char(kSilence));
        }
    } else {
        data = left;
    }
    QByteArray f("RIFF");
    putLe(f, 36 + static_cast<uint32_t>(data.size()), 4);
    f.append("WAVEfmt ");
    putLe(f, 16, 4);
    putLe(f, 1, 2);
    putLe(f, static_cast<uint32_t>(channels), 2);
    putLe(f, kRate, 4);
    // One byte per sample, so the byte rate is the rate times channels, e.g. 16000 for stereo; the
    // block align on the next line is the channel count.
    putLe(f, static_cast<uint32_t>(kRate * channels), 4);
    putLe(f, static_cast<uint32_t>(channels), 2);
    putLe(f, 8, 2);
    f.append("data");
    putLe(f, static_cast<uint32_t>(data.size()), 4);
    f.append(data);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(f) == f.size();
}

QByteArray wavData(const QString& path) {
    const QByteArray b = readFile(path);
    // Starts after the 12-byte RIFF/WAVE header and walks the chunks until it finds "data"; it
    // returns empty when there is no data chunk.
    int at = 12;
    while (at + 8 <= b.size()) {
        const QByteArray id = b.mid(at, 4);
        const int size = static_cast<int>(le(b, at + 4, 4));
        if (id == "data") {
            return b.mid(at + 8, size);
        }
        // Chunks are padded to an even size, e.g. a size of 17 advances 8 + 17 + 1 = 26 bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}

// ---- sound --------------------------------------------------------------------

QByteArray speak(const QString& ssml, const QString& workDir, QString* error) {
    // The counter gives each call in this process its own pair of file names in workDir.
    static int count = 0;
    const QString raw = QDir(workDir).filePath(QString("speech%1-raw.wav").arg(++count));
    const QString eight = QDir(workDir).filePath(QString("speech%1.wav").arg(count));
    // -D -R: no dither and repeatable, so the same text gives the same bytes.
    if (!runTool("espeak-ng", {"-m", "-w", raw, ssml}, error) ||
        !runTool(
            "sox",
            {"-D", "-R", raw, "-r", "8000", "-c", "1", "-b", "8", "-e", "unsigned-integer", eight},
            error)) {
        return {};
    }
    // wavData() finds the data chunk in whatever header sox wrote.
    return wavData(eight);
}

QByteArray silence(double seconds) {
    // The sample count is truncated, e.g. 0.25 s gives 2000 bytes of 128.
    return QByteArray(static_cast<qsizetype>(seconds * kRate), char(kSilence));
}

LoudSpan loudSpan(const QByteArray& samples, int startLevel, int stopLevel) {
    LoudSpan span;
    for (int i = 0; i < samples.size(); ++i) {
        // Maps a sample to the program's unit: 255 gives 32512, 128 gives 0 and 0 gives -32768.
        const int level = (static_cast<uint8_t>(samples[i]) - 128) * 256;
        // first is fixed at the first sample reaching startLevel. After that, last moves to each
        // later sample strictly above stopLevel.
        if (span.first < 0 && level >= startLevel) {
            span.first = i;
        }
        if (span.first >= 0 && level > stopLevel) {
            span.last = i;
        }
    }
    return span;
}

std::optional<int> locate(const QByteArray& recording, const QByteArray& sound) {
    // 1200 samples is 0.15 s at 8000 Hz; a recording shorter than that is never located.
    constexpr int kStretch = 1200;
    if (recording.size() < kStretch) {
        return std::nullopt;
    }
    // A stretch around the loudest sample: speech, never plain silence that
    // would match anywhere.
    const auto loudest = std::max_element(recording.begin(), recording.end(), [](char a, char b) {
        return static_cast<uint8_t>(a) < static_cast<uint8_t>(b);
    });
    // Keeps the stretch inside the recording; e.g. with 5000 samples and the loudest at 4900, from
    // = 3800, and with the loudest at 100, from = 0.
    const int from = std::clamp(static_cast<int>(loudest - recording.begin()) - kStretch / 2, 0,
                                static_cast<int>(recording.size()) - kStretch);
    const qsizetype at = sound.indexOf(recording.mid(from, kStretch));
    if (at < 0) {
        return std::nullopt;
    }
    // The place where the recording's first sample falls in `sound`.
    return static_cast<int>(at) - from;
}

// Starts at 0, so input with no sample above 128 gives 0.
int peakLevel(const QByteArray& samples) {
    int peak = 0;
    for (char c : samples) {
        peak = std::max(peak, (static_cast<uint8_t>(c) - 128) * 256);
    }
    return peak;
}

}  // namespace e2e
