// Recording from a WAV file through the simulated wave-in and the sample
// clock: exact recordings, names, library entries and the stored settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/cli/Headless.h"
#include "app/settings/SettingsStore.h"
#include "library/Library.h"
#include "recording/DateTimeText.h"
#include "recording/RecordingFiles.h"
#include "tests/recording/WavBuilder.h"

namespace {

using namespace wavtest;

// The start given to every run unless a test passes none; startingAt offsets recording starts from
// it, so expected names and texts follow from a millisecond count alone.
const QDateTime kStart(QDate(2024, 5, 17), QTime(14, 3, 27));

// Keeps only digit characters, so a date or time text in any system format shrinks to the digit
// runs that make up a recording's file name.
QString digits(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.isDigit()) {
            out += c;
        }
    }
    return out;
}

// Each test gets a fresh temporary folder holding both the records folder and the settings file;
// out and err keep everything a run prints, so a second run in one test must clear them first.
class InputRun : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString out, err;
    // Stays -1 until run() has been called, so a test that never ran cannot match the expected 0
    // or 2.
    int exitCode = -1;

    QString recs() const { return dir.filePath("recs"); }
    QString settingsFile() const { return dir.filePath("settings.ini"); }

    // A new SettingsStore reads the settings file on each call, so a file written between runs
    // takes effect; passing std::nullopt leaves the start for runInput to derive.
    void run(const QString& wav, std::optional<QDateTime> start = kStart) {
        CommandLine options;
        options.mode = CommandLine::Mode::Input;
        options.inputFile = wav;
        options.recordsDir = recs();
        options.start = start;
        SettingsStore settings(settingsFile());
        QTextStream o(&out), e(&err);
        exitCode = headless::runInput(options, settings, o, e);
    }

    // Reads the library back through a new Library object, so only what the run saved to disk is
    // seen; a failed load is reported as a test failure, and whatever entries() then gives is
    // still returned.
    std::vector<LibraryEntry> library() const {
        Library lib(recs());
        EXPECT_TRUE(lib.LoadDatabase());
        return lib.entries();
    }

    // The texts and the file name of a recording that started `ms` into the file.
    struct Expected {
        QString date, time, name;
    };
    // Formats kStart plus `ms` with the system's date and time formats, then builds the name as
    // date digits, a dash, time digits and ".wav"; it matches the run's names only because both
    // use the same formats.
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
    // Of 200000 frames at 8000 Hz, channel 0 is loud over frames 16000 to 112000 and channel 1
    // over 40000 to 128000, giving the 2–14 s and 5–16 s bursts in 400 buffers.
    return eightBit(200000, 2, {{0, 16000, 112000, 220}, {1, 40000, 128000, 230}});
}

TEST_F(InputRun, StereoFileGivesOneExactRecordingPerChannel) {
    const QByteArray data = twoBursts();
    // Two channels of 8-bit samples at 8000 Hz.
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, data)));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();

    // Left: starts in buffer 32 (its tick 2062 ms), last loud buffer 223
    // (14000 ms), finished by buffer 288 (18062 ms > 14000 + 4000): buffers
    // 32..287. Right: buffers 80..319 likewise.
    const Expected left = startingAt(2062), right = startingAt(5062);
    // The starts are 3 s apart, so the names differ without a letter; the check keeps the two
    // reads below from comparing one file twice.
    ASSERT_NE(left.name, right.name);
    // Each recording is one channel taken from the interleaved data: left frames 16000 to 144000
    // are buffers 32..287, 128000 one-byte samples; right frames 40000 to 160000 are 240 buffers,
    // 120000 bytes.
    EXPECT_EQ(readFile(QDir(recs()).filePath(left.name)),
              wavHeader(128000) + channelOf(data, 2, 0, 16000, 144000));
    EXPECT_EQ(readFile(QDir(recs()).filePath(right.name)),
              wavHeader(120000) + channelOf(data, 2, 1, 40000, 160000));

    const std::vector<LibraryEntry> entries = library();
    // The left entry comes first; it both starts and ends before the right.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), left.name);
    EXPECT_EQ(entries[0].text(LibraryEntry::Date), left.date);
    EXPECT_EQ(entries[0].text(LibraryEntry::Time), left.time);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("左"));
    // The length texts read 15 s and 14 s, although the files hold 16 s and 15 s of samples.
    EXPECT_EQ(entries[0].text(LibraryEntry::Length), "00:00:15");
    EXPECT_EQ(entries[1].text(LibraryEntry::FileName), right.name);
    EXPECT_EQ(entries[1].text(LibraryEntry::Channel), QString::fromUtf8("右"));
    EXPECT_EQ(entries[1].text(LibraryEntry::Length), "00:00:14");

    // One tab-separated line per kept recording (name, channel word, start, length) in library
    // order, then a summary with the whole input's length and the count.
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[0], left.name + "\tleft\t" + left.date + " " + left.time + "\t00:00:15");
    EXPECT_EQ(lines[1], right.name + "\tright\t" + right.date + " " + right.time + "\t00:00:14");
    EXPECT_EQ(lines[2], "processed 00:00:25 of two-channel sound; 2 recordings kept in " + recs());
}

TEST_F(InputRun, RecordingRunningAtTheEndOfTheFileIsFinishedAsAtExit) {
    // Loud from 1 s to the end (12 s): no quiet stretch ends it.
    const QByteArray data = eightBit(96000, 1, {{0, 8000, 96000, 200}});
    // 96000 frames loud from frame 8000 to the last, so the recording is still open when the input
    // runs out.
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    // The 1 s start falls in buffer 16, whose tick is 1062 ms; the file holds frames 8000 to
    // 96000, 88000 samples, with no quiet tail because the input ended it.
    const Expected e = startingAt(1062);
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), e.name);
    EXPECT_EQ(readFile(QDir(recs()).filePath(e.name)),
              wavHeader(88000) + channelOf(data, 1, 0, 8000, 96000));
}

TEST_F(InputRun, SixteenBitMonoFileRunsInOneChannelMode) {
    QByteArray data;
    // 20 s of frames, loud from 3 s to 15 s as a square wave of ±20000 that flips every 8 frames,
    // zero elsewhere; each sample goes in as two bytes through le.
    for (int f = 0; f < 8000 * 20; ++f) {
        const bool loud = f >= 8000 * 3 && f < 8000 * 15;
        const int16_t s = loud ? static_cast<int16_t>((f % 16 < 8) ? 20000 : -20000) : 0;
        le(data, static_cast<uint16_t>(s), 2);
    }
    ASSERT_TRUE(writeFile(dir.filePath("in16.wav"), wavFile(1, 16, 8000, data)));
    run(dir.filePath("in16.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    // 12 s is 192 buffers and the 4 s after it 64 more, so 256 buffers of 500 frames give 128000
    // bytes after the 44-byte header: one byte per sample, although the input used two.
    const QByteArray wav = readFile(QDir(recs()).filePath(entries[0].text(LibraryEntry::FileName)));
    // 12 s of sound and just over 4 s of quiet, in whole buffers of 500.
    EXPECT_EQ(wav.size(), 44 + 500 * 256);
    EXPECT_TRUE(out.contains("of one-channel sound; 1 recording kept")) << out.toStdString();
}

TEST_F(InputRun, StoredSettingsApplyAndAreNotWritten) {
    // RStart holds text that is not a number; keys left out keep their defaults.
    ASSERT_TRUE(writeFile(settingsFile(),
                          "[General]\nLCancel=17\nRStart=not a number\nRCancel=15\n"
                          "LeftChannelDisable=0\nRightManual=0\n"));
    // Snapshot of the file, so the end can show the run only read it.
    const QByteArray before = readFile(settingsFile());
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    run(dir.filePath("in.wav"));
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    // Left ran 16 s (< 17: dropped); right 15 s (= 15: kept, and RStart fell
    // back to its default, which the burst reaches).
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text(LibraryEntry::Channel), QString::fromUtf8("右"));
    EXPECT_EQ(readFile(settingsFile()), before);
}

TEST_F(InputRun, DisabledAndManualChannelsRecordNothing) {
    // Each case keeps both channels from recording in a different way; the first expects no
    // particular warning, the second one mentioning manual.
    const struct {
        const char* settings;
        const char* note;
    } cases[] = {
        {"[General]\nLeftChannelDisable=1\nRightChannelDisable=1\n", ""},
        {"[General]\nLeftManual=1\nRightManual=1\n", "manual"},
    };
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, twoBursts())));
    for (const auto& c : cases) {
        // Rewritten for each case, while the records folder persists across both runs.
        ASSERT_TRUE(writeFile(settingsFile(), c.settings));
        out.clear();
        err.clear();
        run(dir.filePath("in.wav"));
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(out.contains("0 recordings kept")) << c.settings << out.toStdString();
        EXPECT_TRUE(err.contains(c.note)) << err.toStdString();
        // Holds for the second case only because the first also wrote nothing.
        EXPECT_TRUE(QDir(recs()).entryList({"*.wav"}).isEmpty()) << c.settings;
    }
}

TEST_F(InputRun, DataChunkShorterThanDeclaredIsProcessedWithAWarning) {
    // 120000 one-channel frames, loud from 1 s to 12.5 s.
    const QByteArray data = eightBit(120000, 1, {{0, 8000, 100000, 220}});
    // The header is built to claim more data than the 120000 bytes written.
    ASSERT_TRUE(writeFile(dir.filePath("cut.wav"), wavFile(1, 8, 8000, data, 1, 400000)));
    run(dir.filePath("cut.wav"));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(err.contains("shorter than its header says")) << err.toStdString();
    // Whatever could be read is still processed: the burst ends inside it, so one recording is
    // kept.
    EXPECT_EQ(library().size(), 1u);
}

TEST_F(InputRun, ExistingLibraryKeepsItsEntriesAndDropsVanishedFiles) {
    ASSERT_TRUE(QDir().mkpath(recs()));
    // old.wav gets a file (a header alone); gone.wav never has one.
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
    // The two new recordings plus old.wav; gone.wav's entry is dropped because its file is
    // missing.
    ASSERT_EQ(entries.size(), 3u);
    // A loaded entry keeps its place ahead of the new ones.
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), "old.wav");
    EXPECT_NE(entries[1].text(LibraryEntry::FileName), "gone.wav");
}

TEST_F(InputRun, UnreadableLibraryIsRefusedAndNothingIsWritten) {
    // A folder where the library file should be makes it unreadable; exit code 2 and no WAV file
    // show the run stops before recording anything.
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
    // The modification time is kStart plus the 25 s of sound, so a run with no start derives
    // kStart and its names match startingAt; QFile must be open for setFileTime.
    ASSERT_TRUE(f.setFileTime(kStart.addSecs(25), QFileDevice::FileModificationTime));
    f.close();
    run(wav, std::nullopt);
    ASSERT_EQ(exitCode, 0);
    const std::vector<LibraryEntry> entries = library();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text(LibraryEntry::FileName), startingAt(2062).name);
}

}  // namespace
