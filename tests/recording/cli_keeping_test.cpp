// The program keeps what it recorded through odd library files, files that
// cannot be written and kills, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"

namespace {

using namespace wavtest;

// Bounds every wait on a child process and the journal poll, in milliseconds; a run that outlasts
// it fails its EXPECT or ASSERT instead of blocking the suite.
constexpr int kSafetyMs = 120000;  // only stops a broken run from hanging

// exitCode stays -1 when the child did not exit normally, for example after a signal, so a crash
// is never mistaken for exit code 0.
struct Result {
    int exitCode = -1;
    QString out, err;
};

// Reads four bytes at `at` as a little-endian unsigned value, for example bytes 2C 01 00 00 give
// 300. Each byte is cast to uint8_t first so a byte above 127 does not sign-extend. The top byte
// is widened to uint32_t before the shift by 24. The caller must keep at + 3 inside the array.
uint32_t le32(const QByteArray& b, int at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The sizes in the header describe the file.
bool headerMatchesSize(const QByteArray& wav) {
    // The RIFF size at offset 4 counts everything after the first 8 bytes, and the data size at
    // offset 40 counts everything after a 44-byte header. A 16044-byte file must therefore hold
    // 16036 and 16000. The size test comes first, so le32 never reads past a short file.
    return wav.size() >= 44 && wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE" &&
           le32(wav, 4) == static_cast<uint32_t>(wav.size() - 8) &&
           le32(wav, 40) == static_cast<uint32_t>(wav.size() - 44);
}

// QDir::Hidden is needed because the journal names start with a dot. The list also holds the
// ".info" companions, which callers filter out themselves.
QStringList journalFiles(const QString& dir) {
    return QDir(dir).entryList({".journal-*"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Each test gets a fresh temporary folder that holds the records folder, the settings and the
// child's home, and QTemporaryDir removes it when the test ends.
class KeepingRun : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString recs() const { return dir.filePath("recs"); }

    // LC_ALL=C keeps the messages the tests search for in one locale. HOME and the XDG folders
    // point into the temporary folder, so the child reads the file written by writeSettings and
    // keeps its own data there.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        return env;
    }

    // ASSERT in a void helper only leaves the helper: the test is marked failed, but the caller
    // goes on.
    void writeSettings(const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Kestrowmalin")));
        ASSERT_TRUE(writeFile(dir.filePath("config/Kestrowmalin/Morrigalstane.conf"), text));
    }

    // `limitKb` > 0: no file of the run may grow past it (a nearly full
    // disk); writes past it fail with "File too large".
    Result run(const QStringList& args, int limitKb = 0) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        if (limitKb > 0) {
            // bash sets the file-size limit, and trap '' XFSZ ignores the signal a too-large write
            // would raise. The ignored signal survives exec, so such a write fails with an error
            // instead of killing the program. exec replaces bash, so QProcess sees the program's
            // own exit code. The first word after the -c script becomes $0 (the program), and the
            // rest become "$@".
            p.start("bash",
                    QStringList{
                        "-c",
                        QString("ulimit -f %1 && trap '' XFSZ && exec \"$0\" \"$@\"").arg(limitKb),
                        MG_PROGRAM} +
                        args);
        } else {
            // Without a limit the program is started directly.
            p.start(MG_PROGRAM, args);
        }
        EXPECT_TRUE(p.waitForFinished(kSafetyMs)) << args.join(' ').toStdString();
        // A normal exit gives its code, anything else gives -1; both streams are read whole once
        // the process has ended.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // A run over this input adds no recording of its own, as the entry counts in the later tests
    // show, so it is used where a run must only open the records folder.
    QString silentInput() {
        const QString path = dir.filePath("silent.wav");
        EXPECT_TRUE(writeFile(path, wavFile(1, 8, 8000, eightBit(8000, 1, {}))));
        return path;
    }
};

TEST_F(KeepingRun, ALibraryOrClaimThatIsNotARegularFileIsRefusedAtOnceAndLeftAlone) {
    // mkfifo returns 0 on success; mode 0644 lets the owner write to the pipe.
    auto pipe = [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0644) == 0; };
    auto folder = [](const QString& p) { return QDir().mkpath(p); };
    const struct {
        const char* what;
        const char* file;
        // Builds the irregular file at the given path and reports whether that worked.
        std::function<bool(const QString&)> make;
        const char* message;  // after the file's path
    } cases[] = {
        {"library as a named pipe", "database.dat", pipe, "cannot read %1: not a regular file"},
        {"library as a folder", "database.dat", folder, "cannot read %1: not a regular file"},
        {"claim as a named pipe", ".morrigalstane.lock", pipe,
         "cannot use the records folder %2: %1: not a regular file"},
    };
    // One input serves all cases; the records folder is rebuilt for each case so no leftover from
    // one case reaches the next.
    const QString input = silentInput();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(recs()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(recs()));
        const QString path = QDir(recs()).filePath(c.file);
        ASSERT_TRUE(c.make(path));
        // A plain open of a pipe without a writer would wait for ever.
        const Result r = run({"--input", input, "--records", recs()});
        // Exit code 2 is the refusal that happens before anything is recorded, in this test and
        // the next one.
        EXPECT_EQ(r.exitCode, 2);
        // %1 takes the odd file's path and %2 the records folder, in that order.
        EXPECT_TRUE(r.err.contains(QString(c.message).arg(path, recs()))) << r.err.toStdString();
        // Fails if the program replaced the pipe or folder with a regular file of its own.
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
}

TEST_F(KeepingRun, AClaimThatCannotBeWrittenNamesTheRealCause) {
    ASSERT_TRUE(QDir().mkpath(recs()));
    QProcess p;
    p.setProcessEnvironment(environment());
    // No file may grow at all: the folder's claim cannot be written.
    p.start("bash", {"-c", "ulimit -f 0 && trap '' XFSZ && exec \"$0\" \"$@\"", MG_PROGRAM,
                     "--input", silentInput(), "--records", recs()});
    ASSERT_TRUE(p.waitForFinished(kSafetyMs));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(err.contains("cannot use the records folder " + recs() + ": "))
        << err.toStdString();
    EXPECT_TRUE(err.contains("File too large")) << err.toStdString();
    // The write failure must not be reported as another run holding the folder.
    EXPECT_FALSE(err.contains("in use by another")) << err.toStdString();
}

TEST_F(KeepingRun, RecordingsWhoseLibrarySaveFailedAreListedAtTheNextStart) {
    writeSettings("[General]\nMCancel=1\nMBreak=1\n");
    ASSERT_TRUE(QDir().mkpath(recs()));
    // A library of 150 recordings (155 KB) that a 100 KB limit cannot rewrite.
    {
        // The Library sits in its own block so it is gone before the program opens the same
        // folder.
        Library old(recs());
        for (int i = 0; i < 150; ++i) {
            // The number is padded to three digits, so i = 7 gives a name ending in 007.wav, and
            // the names stay unique and in order.
            const QString name = QString("20240101-0000%1.wav").arg(i, 3, 10, QChar('0'));
            // Each listed recording gets a real, empty WAV file on disk.
            ASSERT_TRUE(writeFile(old.recordingPath(name), wavFile(1, 8, 8000, "")));
            old.AddEntry(name, "2024-01-01", "00:00:00", "00:00:00", 2);
        }
        ASSERT_TRUE(old.SaveDatabase());
    }
    // Two loud parts of 4 s: two recordings of about 32 KB.
    const QByteArray data = eightBit(160000, 1, {{0, 8000, 40000, 220}, {0, 80000, 112000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    // Under the 100 KB limit the two recordings of about 32 KB can be written, but the rewritten
    // library of about 155 KB cannot.
    const Result first = run(
        {"--input", dir.filePath("in.wav"), "--records", recs(), "--start", "2024-05-17 10:00:00"},
        100);
    // Exit code 1 means the recordings were kept but the library could not be saved, which is
    // distinct from the refusal code 2.
    EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains("cannot save")) << first.err.toStdString();
    // The names are the --start time plus the offset of each loud part, 1 s and 10 s in.
    const QStringList kept = {"20240517-100001.wav", "20240517-100010.wav"};
    EXPECT_TRUE(first.out.contains("2 recordings kept in " + recs() + "\n"))
        << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("2 of them not listed in " + recs() + "/database.dat") &&
                first.out.contains(kept.join(", ")))
        << first.out.toStdString();

    // The second run has no size limit, so it can list what the first one left unlisted.
    const Result second = run({"--input", silentInput(), "--records", recs()});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(
        second.err.contains("listed 2 recordings that an earlier run kept but did not list"))
        << second.err.toStdString();
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    // 150 old entries plus the 2 recovered ones, appended after the old ones in the order they
    // were kept.
    ASSERT_EQ(library.entries().size(), 152u);
    for (int i = 0; i < 2; ++i) {
        const LibraryEntry& e = library.entries()[150 + i];
        EXPECT_EQ(e.text(LibraryEntry::FileName), kept[i]);
        // This is the same channel text that the recovered recording in the kill test expects.
        EXPECT_EQ(e.text(LibraryEntry::Channel), QString::fromUtf8("单声"));
        // The header of each recovered file must agree with its size on disk.
        EXPECT_TRUE(headerMatchesSize(readFile(library.recordingPath(kept[i]))));
    }
    // No hidden .unsaved-* file may remain once the recordings are listed.
    EXPECT_EQ(QDir(recs()).entryList({".unsaved-*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(KeepingRun, AKilledFileInputRecordingIsRecoveredAtTheNextStart) {
    writeSettings("[General]\nMCancel=1\n");
    // A minute of sound, loud from the start, played at its own pace.
    const QByteArray data = eightBit(480000, 1, {{0, 0, 480000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    QProcess p;
    p.setProcessEnvironment(environment());
    // --realtime paces the input so the journal can be caught partway through the recording.
    p.start(MG_PROGRAM, {"--input", dir.filePath("in.wav"), "--records", recs(), "--realtime",
                         "--start", "2024-05-17 10:00:00"});
    ASSERT_TRUE(p.waitForStarted(kSafetyMs));
    // Killed once two seconds of the recording are in its journal.
    QString journal;
    QDeadlineTimer safety(kSafetyMs);
    while (!safety.hasExpired()) {
        for (const QString& name : journalFiles(recs())) {
            const QString path = QDir(recs()).filePath(name);
            // The ".info" companions are skipped. 44 + 16000 is the WAV header plus the two
            // seconds named above.
            if (!name.endsWith(".info") && QFileInfo(path).size() > 44 + 16000) {
                journal = path;
            }
        }
        if (!journal.isEmpty()) {
            break;
        }
        // Short sleeps keep the poll from spinning while the child writes.
        QThread::msleep(20);
    }
    ASSERT_FALSE(journal.isEmpty()) << "no journal grew";
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(kSafetyMs));
    // Everything after the 44-byte header is sound. The input is loud from its first sample, so
    // the journal must match the start of the input byte for byte.
    const QByteArray captured = readFile(journal).mid(44);
    ASSERT_GT(captured.size(), 16000);
    EXPECT_EQ(captured, data.left(captured.size())) << "the journal holds the sound in order";
    // Nothing was listed before the kill, so the library file does not exist yet.
    EXPECT_FALSE(QFileInfo::exists(QDir(recs()).filePath("database.dat")));

    const Result next = run({"--input", silentInput(), "--records", recs()});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains("recovered 1 recording interrupted at "))
        << next.err.toStdString();
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    ASSERT_EQ(library.entries().size(), 1u);
    const LibraryEntry& e = library.entries()[0];
    // The name comes from the --start time, because the recording began at the input's first
    // second.
    EXPECT_EQ(e.text(LibraryEntry::FileName), "20240517-100000.wav");
    EXPECT_EQ(e.text(LibraryEntry::Date), "2024-05-17");
    EXPECT_EQ(e.text(LibraryEntry::Time), "10:00:00");
    EXPECT_EQ(e.text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    const QByteArray wav = readFile(library.recordingPath(e.text(LibraryEntry::FileName)));
    EXPECT_TRUE(headerMatchesSize(wav));
    // The recovered WAV holds exactly the journal's samples, under a rewritten header.
    EXPECT_EQ(wav.mid(44), captured);
    // The recovery removes both the journal and its .info file.
    EXPECT_TRUE(journalFiles(recs()).isEmpty());
}

}  // namespace
