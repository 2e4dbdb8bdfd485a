// Faults while recording: the disk fills up, and the sound server goes away
// in the middle of a recording. Nothing already kept may be lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QSettings>
#include <csignal>

#include "tests/e2e/E2eChecks.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eSession.h"
#include "tests/support/PulseServer.h"

namespace {

using namespace e2e;

// An unreadable or missing file gives an empty array, so it compares equal to an empty file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QString::count counts occurrences that do not overlap.
int countOf(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

// The file names of the recordings the headless mode reported kept (one
// line each: name, channel, start, length).
QStringList keptNames(const QString& out) {
    // A kept recording's line holds the channel word mono between tabs; its first tab-separated
    // field is the file name.
    QStringList names;
    for (const QString& line : out.split('\n')) {
        if (line.contains("\tmono\t")) {
            names << line.section('\t', 0, 0);
        }
    }
    return names;
}

// ---- the disk fills up --------------------------------------------------------

// A small tmpfs mounted for the test and unmounted after it.
class SmallDisk {
public:
    // Mounting needs root, which the test checks first; mounted_ records whether mount exited with
    // 0, and its message goes to error_.
    SmallDisk(const QString& path, const QString& size) : path_(path) {
        QDir().mkpath(path);
        mounted_ = run("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", path},
                       QProcessEnvironment::systemEnvironment(), &error_) == 0;
    }
    // A plain umount fails while a file on the mount is still open; the lazy umount -l then
    // detaches it anyway.
    ~SmallDisk() {
        if (mounted_ && run("umount", {path_}, QProcessEnvironment::systemEnvironment()) != 0) {
            run("umount", {"-l", path_}, QProcessEnvironment::systemEnvironment());
        }
    }
    bool ok() const { return mounted_; }
    const QString& error() const { return error_; }
    // f_bavail times f_frsize gives the bytes an unprivileged writer may still use, for example
    // 256 blocks of 4096 bytes make 1 MiB; -1 if statvfs fails.
    qint64 freeBytes() const {
        struct statvfs s {};
        return ::statvfs(QFile::encodeName(path_).constData(), &s) == 0
                   ? static_cast<qint64>(s.f_bavail) * static_cast<qint64>(s.f_frsize)
                   : -1;
    }

private:
    QString path_;
    bool mounted_ = false;
    QString error_;
};

// A file that takes the free space of its file system, all of it or all
// but a given amount.
class Filler {
public:
    explicit Filler(const QString& path) : path_(path) {}
    ~Filler() { QFile::remove(path_); }
    // Writes until the file system is full.
    bool fill() {
        // O_APPEND makes a later fill extend the file rather than overwrite it.
        const int fd =
            ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0) {
            return false;
        }
        const QByteArray block(4096, 'x');
        // The loop stops at the first write that returns 0 or -1, which is when the file system
        // has no room left.
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        // errno is read before close can change it; fill succeeds only when writing stopped
        // because the disk was full.
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    // Gives `bytes` back.
    bool release(qint64 bytes) {
        // The file is cut by `bytes`, clamped at zero: a 900 KiB file released by 48 KiB keeps 852
        // KiB, and a file smaller than `bytes` is emptied.
        const qint64 size = QFileInfo(path_).size();
        return ::truncate(QFile::encodeName(path_).constData(),
                          std::max<qint64>(0, size - bytes)) == 0;
    }
    bool remove() { return QFile::remove(path_); }

private:
    QString path_;
};

// These MStart and MStop values are the same thresholds later passed to loudSpan; MBreak here is
// 1, against 10 in the long-break settings.
constexpr char kMonoSettings[] =
    "[General]\nMixerMode=0\nDeviceID=0\nMStart=18000\nMStop=3000\nMBreak=1\nMCancel=1\n";
// The program prints this message when a recording cannot be written; the second phase checks that
// it was printed only once.
const QString kSaveError = QString::fromUtf8("保存数据到磁盘出错。");

TEST(DiskFull, TheSaveErrorShowsNothingKeptIsLostAndRecordingGoesOn) {
    if (!isRoot()) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    mgtest::PulseServer pulse;
    ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
    UserHome home;
    home.writeSettings(kMonoSettings);
    QTemporaryDir work;
    const QString records = home.path("records");
    // A 1 MiB tmpfs is mounted over the records folder, so the recordings, the library file and
    // the filler all share its space.
    SmallDisk disk(records, "1m");
    ASSERT_TRUE(disk.ok()) << disk.error().toStdString();

    // A library of 60 recordings (about 62 KB) with their files.
    std::vector<LibraryEntry> old;
    for (int i = 0; i < 60; ++i) {
        // The index is padded to two digits, so i = 7 gives 20240517-140007.wav and the 60 names
        // stay distinct.
        const QString name = QString("20240517-1400%1.wav").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(writeWav(QDir(records).filePath(name), silence(0.05)));
        old.push_back(
            makeEntry(name, "2024-05-17", "14:00:00", QString::fromUtf8("单声"), "00:00:01"));
    }
    const QString database = QDir(records).filePath("database.dat");
    {
        QFile f(database);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The library is written as raw bytes, so oldLibrary is an exact baseline for the byte
        // comparisons below.
        f.write(libraryBytes(old));
    }
    const QByteArray oldLibrary = readAll(database);

    QString error;
    const QByteArray phrase = speak("<speak>a short phrase to keep</speak>", work.path(), &error);
    ASSERT_FALSE(phrase.isEmpty()) << error.toStdString();
    const QString phraseFile = work.filePath("phrase.wav");
    // The quiet after the phrase lets the recording stop before the next phase plays it again.
    ASSERT_TRUE(writeWav(phraseFile, silence(0.3) + phrase + silence(1.5)));
    // Its recording (the phrase and a second of quiet) needs far less room
    // than the library file.
    constexpr qint64 kRoomForOneRecording = 48 * 1024;
    // The recording must fit in the released 48 KiB with 8 KiB to spare, while the library must
    // not, so the second phase saves the recording and fails only on the library.
    ASSERT_LT(phrase.size() + kRate + 2 * kBufferFrames, kRoomForOneRecording - 8192);
    ASSERT_GT(oldLibrary.size(), kRoomForOneRecording + 8192);

    // The filler lives on the small disk itself; its destructor removes it if the test stops
    // early.
    Filler filler(QDir(records).filePath("filler"));
    Program program(home.env(nullptr, &pulse));
    ASSERT_TRUE(program.start({"--headless", "--records", records}));
    ASSERT_TRUE(program.waitForOutput([](const QString& out, const QString&) {
        return out.contains("recording from device") || out.contains("正在从设备");
    })) << program.err().toStdString();
    auto keptLines = [&] { return static_cast<int>(keptNames(program.out()).size()); };

    {
        SCOPED_TRACE("no room at all: the recording cannot be written");
        // The disk is filled only after the program reports it is recording, so start-up itself
        // has room.
        ASSERT_TRUE(filler.fill());
        // The file list before playing shows that a failed save leaves no new or partial file
        // behind.
        const QStringList before = QDir(records).entryList(QDir::Files, QDir::Name);
        ASSERT_TRUE(pulse.play(phraseFile));
        ASSERT_TRUE(program.waitForOutput([](const QString&, const QString& err) {
            return err.contains(kSaveError);
        })) << program.err().toStdString();
        EXPECT_TRUE(program.running());
        EXPECT_EQ(keptLines(), 0);
        // A failed save must leave the library file byte for byte as it was.
        EXPECT_EQ(readAll(database), oldLibrary);
        EXPECT_EQ(QDir(records).entryList(QDir::Files, QDir::Name), before)
            << "no partial recording and no partial library is left";
    }
    QString secondName;
    {
        SCOPED_TRACE("room for a recording, not for the library");
        // Truncating the filler frees about 48 KiB, enough for one recording but not for a
        // rewritten library.
        ASSERT_TRUE(filler.release(kRoomForOneRecording));
        // The session's language is Chinese: the line in either language.
        const auto saveErrors = [](const QString& err) {
            return countOf(err, "cannot save") + countOf(err, QString::fromUtf8("无法保存 "));
        };
        // Save errors printed before this phase are counted first, so only a new one ends the
        // wait.
        const int libraryErrors = saveErrors(program.err());
        ASSERT_TRUE(pulse.play(phraseFile));
        ASSERT_TRUE(program.waitForOutput([&](const QString&, const QString& err) {
            return saveErrors(err) > libraryErrors;
        })) << program.err().toStdString();
        EXPECT_TRUE(program.running());
        // The recording itself was written this time, so the write message still appears just
        // once, from the first phase.
        EXPECT_EQ(countOf(program.err(), kSaveError), 1);
        ASSERT_EQ(keptLines(), 1) << program.out().toStdString();
        secondName = keptNames(program.out()).value(0);
        QString why;
        const auto samples = readRecording(QDir(records).filePath(secondName), &why);
        ASSERT_TRUE(samples.has_value()) << why.toStdString();
        // The whole played sound, quiet included, must be found in the samples of the kept file.
        EXPECT_TRUE(locate(*samples, silence(0.3) + phrase + silence(1.5)).has_value());
        EXPECT_EQ(readAll(database), oldLibrary) << "the old library stays whole";
    }
    {
        SCOPED_TRACE("room again: the next recording and the one before are listed");
        // Removing the filler frees the whole disk, so the next save can write the library with
        // every entry.
        ASSERT_TRUE(filler.remove());
        ASSERT_TRUE(pulse.play(phraseFile));
        ASSERT_TRUE(program.waitForOutput([&](const QString&, const QString&) {
            // Two kept lines mean this recording and the one from the second phase.
            return keptLines() == 2;
        })) << program.err().toStdString();
        program.signal(SIGTERM);
        ASSERT_TRUE(program.waitForExit());
        // The exit code 1 reports the recording lost in the first phase.
        EXPECT_EQ(program.exitCode(), 1) << "a recording could not be saved";
        QString why;
        const auto library = readLibrary(database, &why);
        ASSERT_TRUE(library.has_value()) << why.toStdString();
        // The library holds 62 entries: the 60 old ones in order, then the second-phase recording,
        // saved now together with this one.
        ASSERT_EQ(library->size(), old.size() + 2);
        EXPECT_TRUE(std::equal(old.begin(), old.end(), library->begin()));
        // Field 0 holds the file name in its stored encoding; fromGb turns it back into text.
        EXPECT_EQ(fromGb((*library)[60][0]), secondName);
        for (size_t i = 60; i < library->size(); ++i) {
            // Field 3 is the channel text; both new entries must name files that can still be read
            // back.
            EXPECT_EQ((*library)[i][3], kMonoText);
            EXPECT_TRUE(readRecording(QDir(records).filePath(fromGb((*library)[i][0]))));
        }
    }
}

// ---- the sound device goes away -------------------------------------------------

// The recording started by the phrase is still running when the server is
// killed: a break of ten seconds keeps it open.
constexpr char kLongBreakSettings[] =
    "[General]\nMixerMode=0\nDeviceID=0\nMStart=18000\nMStop=3000\nMBreak=10\nMCancel=2\n";
// The 500 ms break stays under the ten-second break setting, so it does not end the recording
// early.
const char* const kSpeech =
    "<speak>the sound server is about to go away<break time=\"500ms\"/>while this is being "
    "recorded</speak>";

class DeviceGone : public ::testing::Test {
protected:
    mgtest::PulseServer pulse;
    UserHome home;
    QTemporaryDir work;
    QByteArray sound;
    QString soundFile;

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        home.writeSettings(kLongBreakSettings);
        QString error;
        const QByteArray speech = speak(kSpeech, work.path(), &error);
        // The speech must be longer than three kRate worth of bytes, so the recording is still
        // open when the server is killed.
        ASSERT_GT(speech.size(), 3 * kRate) << error.toStdString();
        // The quiet at the end lets the whole speech reach the program
        // before the server goes.
        sound = silence(0.3) + speech + silence(1);
        soundFile = work.filePath("speech.wav");
        ASSERT_TRUE(writeWav(soundFile, sound));
    }

    QString records() const { return home.path("records"); }

    // Lists the server's recording streams until one appears, so the sound is played only once the
    // program is capturing.
    bool waitForCapture() {
        return waitUntil([this] {
            QString out;
            return pulse.pactl({"list", "short", "source-outputs"}, &out) && !out.isEmpty();
        });
    }

    // The recording in progress was kept: the library lists it and its file
    // holds the speech, up to the moment the server went away.
    void expectRecordingKept(const QDateTime& from) {
        // Recordings are looked for among those made between `from` and now.
        const std::vector<Kept> kept =
            keptRecordings(records(), sound, sound, from, QDateTime::currentDateTime());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].entry[3], kMonoText);
        // loudSpan is given the same thresholds as MStart and MStop; the kept recording must cover
        // the speech from its first loud point to its last.
        const LoudSpan span = loudSpan(sound, 18000, 3000);
        EXPECT_LE(kept[0].start(), span.first);
        EXPECT_GE(kept[0].end(), span.last) << "the speech played before the server went";
    }
};

TEST_F(DeviceGone, TheDesktopProgramSaysSoKeepsTheRecordingAndStillCloses) {
    XSession x;
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    const QDateTime start = QDateTime::currentDateTime();
    Program program(home.env(&x, &pulse));
    ASSERT_TRUE(program.start({"--records", records()}));
    const auto main = x.waitForWindow(
        [&](const Window& w) { return w.pid == program.pid() && w.title == "Morrigalstane"; });
    ASSERT_TRUE(main.has_value());
    ASSERT_TRUE(waitForCapture());
    ASSERT_TRUE(pulse.play(soundFile));
    // The server is killed while the long break setting still keeps the recording open.
    pulse.kill();

    const auto box = x.waitForWindow([&](const Window& w) {
        return w.pid == program.pid() && w.title == QString::fromUtf8("错误");
    });
    x.screenshot("device-gone-desktop");
    ASSERT_TRUE(box.has_value()) << "no message";
    // The database appears only once the recording in progress has been saved.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QDir(records()).filePath("database.dat")); }));
    expectRecordingKept(start);

    // The error box is dismissed with Return before the main window is closed, and the program
    // must still exit.
    ASSERT_TRUE(x.keys(box->id, {"Return"}));
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(program.waitForExit()) << "the program hangs after the device went away";
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), 0);
    // MixerMode is read back from the settings file as proof that the settings were written at the
    // close.
    EXPECT_EQ(QSettings(home.settingsFile(), QSettings::IniFormat).value("MixerMode").toString(),
              "0")
        << "the settings are saved at the close";
    // Checked again after the close, so shutting down neither drops nor changes the kept
    // recording.
    expectRecordingKept(start);
}

// Only a stop request ends a headless run: it keeps what was recorded,
// waits for the device, and ends when told to.
TEST_F(DeviceGone, TheHeadlessModeSaysSoKeepsTheRecordingAndWaitsForTheDevice) {
    const QDateTime start = QDateTime::currentDateTime();
    Program program(home.env(nullptr, &pulse));
    ASSERT_TRUE(program.start({"--headless", "--records", records()}));
    ASSERT_TRUE(program.waitForOutput([](const QString& out, const QString&) {
        return out.contains("recording from device") || out.contains("正在从设备");
    })) << program.err().toStdString();
    ASSERT_TRUE(pulse.play(soundFile));
    pulse.kill();
    ASSERT_TRUE(program.waitForOutput([](const QString& out, const QString&) {
        // The kept line appears without any stop request, while the device is still gone.
        return out.contains("\tmono\t");
    })) << "the recording in progress is kept at once\n"
        << program.err().toStdString();
    // The retry message may come in either language, as the summary below does.
    EXPECT_TRUE(program.err().contains("trying to open device 0 again every 5 s") ||
                program.err().contains(QString::fromUtf8("每 5 秒尝试再次打开设备 0")))
        << program.err().toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QDir(records()).filePath("database.dat")); }));
    expectRecordingKept(start);
    EXPECT_TRUE(program.running()) << "the run goes on without its device";

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForExit()) << "the program hangs after the device went away";
    EXPECT_TRUE(program.exitedNormally());
    // The device was still missing when SIGTERM came, so the run ends with exit code 1.
    EXPECT_EQ(program.exitCode(), 1) << "the device was still gone at the stop";
    // The session's language is Chinese: the summary in either language.
    EXPECT_TRUE(program.out().contains("1 recording kept") ||
                program.out().contains("1 个录音保存在"))
        << program.out().toStdString();
    expectRecordingKept(start);
}

}  // namespace
