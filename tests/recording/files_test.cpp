// Recording file names, the WAV header, the date and time texts, the records
// folder and the clocks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "recording/Clock.h"
#include "recording/DateTimeText.h"
#include "recording/RecordingFiles.h"
#include "recording/RecordsFolder.h"
#include "tests/recording/RecordingRig.h"

namespace {

// Writes the single byte "x" so the path exists with known content; the QFile closes when it
// leaves scope, so the byte is on disk before the caller looks at the folder.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Builds a random source that always returns value and checks that the bound it is asked for is
// 25, the number of suffix letters a to y; fixed(3) picks 'd' and fixed(24) picks 'y'.
RandomSource fixed(int value) {
    return [value](int bound) {
        EXPECT_EQ(bound, 25);
        return value;
    };
}

// Each case expects the digits of the date, a dash, the digits of the time and ".wav"; the empty
// pair shows that nothing else is added, which gives "-.wav".
TEST(RecordFileName, DigitsOfDateAndTimeTexts) {
    QTemporaryDir dir;
    const struct {
        const char* date;
        const char* time;
        const char* name;
    } cases[] = {
        {"17.05.2024", "14:03:27", "17052024-140327.wav"},
        {"2024-05-17", "14:03:27", "20240517-140327.wav"},
        {"5/17/24", "2:03:27 PM", "51724-20327.wav"},
        // Cut to 10 characters before the digits are taken.
        {"2024-05-17 99", "14:03:27 CEST 5", "20240517-140327.wav"},
        {"", "", "-.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeRecordFileName(c.date, c.time, dir.path(), fixed(0)), c.name) << c.date;
    }
}

// A free name gets no letter, and a taken one gets the letter the random source picks. Once 'd' is
// taken, the third call is checked only for being free and keeping its prefix and suffix, because
// the next pick is not pinned. With all 25 letters taken, the name falls back to a "-2" suffix.
TEST(RecordFileName, TakenNamesGetALetterThenAnotherFreeName) {
    QTemporaryDir dir;
    touch(dir.filePath("20240517-140327.wav"));
    EXPECT_EQ(MakeRecordFileName("2024-05-17", "14:03:27", dir.path(), fixed(3)),
              "20240517-140327d.wav");
    EXPECT_EQ(MakeRecordFileName("2024-05-17", "14:03:27", dir.path(), fixed(24)),
              "20240517-140327y.wav");
    touch(dir.filePath("20240517-140327d.wav"));
    const QString next = MakeRecordFileName("2024-05-17", "14:03:27", dir.path(), fixed(3));
    EXPECT_FALSE(QFile::exists(dir.filePath(next))) << next.toStdString();
    EXPECT_TRUE(next.startsWith("20240517-140327") && next.endsWith(".wav"));

    for (char letter = 'a'; letter <= 'y'; ++letter) {
        touch(dir.filePath(QString("20240517-140327%1.wav").arg(letter)));
    }
    const QString last = MakeRecordFileName("2024-05-17", "14:03:27", dir.path(), fixed(7));
    EXPECT_EQ(last, "20240517-140327-2.wav");
}

TEST(RecordFileName, WritingNeverReplacesAFileTakenMeanwhile) {
    QTemporaryDir dir;
    // The name is chosen while the folder is still empty, so it carries no letter.
    QString name = MakeRecordFileName("2024-05-17", "14:03:27", dir.path(), fixed(0));
    touch(dir.filePath(name));  // another recording got there first
    const QByteArray samples(300, char(129));
    QString error;
    // writeRecordingFile finds the name taken and updates name in place, here to 'b' through
    // fixed(1). The first file keeps its "x", and the new one holds the 44-byte header plus the
    // 300 samples.
    ASSERT_TRUE(
        writeRecordingFile(dir.path(), name, "2024-05-17", "14:03:27", samples, fixed(1), &error))
        << error.toStdString();
    EXPECT_EQ(name, "20240517-140327b.wav");
    QFile first(dir.filePath("20240517-140327.wav"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "x");
    QFile second(dir.filePath(name));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), wavHeader(300) + samples);
}

TEST(WavHeader, CanonicalFortyFourBytes) {
    // The fields are little-endian: 0x04e2 is 1250, and the RIFF size 0x0506 is 1286, which is 36
    // plus the data length.
    const QByteArray expected = QByteArray::fromHex(
        "52494646"    // RIFF
        "06050000"    // 36 + 1250
        "57415645"    // WAVE
        "666d7420"    // "fmt "
        "10000000"    // 16
        "0100"        // PCM
        "0100"        // one channel
        "401f0000"    // 8000
        "401f0000"    // 8000 bytes a second
        "0100"        // one byte a frame
        "0800"        // eight bits
        "64617461"    // data
        "e2040000");  // 1250
    EXPECT_EQ(wavHeader(1250).toHex(), expected.toHex());
    // At kMaxWavSamples the RIFF size field reaches 0xffffffff, the top of its 32 bits.
    const QByteArray big = wavHeader(kMaxWavSamples);
    EXPECT_EQ(big.mid(4, 4), QByteArray("\xff\xff\xff\xff", 4));
}

TEST(DateTimeTexts, CLocaleUsesIsoDateAndTwentyFourHourTime) {
    const DateTimeText texts(QLocale::c());
    // 4:03:07 checks that hours, minutes and seconds each keep a leading zero.
    const QDateTime at(QDate(2024, 5, 17), QTime(4, 3, 7));
    EXPECT_EQ(texts.dateText(at), "2024-05-17");
    EXPECT_EQ(texts.timeText(at), "04:03:07");
}

TEST(DateTimeTexts, LocaleFormatsWithoutTimeZoneCutToTen) {
    const QDateTime at(QDate(2024, 5, 17), QTime(14, 3, 27));
    const struct {
        QLocale locale;
        const char* date;
        const char* time;
    } cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), "2024/5/17", "14:03:27"},
        {QLocale(QLocale::German, QLocale::Germany), "17.05.24", "14:03:27"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "5/17/24", "2:03:27 PM"},
    };
    for (const auto& c : cases) {
        const DateTimeText texts(c.locale);
        EXPECT_EQ(texts.dateText(at), QString::fromUtf8(c.date)) << c.locale.name().toStdString();
        EXPECT_EQ(texts.timeText(at), QString::fromUtf8(c.time)) << c.locale.name().toStdString();
        // A time text stays within 10 characters, the same cut that file names apply to the texts
        // before taking their digits.
        EXPECT_LE(texts.timeText(at).size(), 10);
    }
}

// The time-zone field t is removed together with the space next to it, whether that space comes
// before or after. A t inside quotes, as in 'at', is literal text and stays.
TEST(DateTimeTexts, TimeZoneFieldIsRemovedOutsideQuotes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"HH:mm:ss t", "HH:mm:ss"},
                 {"t HH:mm:ss", "HH:mm:ss"},
                 {"h:mm:ss AP t", "h:mm:ss AP"},
                 {"HH 'at' mm", "HH 'at' mm"},
                 {"HH:mm:ss", "HH:mm:ss"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeTexts::withoutTimeZone(c.in), c.out) << c.in;
    }
}

TEST(Clocks, SampleClockGivesTheTimeOfTheSamplesDelivered) {
    SampleClock clock;
    EXPECT_EQ(clock.tick(), 0u);
    clock.advance(500);
    // 500 samples at 8000 Hz are 62.5 ms, so the millisecond tick shows 62; after 1000 samples it
    // shows 125.
    EXPECT_EQ(clock.tick(), 62u);
    clock.advance(500);
    EXPECT_EQ(clock.tick(), 125u);
    // Fifty days are 4,320,000,000 ms, which is past the 32-bit limit of 4,294,967,296, so the
    // tick wraps to 25,032,829.
    for (int day = 0; day < 50; ++day) {  // fifty days later the tick has wrapped
        clock.advance(8000u * 3600 * 24);
    }
    EXPECT_EQ(clock.tick(), static_cast<uint32_t>(125 + 50ull * 24 * 3600 * 1000));
    FileDateTime dateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), clock);
    // FileDateTime still lands 50 days and 125 ms after its start, so the date it gives is not
    // pulled back by the tick's wrap.
    EXPECT_EQ(dateTime.now(), QDateTime(QDate(2024, 2, 20), QTime(0, 0, 0, 125)));
}

TEST(Clocks, SystemClockMovesForward) {
    SystemClock clock;
    const uint32_t a = clock.tick();
    QThread::msleep(5);
    // Subtracting in uint32_t keeps the difference right even if the tick wraps between the two
    // reads.
    EXPECT_GE(static_cast<uint32_t>(clock.tick() - a), 5u);
}

TEST(RecordsFolderChoice, BesideTheProgramThenTheDataFolderThenOverride) {
    QTemporaryDir root;
    touch(root.filePath("a-file"));
    // A path under a regular file can never be created, so making this folder fails.
    const QString blocked = root.filePath("a-file/records");  // cannot be made
    const QString beside = root.filePath("prog/records");
    const QString data = root.filePath("data/records");
    // With no override, the folder beside the program is chosen and created.
    EXPECT_EQ(RecordsFolder::resolve({}, beside, data), beside);
    EXPECT_TRUE(QDir(beside).exists());
    // When that folder cannot be made, the data folder comes next; when neither works, an empty
    // path comes back along with an error text.
    EXPECT_EQ(RecordsFolder::resolve({}, blocked, data), data);
    QString error;
    EXPECT_EQ(RecordsFolder::resolve({}, blocked, blocked, &error), QString());
    EXPECT_FALSE(error.isEmpty());
    // An override that can be made wins over both defaults.
    EXPECT_EQ(RecordsFolder::resolve(root.filePath("mine"), beside, data), root.filePath("mine"));
    EXPECT_EQ(RecordsFolder::resolve(blocked, beside, data, &error), QString())
        << "an explicit folder that cannot be used is an error, not a silent fallback";
    // resolve checks that the chosen folder can be written to, and whatever it writes for that
    // check is gone afterwards.
    EXPECT_EQ(QDir(beside).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "the write probe leaves nothing behind";
}

}  // namespace
