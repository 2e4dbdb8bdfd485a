#pragma once
// The files the program leaves behind, read strictly (every byte of the
// layout checked), and the sound played to it: spoken phrases and silence.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace e2e {

constexpr int kRate = 8000;          // samples per second of everything here
constexpr int kBufferFrames = 500;   // one capture buffer
constexpr int kLibraryHeader = 38;   // 36 header bytes and the entry count
constexpr int kLibraryEntry = 1032;  // eight fields of 1 + 128 bytes
constexpr uint8_t kSilence = 128;

// ---- the library file -----------------------------------------------------

using LibraryEntry = std::array<QByteArray, 8>;  // the texts, as stored bytes

// Reads database.dat; nullopt (and why) unless it is exactly 38 + 1032 * N
// bytes with the program's header, and every field has a length of at most
// 128 and zero bytes after its text.
std::optional<std::vector<LibraryEntry>> readLibrary(const QString& path, QString* why = nullptr);
// The bytes of a library file holding these entries.
QByteArray libraryBytes(const std::vector<LibraryEntry>& entries, int declaredCount = -1);
LibraryEntry makeEntry(const QString& fileName, const QString& date, const QString& time,
                       const QString& channel, const QString& length,
                       const QString& listened = QString::fromUtf8("否"),
                       const QString& comment = {});

QByteArray gb(const QString& text);       // GB18030 bytes
QString fromGb(const QByteArray& bytes);  // and back

// ---- recordings -------------------------------------------------------------

// The samples of a recording file; nullopt (and why) unless it is the
// canonical 44-byte header of 8000 Hz, 8-bit mono PCM followed by exactly
// the samples that header announces.
std::optional<QByteArray> readRecording(const QString& path, QString* why = nullptr);

// Writes an 8000 Hz 8-bit PCM file from one or two channels of samples
// (two are interleaved; the shorter one is padded with silence).
bool writeWav(const QString& path, const QByteArray& left, const QByteArray* right = nullptr);

// The sample data of any PCM WAV file (its data chunk).
QByteArray wavData(const QString& path);

// ---- sound --------------------------------------------------------------------

// Speech of espeak-ng (SSML allowed), as 8000 Hz unsigned 8-bit mono.
QByteArray speak(const QString& ssml, const QString& workDir, QString* error = nullptr);
QByteArray silence(double seconds);

// Where a channel's sound is loud enough to start a recording (a sample of
// at least `startLevel`) and where it last rose above `stopLevel`; levels
// in the program's unit (sample - 128) * 256.
struct LoudSpan {
    int first = -1;  // sample index, -1 when never loud enough
    int last = -1;
};
LoudSpan loudSpan(const QByteArray& samples, int startLevel, int stopLevel);

// Where `recording` lies inside `sound`: the offset at which a stretch from
// its middle is found byte for byte, minus that stretch's place in the
// recording; nullopt when it is not there.
std::optional<int> locate(const QByteArray& recording, const QByteArray& sound);

int peakLevel(const QByteArray& samples);

}  // namespace e2e
