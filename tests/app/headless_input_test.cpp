// Recording from a WAV file through the simulated wave-in and the sample
// clock: exact recordings, names, library entries and the stored settings.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>

#include "app/cli/Headless.h"
#include "app/i18n/Language.h"
#include "app/settings/SettingsStore.h"
#include "library/Library.h"
#include "recording/DateTimeText.h"
#include "recording/RecordingFiles.h"
#include "tests/recording/WavBuilder.h"

namespace {

using namespace wavtest;

// Passed as the start time, so file names and time texts follow from offsets into the input.
const QDateTime kStart(QDate(2024, 5, 17), QTime(14, 3, 27));

// Keeps only the digits: "14:03:29" becomes "140329".
QString digits(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.isDigit()) {
            out += c;
        }
    }
    return out;
}

class InputRun : public ::testing::Test {
protected:
    // The program's lines in English, as under LC_ALL=C.
    void SetUp() override { ASSERT_TRUE(i18n::install(i18n::Language::English)); }
    // Chinese is installed again after each test, whatever SetUp chose.
    void TearDown() override { i18n::install(i18n::Language::Chinese); }

    QTemporaryDir dir;
    QString out, err;
    int exitCode = -1;

    QString recs() const { return dir.filePath("recs"); }
    QString settingsFile() const { return dir.filePath("settings.ini"); }

    // An empty optional stands for an option that was not given.
    std::optional<int> preRollMs;        // --pre-roll
    std::optional<QString> onRecording;  // --on-recording

    // The headless input run is called in the same process with a CommandLine built by hand. Its
    // output and error text land in out and err. Passing std::nullopt as start leaves the start
    // time to the program.
    void run(const QString& wav, std::optional<QDateTime> start = kStart) {
        CommandLine options;
        options.mode = CommandLine::Mode::Input;
        options.inputFile = wav;
        options.recordsDir = recs();
        options.start = start;
        options.preRollMs = preRollMs;
        options.onRecording = onRecording;
        SettingsStore settings(settingsFile());
        QTextStream o(&out), e(&err);
        exitCode = headless::runInput(options, settings, o, e);
    }

    // Each call loads the database from disk again, so it shows what the run saved.
    std::vector<LibraryEntry> library() const {
        Library lib(recs());
        EXPECT_TRUE(lib.LoadDatabase());
        return lib.entries();
    }

    // The texts and the file name of a recording that started `ms` into the file.
    struct Expected {
        QString date, time, name;
    };
    // For example, 2062 ms after the start the time text "14:03:29" gives "140329" as the name's
    // part after the dash. The date digits follow the system's date format.
    static Expected startingAt(qint64 ms) {
        const DateTimeText texts;  // the system's formats, as the run uses them
        const QDateTime at = kStart.addMSecs(ms);
        Expected e{texts.dateText(at), texts.timeText(at), {}};
        e.name = digits(e.date) + "-" + digits(e.time) + ".wav";
        return e;
    }
};

// 25 s of two channels: the left loud from 2 s for 12 s, the right from 5 s
// for 11 s. Buffers are 500 frames (62.5 ms).
QByteArray twoBursts() {
    // 200000 frames at 8000 Hz are 25 s. Left is loud over frames 16000..112000 (2..14 s) and
    // right over 40000..128000 (5..16 s).
    return eightBit(200000, 2, {{0, 16000, 112000, 220}, {1, 40000, 128000, 230}});
}

TEST_F(InputRun, StereoFileGivesOneExactRecordingPerChannel) {
    const QByteArray data = twoBursts();
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, data)));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();

    // Left: starts in buffer 32 (its tick 2062 ms), last loud buffer 223
    // (14000 ms), finished by buffer 288 (18062 ms > 14000 + 4000): buffers
    // 32..287. Right: buffers 80..319 likewise.
    const Expected left = startingAt(2062), right = startingAt(5062);
    ASSERT_NE(left.name, right.name);
    // Buffers 32..287 are 256 × 500 = 128000 frames, from frame 16000 to 144000. Right is 240
    // buffers, 120000 frames, from 40000 to 160000.
    EXPECT_EQ(readFile(QDir(recs()).filePath(left.name)),
              wavHeader(128000) + channelOf(data, 2, 0, 16000, 144000));
    EXPECT_EQ(readFile(QDir(recs()).filePath(right.name)),
              wavHeader(120000) + channelOf(data, 2, 1, 40000, 160000));

    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), left.name);
    EXPECT_EQ(entries[0].text(LibraryEntry::Date), left.date);
    EXPECT_EQ(entries[0].text(LibraryEntry::Time), left.time);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("左"));
    EXPECT_EQ(entries[0].text(LibraryEntry::Length), "00:00:15");
    EXPECT_EQ(entries[1].text(LibraryEntry::FileName), right.name);
    EXPECT_EQ(entries[1].text(LibraryEntry::Channel), QString::fromUtf8("右"));
    EXPECT_EQ(entries[1].text(LibraryEntry::Length), "00:00:14");

    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[0], left.name + "\tleft\t" + left.date + " " + left.time + "\t00:00:15");
    EXPECT_EQ(lines[1], right.name + "\tright\t" + right.date + " " + right.time + "\t00:00:14");
    // The last line sums up the whole file: its length, the channel mode and the count kept.
    EXPECT_EQ(lines[2], "processed 00:00:25 of two-channel sound; 2 recordings kept in " + recs());
}

TEST_F(InputRun, RecordingRunningAtTheEndOfTheFileIsFinishedAsAtExit) {
    // Loud from 1 s to the end (12 s): no quiet stretch ends it.
    const QByteArray data = eightBit(96000, 1, {{0, 8000, 96000, 200}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    // The start lies in buffer 16, frames 8000..8499, whose tick is 1062 ms.
    const Expected e = startingAt(1062);
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), e.name);
    EXPECT_EQ(readFile(QDir(recs()).filePath(e.name)),
              wavHeader(88000) + channelOf(data, 1, 0, 8000, 96000));
}

TEST_F(InputRun, SixteenBitMonoFileRunsInOneChannelMode) {
    QByteArray data;
    for (int f = 0; f < 8000 * 20; ++f) {
        const bool loud = f >= 8000 * 3 && f < 8000 * 15;
        // A square wave of ±20000 with a period of 16 samples, loud from 3 s to 15 s.
        const int16_t s = loud ? static_cast<int16_t>((f % 16 < 8) ? 20000 : -20000) : 0;
        le(data, static_cast<uint16_t>(s), 2);
    }
    ASSERT_TRUE(writeFile(dir.filePath("in16.wav"), wavFile(1, 16, 8000, data)));
    run(dir.filePath("in16.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    const QByteArray wav = readFile(QDir(recs()).filePath(entries[0].text(LibraryEntry::FileName)));
    // 12 s of sound and just over 4 s of quiet, in whole buffers of 500.
    EXPECT_EQ(wav.size(), 44 + 500 * 256);
    EXPECT_TRUE(out.contains("of one-channel sound; 1 recording kept")) << out.toStdString();
}

TEST_F(InputRun, StoredSettingsApplyAndAreNotWritten) {
    // Left must run at least 17 s to be kept. RStart cannot be read as a number, and RCancel is
    // 15.
    ASSERT_TRUE(writeFile(settingsFile(),
                          "[General]\nLCancel=17\nRStart=not a number\nRCancel=15\n"
                          "LeftChannelDisable=0\nRightManual=0\n"));
    const QByteArray before = readFile(settingsFile());
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    // Left ran 16 s (< 17: dropped); right 15 s (= 15: kept, and RStart fell
    // back to its default, which the burst reaches).
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("右"));
    // The settings file must be unchanged byte for byte, because the run only reads it.
    EXPECT_EQ(readFile(settingsFile()), before);
}

TEST_F(InputRun, DisabledAndManualChannelsRecordNothing) {
    // An empty note is contained in any error text, so the first case checks only the output and
    // the files.
    const struct {
        const char* settings;
        const char* note;
    } cases[] = {
        {"[General]\nLeftChannelDisable=1\nRightChannelDisable=1\n", ""},
        {"[General]\nLeftManual=1\nRightManual=1\n", "manual"},
    };
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(settingsFile(), c.settings));
        out.clear();
        err.clear();
        run(dir.filePath("in.wav"));
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(out.contains("0 recordings kept")) << c.settings << out.toStdString();
        EXPECT_TRUE(err.contains(c.note)) << err.toStdString();
        EXPECT_TRUE(QDir(recs()).entryList({"*.wav"}).isEmpty()) << c.settings;
    }
}

TEST_F(InputRun, DataChunkShorterThanDeclaredIsProcessedWithAWarning) {
    const QByteArray data = eightBit(120000, 1, {{0, 8000, 100000, 220}});
    // The header declares more data than the file holds.
    ASSERT_TRUE(writeFile(dir.filePath("cut.wav"), wavFile(1, 8, 8000, data, 1, 400000)));
    run(dir.filePath("cut.wav"));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(err.contains("shorter than its header says")) << err.toStdString();
    EXPECT_EQ(library().size(), 1u);
}

TEST_F(InputRun, ExistingLibraryKeepsItsEntriesAndDropsVanishedFiles) {
    ASSERT_TRUE(QDir().mkpath(recs()));
    // old.wav exists on disk, gone.wav does not.
    ASSERT_TRUE(writeFile(QDir(recs()).filePath("old.wav"), wavHeader(0)));
    {
        Library lib(recs());
        lib.AddEntry("old.wav", "2020-01-01", "10:00:00", "00:00:11", 0);
        lib.AddEntry("gone.wav", "2020-01-01", "11:00:00", "00:00:12", 1);
        ASSERT_TRUE(lib.SaveDatabase());
    }
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0);
    const std::vector<LibraryEntry> entries = library();
    // The two new recordings join old.wav. gone.wav is dropped because its file is missing.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), "old.wav");
    EXPECT_NE(entries[1].text(LibraryEntry::FileName), "gone.wav");
}

TEST_F(InputRun, UnreadableLibraryIsRefusedAndNothingIsWritten) {
    // A directory in the database's place cannot be read as a file. The run stops with exit code 2
    // before recording anything.
    ASSERT_TRUE(QDir().mkpath(QDir(recs()).filePath("database.dat")));
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    run(dir.filePath("in.wav"));
    EXPECT_EQ(exitCode, 2);
    EXPECT_TRUE(err.contains("cannot read")) << err.toStdString();
    EXPECT_TRUE(QDir(recs()).entryList({"*.wav"}).isEmpty());
}

TEST_F(InputRun, DefaultStartIsTheModificationTimeMinusTheLength) {
    const QByteArray data = twoBursts();  // 25 s
    const QString wav = dir.filePath("in.wav");
    ASSERT_TRUE(writeFile(wav, wavFile(2, 8, 8000, data)));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The modification time is 25 s after kStart and the file lasts 25 s, so the derived start is
    // kStart itself.
    ASSERT_TRUE(f.setFileTime(kStart.addSecs(25), QFileDevice::FileModificationTime));
    f.close();
    run(wav, std::nullopt);
    ASSERT_EQ(exitCode, 0);
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 2u);
    // The name is the one that follows from a start at kStart.
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), startingAt(2062).name);
}

// ---- pre-roll and the command after each recording --------------------------

struct PreRollSource {
    const char* name;
    // Written to the settings file as it stands, so an empty string leaves the file empty.
    const char* settings;  // the stored settings file
    std::optional<int> option;
    int leftMs;  // pre-roll each channel gets
    int rightMs;
};

class InputPreRoll : public InputRun, public ::testing::WithParamInterface<PreRollSource> {};

TEST_P(InputPreRoll, RecordingsBeginWithTheInputSamplesBeforeTheTrigger) {
    const PreRollSource& p = GetParam();
    ASSERT_TRUE(writeFile(settingsFile(), p.settings));
    preRollMs = p.option;
    const QByteArray data = twoBursts();
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, data)));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    // As without pre-roll (buffers 32..287 and 80..319), plus the frames just
    // before each starting buffer; the start texts move back as far.
    const uint32_t leftFrames = static_cast<uint32_t>(p.leftMs) * 8;
    const uint32_t rightFrames = static_cast<uint32_t>(p.rightMs) * 8;
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 2u);
    // Both may start at the same second: the library says which file is which.
    const QString leftFile = QDir(recs()).filePath(entries[0].text(LibraryEntry::FileName));
    const QString rightFile = QDir(recs()).filePath(entries[1].text(LibraryEntry::FileName));
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("左"));
    EXPECT_EQ(readFile(leftFile),
              wavHeader(128000 + leftFrames) + channelOf(data, 2, 0, 16000 - leftFrames, 144000));
    EXPECT_EQ(readFile(rightFile),
              wavHeader(120000 + rightFrames) + channelOf(data, 2, 1, 40000 - rightFrames, 160000));
    EXPECT_EQ(entries[0].text(LibraryEntry::Time), startingAt(2062 - p.leftMs).time);
    EXPECT_EQ(entries[1].text(LibraryEntry::Time), startingAt(5062 - p.rightMs).time);
    EXPECT_TRUE(entries[0]
                    .text(LibraryEntry::FileName)
                    .startsWith(startingAt(2062 - p.leftMs).name.chopped(4)));
}

// The option overrides the setting, even when it is 0. A pre-roll of 10000 ms is cut to what
// precedes each starting buffer: frame 16000 (2000 ms) and frame 40000 (5000 ms).
INSTANTIATE_TEST_SUITE_P(
    Recording, InputPreRoll,
    ::testing::Values(PreRollSource{"setting", "[General]\nPreRollMs=1500\n", {}, 1500, 1500},
                      PreRollSource{"option", "", 437, 437, 437},
                      PreRollSource{"optionOverSetting", "[General]\nPreRollMs=900\n", 0, 0, 0},
                      PreRollSource{"none", "", {}, 0, 0},
                      // Each channel has only what came since the input began.
                      PreRollSource{"sinceStart", "[General]\nPreRollMs=10000\n", {}, 2000, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that appends its arguments, one per line, to the file it is given,
// in one write: commands running at once never mix their lines.
QString argumentLogger(const QTemporaryDir& dir, const QByteArray& tail = {}) {
    // The space in the file name checks that a quoted path reaches the shell as one word.
    const QString path = dir.filePath("log args.sh");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The first argument is the log file. The rest are appended in one printf, followed by any
    // extra script lines such as "exit 7".
    f.write("#!/bin/sh\nlog=\"$1\"; shift\nprintf '%s\\n' \"$@\" >> \"$log\"\n" + tail);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

TEST_F(InputRun, CommandRunsForEachKeptRecordingWithItsFacts) {
#ifdef _WIN32
    GTEST_SKIP() << "the command here is a shell script";
#endif
    const QString log = dir.filePath("args.log");
    // The command gives the script and the log path. The run adds four arguments per recording:
    // path, channel, start and seconds.
    onRecording = '"' + argumentLogger(dir) + "\" \"" + log + '"';
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    const QStringList args = QString::fromUtf8(readFile(log)).split('\n', Qt::SkipEmptyParts);
    // Two recordings times four arguments make eight lines.
    ASSERT_EQ(args.size(), 8) << args.join(' ').toStdString();
    // Up to three run at once: find each recording's four lines by its path.
    const struct {
        qint64 startMs;
        const char* channel;
        const char* seconds;
    } expected[] = {{2062, "left", "16"}, {5062, "right", "15"}};
    for (const auto& e : expected) {
        const QString path = QDir(recs()).absoluteFilePath(startingAt(e.startMs).name);
        const qsizetype at = args.indexOf(path);
        ASSERT_GE(at, 0) << path.toStdString();
        // All four lines of the entry must lie inside the log.
        ASSERT_LE(at + 3, args.size() - 1);
        EXPECT_TRUE(QFileInfo(path).isAbsolute());
        EXPECT_EQ(args[at + 1], e.channel);
        const QDateTime start = QDateTime::fromString(args[at + 2], Qt::ISODate);
        // Whole seconds are compared, as the ISO text carries no milliseconds.
        EXPECT_EQ(start.toSecsSinceEpoch(), kStart.addMSecs(e.startMs).toSecsSinceEpoch())
            << args[at + 2].toStdString();
        EXPECT_EQ(args[at + 3], e.seconds);
    }
}

TEST_F(InputRun, FailingCommandIsReportedAndChangesNothingElse) {
#ifdef _WIN32
    GTEST_SKIP() << "the command here is a shell script";
#endif
    onRecording = '"' + argumentLogger(dir, "exit 7\n") + "\" \"" + dir.filePath("a.log") + '"';
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    run(dir.filePath("in.wav"));
    EXPECT_EQ(exitCode, 0);
    // Both recordings run the command, so the failure is reported twice. The library and the
    // summary are unaffected.
    EXPECT_EQ(err.count("exited with code 7"), 2) << err.toStdString();
    EXPECT_EQ(library().size(), 2u);
    EXPECT_TRUE(out.contains("2 recordings kept")) << out.toStdString();
}

// ---- any input file -----------------------------------------------------------

// Two channels: the left sounds from 2.5 s to 14.5 s, the right from 6.5 s
// to 19.5 s, faint hum between; 25 s in all. Onsets fall mid-second, so a
// start one buffer earlier or later has the same time text.
float scenario(int channel, double t) {
    constexpr double kPi = 3.14159265358979323846;
    const bool loud = channel == 0 ? (t >= 2.5 && t < 14.5) : (t >= 6.5 && t < 19.5);
    const double f = channel == 0 ? 440 : 610;
    // Loud parts use amplitude 0.8 and the hum 0.01. The tones are 440 Hz and 610 Hz, with a phase
    // offset of one radian per channel.
    return static_cast<float>((loud ? 0.8 : 0.01) * std::sin(2 * kPi * f * t + channel));
}

// Frames are interleaved, left then right.
std::vector<float> rendered(int rate, double seconds) {
    const auto frames = static_cast<size_t>(rate * seconds);
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            v[i * 2 + c] = scenario(c, static_cast<double>(i) / rate);
        }
    }
    return v;
}

// Returns false if the file cannot be opened, a frame is left unwritten, or closing fails.
bool writeSoundFile(const QString& path, int format, int rate, const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f) {
        return false;
    }
    const auto n = static_cast<sf_count_t>(frames.size() / 2);
    const bool ok = sf_writef_float(f, frames.data(), n) == n;
    return sf_close(f) == 0 && ok;
}

struct Kept {
    QString name, channel, time;
    qint64 bytes;
};

class AnyInput : public InputRun {
protected:
    std::vector<Kept> recordingsOf(const QString& file) {
        // The records directory is emptied before each run, so every input starts with an empty
        // library.
        QDir(recs()).removeRecursively();
        out.clear();
        err.clear();
        run(file);
        EXPECT_EQ(exitCode, 0) << file.toStdString() << ": " << err.toStdString();
        std::vector<Kept> kept;
        for (const LibraryEntry& e : library()) {
            const QString name = e.text(LibraryEntry::FileName);
            kept.push_back({name, e.text(LibraryEntry::Channel), e.text(LibraryEntry::Time),
                            QFileInfo(QDir(recs()).filePath(name)).size()});
        }
        return kept;
    }
};

// FLAC where this build's libsndfile reads it; AIFF where it has no external
// codecs (the Windows build).
std::pair<QString, int> compressedOrAiff() {
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(int));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info));
        if (info.format == SF_FORMAT_FLAC) {
            return {QStringLiteral("flac"), SF_FORMAT_FLAC};
        }
    }
    return {QStringLiteral("aiff"), SF_FORMAT_AIFF};
}

TEST_F(AnyInput, FlacAndFloatWavAtOtherRatesGiveTheRecordingsOfTheEightKilohertzOriginal) {
    const auto [extension, major] = compressedOrAiff();
    const QString cd = QStringLiteral("cd.") + extension;
    const std::vector<float> original = rendered(8000, 25);
    QByteArray eight;
    for (float v : original) {
        // v × 128 + 128, rounded and clamped to 0..255: 0.8 gives 230 and −0.8 gives 26.
        eight.append(static_cast<char>(std::clamp(std::lround(v * 128) + 128, 0L, 255L)));
    }
    ASSERT_TRUE(writeFile(dir.filePath("orig.wav"), wavFile(2, 8, 8000, eight)));
    ASSERT_TRUE(
        writeSoundFile(dir.filePath(cd), major | SF_FORMAT_PCM_16, 44100, rendered(44100, 25)));
    ASSERT_TRUE(writeSoundFile(dir.filePath("float.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000,
                               rendered(48000, 25)));

    const std::vector<Kept> reference = recordingsOf(dir.filePath("orig.wav"));
    ASSERT_EQ(reference.size(), 2u);
    for (const QString& other : {cd, QStringLiteral("float.wav")}) {
        const std::vector<Kept> kept = recordingsOf(dir.filePath(other));
        EXPECT_TRUE(out.contains("processed 00:00:25 of two-channel sound")) << out.toStdString();
        ASSERT_EQ(kept.size(), reference.size()) << other.toStdString();
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].channel, reference[i].channel) << other.toStdString();
            EXPECT_EQ(kept[i].time, reference[i].time) << other.toStdString();
            EXPECT_EQ(kept[i].name, reference[i].name) << other.toStdString();
            // Each recording may differ from the 8 kHz reference by up to 500 bytes, one buffer of
            // one-byte samples.
            EXPECT_NEAR(kept[i].bytes, reference[i].bytes, 500)
                << other.toStdString() << ": within one buffer";
        }
    }
}

TEST_F(AnyInput, MoreThanTwoChannelsAreRefusedByName) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 3;
    const auto [extension, major] = compressedOrAiff();
    info.format = major | SF_FORMAT_PCM_16;
    const QString path = dir.filePath(QStringLiteral("three.") + extension);
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> frames(44100 * 3, 0.5f);
    // One second of three-channel frames is written.
    sf_writef_float(f, frames.data(), 44100);
    sf_close(f);
    run(path);
    EXPECT_EQ(exitCode, 2);
    EXPECT_TRUE(err.contains("channel count 3 (need 1 or 2)")) << err.toStdString();
    // No database may be created when the input is refused.
    EXPECT_FALSE(QFileInfo::exists(QDir(recs()).filePath("database.dat")));
}

}  // namespace
