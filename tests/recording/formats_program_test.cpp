// FLAC and Opus recordings made by the program: from a file, live from a
// private PulseAudio server, and after a kill.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/PulseServer.h"

namespace {

using namespace wavtest;

constexpr int kSafetyMs = 120000;  // only stops a broken run from hanging

// Holds the outcome of a child process; exitCode stays -1 when the process did not exit normally,
// for example when it was killed.
struct Result {
    int exitCode = -1;
    QString out, err;
};

// Runs program with env and waits at most kSafetyMs, killing it if it is still running. It then
// reads stdout as UTF-8 and stderr as Latin-1.
Result runTool(const QString& program, const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(kSafetyMs)) {
        ADD_FAILURE() << "still running: " << program.toStdString();
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromLatin1(p.readAllStandardError())};
}

// 8-bit unsigned samples of a FLAC file, decoded by the flac tool.
QByteArray flacSamples(const QString& path) {
    QProcess p;
    // flac decodes to raw unsigned little-endian bytes on stdout, so the result can be compared
    // byte for byte with the samples that follow a WAV header.
    p.start("flac",
            {"-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=unsigned", path});
    EXPECT_TRUE(p.waitForFinished(kSafetyMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Samples at 8000 Hz that opusdec decodes from an Opus file.
qsizetype opusSampleCount(const QString& path) {
    QProcess p;
    // opusdec writes 16-bit samples at the requested 8000 Hz to stdout, so the sample count is the
    // byte count halved.
    p.start("opusdec", {"--quiet", "--rate", "8000", path, "-"});
    EXPECT_TRUE(p.waitForFinished(kSafetyMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().size() / 2;
}

constexpr qsizetype kOpusFrame = 160;  // 20 ms at 8000 Hz

class FormatRun : public ::testing::Test {
protected:
    // Holds the inputs, the records folders and the HOME and XDG folders, so a run never sees the
    // user's own settings or data.
    QTemporaryDir dir;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL=C fixes the texts the program prints, so lines from separate runs compare equal.
        env.insert("LC_ALL", "C");
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        return env;
    }
    Result run(const QStringList& args) const { return runTool(MG_PROGRAM, args, environment()); }

    // File name (without its suffix), length text and channel of each line.
    static QStringList recordingLines(const QString& out) {
        QStringList kept;
        for (QString line : out.split('\n', Qt::SkipEmptyParts)) {
            if (line.contains('\t')) {
                // Keeps what comes before the first dot and everything from the first tab on. So
                // "n.wav\tL\tleft" and "n.flac\tL\tleft" both become "n\tL\tleft", and lines
                // without a tab are dropped.
                const qsizetype dot = line.indexOf('.');
                kept << line.left(dot) + line.mid(line.indexOf('\t'));
            }
        }
        return kept;
    }
};

// Left loud 1..13 s, right 3..14 s, 20 s in all.
QByteArray twoChannels() {
    // Frames run at 8000 Hz: 160000 frames are 20 s, 8000 to 104000 is 1 to 13 s on channel 0, and
    // 24000 to 112000 is 3 to 14 s on channel 1.
    return eightBit(160000, 2, {{0, 8000, 104000, 220}, {1, 24000, 112000, 220}});
}

TEST_F(FormatRun, FileInputGivesTheWavRunsRecordingsInEachFormat) {
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoChannels())));
    const QStringList common{"--input", dir.filePath("in.wav"), "--start", "2024-05-17 10:00:00"};
    // The WAV run is the reference; its lines and file names fix what the FLAC and Opus runs must
    // produce.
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
        // No hidden journal files may remain once the run has ended.
        EXPECT_TRUE(QDir(recs).entryList({".journal-*"}, QDir::Hidden | QDir::Files).isEmpty());
        for (const QString& wavName : wavFiles) {
            // Dropping the 44-byte header leaves only the samples of the WAV recording.
            const QByteArray samples = readFile(dir.filePath("wav/" + wavName)).mid(44);
            // chopped(3) keeps the dot, so "x.wav" becomes "x.flac" or "x.opus".
            const QString name = wavName.chopped(3) + format;
            ASSERT_TRUE(QFileInfo::exists(QDir(recs).filePath(name))) << name.toStdString();
            if (QString(format) == "flac") {
                EXPECT_EQ(flacSamples(QDir(recs).filePath(name)), samples) << "byte for byte";
            } else {
                // Opus codes whole 20 ms frames, so the count only has to agree within one
                // 160-sample frame.
                EXPECT_NEAR(opusSampleCount(QDir(recs).filePath(name)), samples.size(), kOpusFrame);
            }
        }
    }
}

TEST_F(FormatRun, EncodedRecordingsReadBackThroughInputAndTheStoredFormatApplies) {
    // Left loud 1..13 s of 20 s, one channel.
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"),
                          wavFile(1, 8, 8000, eightBit(160000, 1, {{0, 8000, 104000, 220}}))));
    // XDG_CONFIG_HOME points at dir/config, so the program reads this settings file; since the
    // first run passes no --format, the opus setting there decides its format.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Kestrowmalin")));
    ASSERT_TRUE(writeFile(dir.filePath("config/Kestrowmalin/Morrigalstane.conf"),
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
    // In the second run, --format flac overrides the stored opus setting, and the decoded Opus
    // input still holds one loud stretch, so exactly one FLAC file results.
    const QStringList flac = QDir(dir.filePath("b")).entryList({"*.flac"}, QDir::Files);
    ASSERT_EQ(flac.size(), 1) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains("1 recording kept")) << again.out.toStdString();
}

TEST_F(FormatRun, UnknownFormatsAndBitRatesAreRefused) {
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoChannels())));
    for (const QStringList& bad :
         {QStringList{"--format", "mp3"}, QStringList{"--opus-bitrate", "5"},
          QStringList{"--opus-bitrate", "x"}}) {
        const Result r = run(
            QStringList{"--input", dir.filePath("in.wav"), "--records", dir.filePath("r")} + bad);
        // Each bad option must stop the run with exit code 2 and name the option in the error
        // text, before the records folder is created.
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(bad[0])) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("r")));
    }
}

// Live: a phrase spoken into the PulseAudio server becomes an Opus recording;
// a run killed while recording leaves journals that the next start encodes.
class LiveFormat : public FormatRun {
protected:
    mgtest::PulseServer pulse;
    // The program under test, running headless across the test; TearDown kills it if it is still
    // running.
    QProcess program;
    // Trimmed stdout lines read so far; start clears them.
    QStringList lines;

    QString recs() const { return dir.filePath("recs"); }

    void SetUp() override {
        // A fatal assertion in SetUp keeps the test body from running when the server or the
        // config folder is missing.
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Kestrowmalin")));
        // Right: one recording per phrase; left: starts on silence and runs
        // for the longest Break the settings allow (10 s below the top Stop).
        ASSERT_TRUE(writeFile(dir.filePath("config/Kestrowmalin/Morrigalstane.conf"),
                              "[General]\nMixerMode=1\n"
                              "LStart=0\nLStop=31000\nLBreak=10\nLCancel=1\n"
                              "RStart=8000\nRStop=2000\nRBreak=1\nRCancel=1\n"));
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            // Kills a program that is still running so the QProcess is not destroyed with a live
            // child.
            program.kill();
            program.waitForFinished(kSafetyMs);
        }
    }
    void start(const QString& format) {
        lines.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // PULSE_SERVER
        // Unlike environment(), this leaves HOME and XDG_DATA_HOME as they are and moves only the
        // locale and the config folder.
        env.insert("LC_ALL", "C");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        program.setProcessEnvironment(env);
        program.start(MG_PROGRAM, {"--headless", "--records", recs(), "--format", format});
        ASSERT_TRUE(program.waitForStarted(kSafetyMs));
        // Start counts as done only once the first output line reports recording from device 0.
        ASSERT_TRUE(waitFor([](const QStringList& l) {
            return !l.isEmpty() && l[0].startsWith("recording from device 0");
        })) << program.readAllStandardError().toStdString();
    }
    // Reads lines until done holds. If the program has exited, the deadline has passed, or no
    // output arrives within the remaining time, it reads what is left and returns done's final
    // verdict.
    bool waitFor(const std::function<bool(const QStringList&)>& done) {
        QDeadlineTimer safety(kSafetyMs);
        while (!done(lines)) {
            if (program.state() == QProcess::NotRunning || safety.hasExpired() ||
                !program.waitForReadyRead(static_cast<int>(safety.remainingTime()))) {
                readLines();
                return done(lines);
            }
            readLines();
        }
        return true;
    }
    void readLines() {
        // Only complete lines are taken; a partial line stays buffered until its newline arrives.
        while (program.canReadLine()) {
            lines << QString::fromUtf8(program.readLine()).trimmed();
        }
    }
    QString speech(const QString& ssml) {
        const QString path = dir.filePath("speech.wav");
        // -m makes espeak-ng read SSML markup and -w writes a WAV file; each call overwrites the
        // same path.
        const Result r = runTool("espeak-ng", {"-m", "-w", path, ssml});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return path;
    }
    QStringList journals() const {
        QStringList out;
        for (const QString& n :
             QDir(recs()).entryList({".journal-*"}, QDir::Files | QDir::Hidden)) {
            // Skips the ".info" files, so only the journals holding samples are returned.
            if (!n.endsWith(".info")) {
                out << QDir(recs()).filePath(n);
            }
        }
        return out;
    }
};

// Runs the live test once for each format listed in INSTANTIATE_TEST_SUITE_P.
class LiveFormats : public LiveFormat, public ::testing::WithParamInterface<const char*> {};

TEST_P(LiveFormats, APhraseIsKeptInTheFormatAndAKilledRecordingIsEncodedAtTheNextStart) {
    const QString format = GetParam();
    start(format);
    ASSERT_TRUE(pulse.play(speech("<speak>a phrase for the recorder</speak>")));
    // A line containing ".flac\tright\t" or ".opus\tright\t" means a right-channel recording was
    // kept in that format.
    const QString kept = '.' + format + "\tright\t";
    ASSERT_TRUE(waitFor([&](const QStringList& l) {
        return std::any_of(l.begin(), l.end(), [&](const QString& s) { return s.contains(kept); });
    })) << lines.join('\n').toStdString();
    // The left recording still runs; a phrase starts the right one again.
    pulse.startPlay(
        speech("<speak>a long phrase for the recorder, spoken on and on without "
               "a pause, so that it is still being recorded when the program is "
               "killed</speak>"));
    QDeadlineTimer safety(kSafetyMs);
    bool ready = false;
    // Polls every 20 ms until the right channel's journal holds more than 12000 bytes beyond its
    // 44-byte header, so there is real audio to recover.
    while (!ready && !safety.hasExpired() && program.state() == QProcess::Running) {
        for (const QString& j : journals()) {
            ready = ready || (j.contains("journal-right") && QFileInfo(j).size() > 44 + 12000);
        }
        QThread::msleep(20);
    }
    ASSERT_TRUE(ready) << "the right channel's journal did not grow";
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(kSafetyMs));
    ASSERT_TRUE(pulse.waitPlayers());
    std::vector<QByteArray> captured;
    for (const QString& j : journals()) {
        // With the header stripped, these are the samples that a recovered recording must
        // reproduce.
        captured.push_back(readFile(j).mid(44));
    }
    // One journal belongs to the left recording, which is still running, and one to the right.
    ASSERT_EQ(captured.size(), 2u);

    start("wav");  // the journals keep the format they began with
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(kSafetyMs));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("recovered 2 recordings interrupted at ")) << err.toStdString();
    EXPECT_TRUE(journals().isEmpty());

    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    QStringList encoded;
    for (const LibraryEntry& e : library.entries()) {
        // Only entries ending in the tested format are counted, since the restart itself ran with
        // wav.
        if (e.text(LibraryEntry::FileName).endsWith('.' + format)) {
            encoded << library.recordingPath(e.text(LibraryEntry::FileName));
        }
    }
    ASSERT_EQ(encoded.size(), 3) << "the phrase and the two recovered recordings";
    for (const QByteArray& samples : captured) {
        // A FLAC file must give back the journal's samples exactly; an Opus file only has to come
        // within one frame of their count.
        const bool found = std::any_of(encoded.begin(), encoded.end(), [&](const QString& path) {
            return format == "flac"
                       ? flacSamples(path) == samples
                       : std::abs(opusSampleCount(path) - samples.size()) <= kOpusFrame;
        });
        EXPECT_TRUE(found) << "a recording holds the " << samples.size() << " captured samples";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LiveFormats, ::testing::Values("flac", "opus"));

}  // namespace
