// FLAC and Opus recordings made by the program: from a file, live from a
// private PulseAudio server, and after a kill; and 16 kHz 16-bit recordings.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <limits>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/PulseServer.h"

namespace {

using namespace wavtest;

// The same time limit the shared program-run helpers use, reused here for every external decoder
// and live wait.
constexpr int kSafetyMs = mgtest::kProgramSafetyMs;

using Result = mgtest::ProgramResult;
using mgtest::runProgram;

// 8-bit unsigned samples of a FLAC file, decoded by the flac tool.
QByteArray flacSamples(const QString& path) {
    QProcess p;
    // The file is decoded to raw little-endian unsigned samples. For an 8-bit recording these
    // bytes can be compared directly with a WAV file's data, which follows its 44-byte header.
    p.start("flac",
            {"-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=unsigned", path});
    EXPECT_TRUE(p.waitForFinished(kSafetyMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Samples at 8000 Hz that opusdec decodes from an Opus file.
qsizetype opusSampleCount(const QString& path) {
    QProcess p;
    // opusdec writes 16-bit samples to stdout at the rate asked for, so the byte count halved is
    // the sample count. Opus is lossy, so callers compare only lengths.
    p.start("opusdec", {"--quiet", "--rate", "8000", path, "-"});
    EXPECT_TRUE(p.waitForFinished(kSafetyMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().size() / 2;
}

// The tolerance for Opus lengths against the WAV length is one frame of 160 samples.
constexpr qsizetype kOpusFrame = 160;  // 20 ms at 8000 Hz

class FormatRun : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Every run shares the fixture's temporary directory for its environment, so settings written
    // under dir/config reach the program.
    Result run(const QStringList& args) const {
        return runProgram(MG_PROGRAM, args, mgtest::privateEnvironment(dir));
    }

    // File name (without its suffix), length text and channel of each line.
    static QStringList recordingLines(const QString& out) {
        QStringList kept;
        for (QString line : out.split('\n', Qt::SkipEmptyParts)) {
            if (line.contains('\t')) {
                const qsizetype dot = line.indexOf('.');
                kept << line.left(dot) + line.mid(line.indexOf('\t'));
            }
        }
        return kept;
    }
};

// Left loud 1..13 s, right 3..14 s, 20 s in all.
QByteArray twoChannels() {
    // 160000 frames at 8000 Hz make 20 s. Frame 8000 is 1 s and frame 104000 is 13 s.
    return eightBit(160000, 2, {{0, 8000, 104000, 220}, {1, 24000, 112000, 220}});
}

TEST_F(FormatRun, FileInputGivesTheWavRunsRecordingsInEachFormat) {
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoChannels())));
    const QStringList common{"--input", dir.filePath("in.wav"), "--start", "2024-05-17 10:00:00"};
    // The WAV run is the reference: its lines and file names are what the FLAC and Opus runs must
    // reproduce.
    const Result wav = run(common + QStringList{"--records", dir.filePath("wav")});
    ASSERT_EQ(wav.exitCode, 0) << wav.err.toStdString();
    const QStringList expected = recordingLines(wav.out);
    ASSERT_EQ(expected.size(), 2) << wav.out.toStdString();
    const QStringList wavFiles = QDir(dir.filePath("wav")).entryList({"*.wav"}, QDir::Files);

    for (const char* format : {"flac", "opus"}) {
        SCOPED_TRACE(format);
        const QString recs = dir.filePath(format);
        const Result r = run(common + QStringList{"--records", recs, "--format", format});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(recordingLines(r.out), expected) << "same starts, lengths and channels";
        Library library(recs);
        ASSERT_TRUE(library.LoadDatabase());
        ASSERT_EQ(library.entries().size(), 2u);
        // No .journal-* files may remain once the run has encoded its recordings.
        EXPECT_TRUE(QDir(recs).entryList({".journal-*"}, QDir::Hidden | QDir::Files).isEmpty());
        for (const QString& wavName : wavFiles) {
            // Only the data after the 44-byte header is compared, because the encoded files hold
            // the samples, not the WAV header.
            const QByteArray samples = readFile(dir.filePath("wav/" + wavName)).mid(44);
            // chopped(3) keeps the dot, so "x.wav" becomes "x.flac" or "x.opus".
            const QString name = wavName.chopped(3) + format;
            ASSERT_TRUE(QFileInfo::exists(QDir(recs).filePath(name))) << name.toStdString();
            if (QString(format) == "flac") {
                EXPECT_EQ(flacSamples(QDir(recs).filePath(name)), samples) << "byte for byte";
            } else {
                EXPECT_NEAR(opusSampleCount(QDir(recs).filePath(name)), samples.size(), kOpusFrame);
            }
        }
    }
}

TEST_F(FormatRun, EncodedRecordingsReadBackThroughInputAndTheStoredFormatApplies) {
    // Left loud 1..13 s of 20 s, one channel.
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"),
                          wavFile(1, 8, 8000, eightBit(160000, 1, {{0, 8000, 104000, 220}}))));
    // No --format is given below, so the stored RecordingFormat decides the first run's output.
    ASSERT_TRUE(mgtest::writeSettingsFile(dir.filePath("config"),
                                          "[General]\nRecordingFormat=opus\nOpusBitrate=24\n"));
    const Result first = run({"--input", dir.filePath("in.wav"), "--records", dir.filePath("a"),
                              "--start", "2024-05-17 10:00:00"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList opus = QDir(dir.filePath("a")).entryList({"*.opus"}, QDir::Files);
    ASSERT_EQ(opus.size(), 1) << first.out.toStdString();

    // The Opus file as input, kept as FLAC: the same one recording.
    const Result again =
        run({"--input", dir.filePath("a/" + opus[0]), "--records", dir.filePath("b"), "--format",
             "flac", "--start", "2024-05-17 11:00:00"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    const QStringList flac = QDir(dir.filePath("b")).entryList({"*.flac"}, QDir::Files);
    ASSERT_EQ(flac.size(), 1) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains("1 recording kept")) << again.out.toStdString();
}

TEST_F(FormatRun, UnknownFormatsAndBitRatesAreRefused) {
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoChannels())));
    for (const QStringList& bad :
         {QStringList{"--format", "mp3"}, QStringList{"--opus-bitrate", "5"},
          QStringList{"--opus-bitrate", "x"}}) {
        // Each bad option must be refused with exit code 2 and named in the error. The records
        // directory must not be created, so nothing is written before the options are checked.
        const Result r = run(
            QStringList{"--input", dir.filePath("in.wav"), "--records", dir.filePath("r")} + bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(bad[0])) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("r")));
    }
}

// Live: a phrase spoken into the PulseAudio server becomes an Opus recording;
// a run killed while recording leaves journals that the next start encodes.
class LiveFormat : public FormatRun, public mgtest::LiveProgram {
protected:
    // A private sound server. SetUp needs it running, and the phrases are played into it.
    mgtest::PulseServer pulse;

    LiveFormat() : LiveProgram(kSafetyMs) {}

    QString recs() const { return dir.filePath("recs"); }

    void SetUp() override {
        // Without the server no live capture is possible, so the test stops here.
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        // Right: one recording per phrase; left: starts on silence and runs
        // for the longest Break the settings allow (10 s below the top Stop).
        ASSERT_TRUE(mgtest::writeSettingsFile(dir.filePath("config"),
                                              "[General]\nMixerMode=1\n"
                                              "LStart=0\nLStop=31000\nLBreak=10\nLCancel=1\n"
                                              "RStart=8000\nRStop=2000\nRBreak=1\nRCancel=1\n"));
    }
    void TearDown() override { killProgram(); }
    void start(const QString& format, const QStringList& extra = {}) {
        lines.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // PULSE_SERVER
        // LC_ALL=C keeps the program's lines in English, as the waits below match them by text.
        env.insert("LC_ALL", "C");
        // The settings written in SetUp are found through XDG_CONFIG_HOME.
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        program.setProcessEnvironment(env);
        // --headless runs without a window. The records directory and format come from the test.
        program.start(MG_PROGRAM,
                      QStringList{"--headless", "--records", recs(), "--format", format} + extra);
        ASSERT_TRUE(program.waitForStarted(kSafetyMs));
        ASSERT_TRUE(waitForRecording()) << program.readAllStandardError().toStdString();
    }
    QString speech(const QString& ssml) { return mgtest::speak(dir.filePath("speech.wav"), ssml); }
};

class LiveFormats : public LiveFormat, public ::testing::WithParamInterface<const char*> {};

TEST_P(LiveFormats, APhraseIsKeptInTheFormatAndAKilledRecordingIsEncodedAtTheNextStart) {
    const QString format = GetParam();
    start(format);
    ASSERT_TRUE(pulse.play(speech("<speak>a phrase for the recorder</speak>")));
    // An output line for a right-channel recording kept in the format under test contains, for
    // example, ".opus\tright\t".
    const QString kept = '.' + format + "\tright\t";
    ASSERT_TRUE(waitFor([&](const QStringList& l) {
        return std::any_of(l.begin(), l.end(), [&](const QString& s) { return s.contains(kept); });
    })) << lines.join('\n').toStdString();
    // The left recording still runs; a phrase starts the right one again.
    pulse.startPlay(
        speech("<speak>a long phrase for the recorder, spoken on and on without "
               "a pause, so that it is still being recorded when the program is "
               "killed</speak>"));
    // Exactly two sample buffers must come back, one per recording still open at the kill. This
    // matches the "recovered 2 recordings" expected after the restart.
    const std::vector<QByteArray> captured = killWhileRightRecords(recs(), pulse);
    ASSERT_EQ(captured.size(), 2u);

    // The restart asks for WAV. The recovered recordings must still come out in the format their
    // journals began with.
    start("wav");  // the journals keep the format they began with
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(kSafetyMs));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    // SIGTERM must end the run cleanly (exit code 0) after the recovery has been reported.
    EXPECT_TRUE(err.contains("recovered 2 recordings interrupted at ")) << err.toStdString();
    EXPECT_TRUE(mgtest::journalFiles(recs()).isEmpty());

    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    QStringList encoded;
    // Only files in the format under test are collected, so WAV files from the second run do not
    // count.
    for (const LibraryEntry& e : library.entries()) {
        if (e.text(LibraryEntry::FileName).endsWith('.' + format)) {
            encoded << library.recordingPath(e.text(LibraryEntry::FileName));
        }
    }
    ASSERT_EQ(encoded.size(), 3) << "the phrase and the two recovered recordings";
    for (const QByteArray& samples : captured) {
        const bool found = std::any_of(encoded.begin(), encoded.end(), [&](const QString& path) {
            // FLAC must match the captured bytes exactly. Opus only needs a length within one
            // frame of them.
            return format == "flac"
                       ? flacSamples(path) == samples
                       : std::abs(opusSampleCount(path) - samples.size()) <= kOpusFrame;
        });
        EXPECT_TRUE(found) << "a recording holds the " << samples.size() << " captured samples";
    }
}

// The whole live sequence runs once for FLAC and once for Opus.
INSTANTIATE_TEST_SUITE_P(Formats, LiveFormats, ::testing::Values("flac", "opus"));

// ---- wideband ---------------------------------------------------------------

int16_t sampleAt(const QByteArray& pcm16, qsizetype i) {
    // Two bytes, low byte first, form one signed 16-bit sample.
    return static_cast<int16_t>(static_cast<uint8_t>(pcm16[2 * i]) |
                                static_cast<uint8_t>(pcm16[2 * i + 1]) << 8);
}

// A recording's place in the input, in seconds.
struct Span {
    // Both ends stay −1 when no place in the input was found.
    double start = -1;
    double end = -1;
};

// A 16 kHz 16-bit recording is a piece of the 16 kHz 16-bit input itself.
Span spanOf16(const QByteArray& input, const QByteArray& recording) {
    // The first 4000 bytes (2000 samples, 0.125 s at 16 kHz) are searched for in the input. Only
    // even offsets count, so the match starts on a sample boundary.
    for (qsizetype at = input.indexOf(recording.left(4000)); at >= 0;
         at = input.indexOf(recording.left(4000), at + 1)) {
        if (at % 2 == 0) {
            // The input holds 32000 bytes per second. A match at byte 64000 starts at 2.0 s.
            return {at / 32000.0, (at + recording.size()) / 32000.0};
        }
    }
    return {};
}

// An 8 kHz 8-bit recording made from the same input: the offset near `near`
// (seconds) where its first half second best follows the input's every
// other sample.
Span spanOf8(const QByteArray& input, const QByteArray& recording, double near) {
    // n is at most 4000 samples, half a second at 8 kHz with one byte per sample.
    const qsizetype n = std::min<qsizetype>(recording.size(), 4000);
    const qsizetype inputSamples = input.size() / 2;
    qsizetype best = -1;
    int64_t bestCost = std::numeric_limits<int64_t>::max();
    // k counts 8 kHz samples. Input sample 2k lines up with recording sample 0, and offsets up to
    // 4000 samples (0.5 s) either side of `near` are tried.
    const auto centre = static_cast<qsizetype>(near * 8000);
    for (qsizetype k = std::max<qsizetype>(0, centre - 4000); k <= centre + 4000; ++k) {
        // Stops once the compared stretch would run past the end of the input.
        if (2 * (k + n) > inputSamples) {
            break;
        }
        int64_t cost = 0;
        // The sum stops early once it can no longer beat the best offset found so far.
        for (qsizetype j = 0; j < n && cost < bestCost; ++j) {
            // An unsigned 8-bit sample is moved onto the 16-bit scale: byte 200 becomes 72 × 256 =
            // 18432.
            const int r = (static_cast<uint8_t>(recording[j]) - 128) * 256;
            cost += std::abs(r - sampleAt(input, 2 * (k + j)));
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = k;
        }
    }
    // An 8-bit recording has one byte per sample, so its size in bytes divided by 8000 gives its
    // length in seconds.
    return best < 0 ? Span{} : Span{best / 8000.0, (best + recording.size()) / 8000.0};
}

class WidebandRun : public FormatRun {
protected:
    void SetUp() override {
        // The settings file is written before every test. Both runs record the one channel with
        // the same trigger values.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Kestrowmalin")));
        ASSERT_TRUE(writeFile(dir.filePath("config/Kestrowmalin/Morrigalstane.conf"),
                              "[General]\nMStart=8000\nMStop=2000\nMBreak=1\nMCancel=1\n"));
        const QString spoken = dir.filePath("spoken.wav");
        // espeak-ng takes SSML with -m. It produces three phrases separated by 2.5 s pauses.
        const Result speak = runProgram(
            "espeak-ng", {"-m", "-w", spoken,
                          "<speak>the first phrase for the recorder<break time=\"2500ms\"/>"
                          "and a second one, a little longer than the first<break "
                          "time=\"2500ms\"/>the end</speak>"});
        ASSERT_EQ(speak.exitCode, 0) << speak.err.toStdString();
        // Band-limited to what 8 kHz holds, so both runs hear the same sound
        // and only the capture format differs.
        const Result sox =
            runProgram("sox", {spoken, "-r", "16000", "-b", "16", input(), "lowpass", "3400"});
        ASSERT_EQ(sox.exitCode, 0) << sox.err.toStdString();
    }
    QString input() const { return dir.filePath("speech16k.wav"); }
    Result record(const QString& records, const QStringList& extra = {}) const {
        return run(QStringList{"--input", input(), "--records", records, "--start",
                               "2024-05-17 10:00:00"} +
                   extra);
    }
    QStringList names(const QString& records, const QString& pattern) const {
        return QDir(records).entryList({pattern}, QDir::Files, QDir::Name);
    }
};

TEST_F(WidebandRun, SixteenKilohertzRecordingsStartAndEndWithinOneBufferOfTheEightKilohertzRun) {
    const QByteArray source = readFile(input()).mid(44);
    // The input must hold more than 5 s at 32000 bytes per second.
    ASSERT_GT(source.size(), 32000 * 5);
    const Result narrow = record(dir.filePath("8k"));
    ASSERT_EQ(narrow.exitCode, 0) << narrow.err.toStdString();
    const Result wide =
        record(dir.filePath("16k"), {"--sample-rate", "16000", "--sample-bits", "16"});
    ASSERT_EQ(wide.exitCode, 0) << wide.err.toStdString();
    const QStringList narrowNames = names(dir.filePath("8k"), "*.wav");
    const QStringList wideNames = names(dir.filePath("16k"), "*.wav");
    ASSERT_GE(wideNames.size(), 2) << wide.out.toStdString();
    // Equal names mean both runs started each recording in the same second.
    ASSERT_EQ(wideNames, narrowNames) << "the same recordings, by the same names";
    EXPECT_EQ(recordingLines(wide.out).size(), wideNames.size());

    // One buffer is 500 frames at 8 kHz, which is 62.5 ms.
    constexpr double kBuffer = 0.0625;
    for (qsizetype i = 0; i < wideNames.size(); ++i) {
        SCOPED_TRACE(wideNames[i].toStdString());
        const QByteArray wideFile = readFile(dir.filePath("16k/" + wideNames[i]));
        const QByteArray narrowFile = readFile(dir.filePath("8k/" + narrowNames[i]));
        // WAV header fields: the sample rate is at byte 24 and the bits per sample at byte 34.
        EXPECT_EQ(le32At(wideFile, 24), 16000u);
        EXPECT_EQ(wideFile[34], 16);
        EXPECT_EQ(le32At(narrowFile, 24), 8000u);
        EXPECT_EQ(narrowFile[34], 8);
        // The 16-bit recording is located exactly first. Its start then serves as the guess for
        // the search in the 8-bit recording.
        const Span w = spanOf16(source, wideFile.mid(44));
        ASSERT_GE(w.start, 0) << "a 16-bit recording holds the input's own samples";
        const Span n = spanOf8(source, narrowFile.mid(44), w.start);
        ASSERT_GE(n.start, 0);
        EXPECT_LE(std::abs(w.start - n.start), kBuffer) << w.start << " against " << n.start;
        EXPECT_LE(std::abs(w.end - n.end), kBuffer) << w.end << " against " << n.end;
    }

    // FLAC at 16 bits holds the WAV run's samples, byte for byte.
    const QString flacDir = dir.filePath("flac");
    const Result flac =
        record(flacDir, {"--sample-rate", "16000", "--sample-bits", "16", "--format", "flac"});
    ASSERT_EQ(flac.exitCode, 0) << flac.err.toStdString();
    ASSERT_EQ(names(flacDir, "*.flac").size(), wideNames.size());
    for (const QString& name : wideNames) {
        QProcess p;
        // 16-bit data is signed, unlike the unsigned 8-bit case in flacSamples.
        p.start("flac", {"-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed",
                         QDir(flacDir).filePath(name.chopped(3) + "flac")});
        ASSERT_TRUE(p.waitForFinished(kSafetyMs));
        EXPECT_EQ(p.readAllStandardOutput(), readFile(dir.filePath("16k/" + name)).mid(44))
            << name.toStdString();
    }
}

TEST_F(WidebandRun, OtherRatesAndSizesAreRefused) {
    for (const QStringList& bad :
         {QStringList{"--sample-rate", "44100"}, QStringList{"--sample-bits", "24"},
          QStringList{"--sample-rate", "x"}}) {
        // As with the format options: exit code 2, the option named, and no records directory.
        const Result r = record(dir.filePath("r"), bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(bad[0])) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("r")));
    }
}

// Stored values the program does not record in are said, each with what
// is used instead, and the run records at the defaults.
TEST_F(FormatRun, StoredFormatAndSoundNotRecordedInAreSaidAndTheDefaultsUsed) {
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoChannels())));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Kestrowmalin")));
    ASSERT_TRUE(writeFile(dir.filePath("config/Kestrowmalin/Morrigalstane.conf"),
                          "[General]\nRecordingFormat=mp3\nSampleRate=44100\nSampleBits=16\n"));
    const Result r = run({"--input", dir.filePath("in.wav"), "--records", dir.filePath("r"),
                          "--start", "2024-05-17 10:00:00"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(
        "the stored RecordingFormat \"mp3\" is not wav, flac or opus; recording WAV files"))
        << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("the stored SampleRate 44100 and SampleBits 16 are not 8000, "
                       "16000 or 48000 and 8 or 16; recording 8000 Hz 8-bit"))
        << r.err.toStdString();
    // The full file list appears only in the failure message.
    const QStringList files = QDir(dir.filePath("r")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    const QStringList wavs = QDir(dir.filePath("r")).entryList({"*.wav"}, QDir::Files);
    ASSERT_EQ(wavs.size(), 2) << files.join(' ').toStdString();
    for (const QString& name : wavs) {
        const QByteArray wav = readFile(dir.filePath("r/" + name));
        ASSERT_GT(wav.size(), 44);
        // The files must show the defaults, 8000 Hz and 8 bits, and not the stored values.
        EXPECT_EQ(le32At(wav, 24), 8000u);
        EXPECT_EQ(wav[34], 8);
    }
}

TEST_F(LiveFormat, LiveCaptureAtSixteenKilohertzSixteenBitsKeepsPhrasesInThatFormat) {
    start("wav", {"--sample-rate", "16000", "--sample-bits", "16"});
    ASSERT_TRUE(pulse.play(speech("<speak>a phrase for the recorder</speak>")));
    ASSERT_TRUE(waitFor([&](const QStringList& l) {
        return std::any_of(l.begin(), l.end(),
                           [&](const QString& s) { return s.contains(".wav\tright\t"); });
    })) << lines.join('\n').toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(kSafetyMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // Collects any output still unread after the program has exited, so all lines are searched
    // below.
    readLines();
    int checked = 0;
    for (const QString& line : lines) {
        if (!line.contains(".wav\t")) {
            continue;
        }
        // The first tab-separated field of an output line is the file name inside the records
        // directory.
        const QByteArray wav = readFile(QDir(recs()).filePath(line.section('\t', 0, 0)));
        ASSERT_GT(wav.size(), 44) << line.toStdString();
        EXPECT_EQ(le32At(wav, 24), 16000u) << line.toStdString();
        // The byte rate is 16000 samples × 2 bytes = 32000, at byte 28 of the header.
        EXPECT_EQ(le32At(wav, 28), 32000u) << line.toStdString();
        EXPECT_EQ(wav[34], 16) << line.toStdString();
        // The data size at byte 40 must equal the bytes after the header.
        EXPECT_EQ(le32At(wav, 40), static_cast<uint32_t>(wav.size() - 44));
        EXPECT_EQ(wav.size() % 2, 0);
        if (line.contains("\tright\t")) {
            // The phrase itself: loud enough to start it, in 16-bit samples.
            const QByteArray pcm = wav.mid(44);
            int16_t peak = 0;
            for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
                // Only positive peaks count.
                peak = std::max(peak, sampleAt(pcm, i));
            }
            EXPECT_GE(peak, 8000) << "RStart is 8000 on the top byte's scale";
            // 32000 / 2 = 16000 bytes, half a second at 32000 bytes per second.
            EXPECT_GT(wav.size() - 44, 32000 / 2) << "at least half a second";
        }
        ++checked;
    }
    EXPECT_GE(checked, 2) << "the phrase and the left channel's recording";
}

}  // namespace
