// The program keeps what it recorded through odd library files, files that
// cannot be written and kills, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TsFile.h"

namespace {

using namespace wavtest;

// Bounds every wait on a child process and every polling loop in these tests, so a program that
// hangs fails the test instead of stalling the suite.
constexpr int kSafetyMs = mgtest::kProgramSafetyMs;

using Result = mgtest::ProgramResult;

// The sizes in the header describe the file.
bool headerMatchesSize(const QByteArray& wav) {
    // Expects a plain 44-byte header followed by the data. The RIFF size at offset 4 counts every
    // byte after the first 8, and the data size at offset 40 counts every byte after the header,
    // so a 16,044-byte file must say 16,036 and 16,000. A file with extra chunks fails this check.
    return wav.size() >= 44 && wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE" &&
           le32At(wav, 4) == static_cast<uint32_t>(wav.size() - 8) &&
           le32At(wav, 40) == static_cast<uint32_t>(wav.size() - 44);
}

// QDir::Hidden is needed because journal names start with a dot. The list holds journals and their
// ".info" companions together, sorted by name, so callers filter out the companions themselves.
QStringList journalFiles(const QString& dir) {
    return QDir(dir).entryList({".journal-*"}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Each test gets its own temporary folder holding settings, records and inputs, and the program
// sees only the environment built from it, so no run touches the user's own files.
class KeepingRun : public ::testing::Test {
protected:
    // Removed with everything in it when the test ends, so tests may leave pipes, links and
    // half-written files behind.
    QTemporaryDir dir;

    // Only a path: tests that need the folder create it themselves, and the looped cases rebuild
    // it empty each time.
    QString recs() const { return dir.filePath("recs"); }

    QProcessEnvironment environment() const { return mgtest::privateEnvironment(dir); }

    // ASSERT_TRUE here only returns from this helper; the calling test goes on, with the failure
    // already recorded.
    void writeSettings(const QByteArray& text) {
        ASSERT_TRUE(mgtest::writeSettingsFile(dir.filePath("config"), text));
    }

    // `limitKb` > 0: no file of the run may grow past it (a nearly full
    // disk); writes past it fail with "File too large".
    Result run(const QStringList& args, int limitKb = 0) const {
        // A bash wrapper sets the file-size limit in kilobytes and ignores SIGXFSZ, so an
        // oversized write fails with an error instead of killing the program. It then execs the
        // program as "$0" with the arguments as "$@", so the exit code and output are the
        // program's own, and the ignored signal survives the exec. A limit of 0 or less means no
        // wrapper, so a zero limit cannot be asked for through this helper.
        if (limitKb > 0) {
            return mgtest::runProgram(
                "bash",
                QStringList{
                    "-c",
                    QString("ulimit -f %1 && trap '' XFSZ && exec \"$0\" \"$@\"").arg(limitKb),
                    MG_PROGRAM} +
                    args,
                environment());
        }
        // Without a limit the program is started directly, with the same private environment.
        return mgtest::runProgram(MG_PROGRAM, args, environment());
    }

    // A one-channel, 8-bit, 8000 Hz file whose data lists no loud spans, for runs that are about
    // start-up and the records folder rather than what gets recorded. It uses EXPECT_TRUE, not
    // ASSERT_TRUE, because gtest's ASSERT needs a function returning void.
    QString silentInput() {
        const QString path = dir.filePath("silent.wav");
        EXPECT_TRUE(writeFile(path, wavFile(1, 8, 8000, eightBit(8000, 1, {}))));
        return path;
    }
};

TEST_F(KeepingRun, ALibraryOrClaimThatIsNotARegularFileIsRefusedAtOnceAndLeftAlone) {
    // mkfifo returns 0 on success; the pipe never gets a writer.
    auto pipe = [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0644) == 0; };
    auto folder = [](const QString& p) { return QDir().mkpath(p); };
    // Each message has %1 filled with the file's path and %2 with the records folder; the library
    // templates have no %2, so the folder argument goes unused there.
    const struct {
        const char* what;
        const char* file;
        std::function<bool(const QString&)> make;
        const char* message;  // after the file's path
    } cases[] = {
        {"library as a named pipe", "database.dat", pipe, "cannot read %1: not a regular file"},
        {"library as a folder", "database.dat", folder, "cannot read %1: not a regular file"},
        {"claim as a named pipe", ".morrigalstane.lock", pipe,
         "cannot use the records folder %2: %1: not a regular file"},
    };
    const QString input = silentInput();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty records folder, so one case's pipe or folder cannot
        // affect the next.
        QDir(recs()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(recs()));
        const QString path = QDir(recs()).filePath(c.file);
        ASSERT_TRUE(c.make(path));
        // A plain open of a pipe without a writer would wait for ever.
        const Result r = run({"--input", input, "--records", recs()});
        // Exit code 2 is the refusal code throughout these tests.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString(c.message).arg(path, recs()))) << r.err.toStdString();
        // The path must still be the pipe or folder: the program neither replaced it with a
        // regular file nor wrote a library over it.
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
}

// The rare lines of a run speak the chosen language: the source text, or its
// English from the committed translation.
TEST_F(KeepingRun, RareLinesSpeakTheChosenLanguage) {
    QString tsError;
    // The committed translation file gives the English for each Chinese source text; a parse error
    // stops the test before any case runs.
    const auto ts = mgtest::readTsFile(QStringLiteral(MG_TS_FILE), &tsError);
    ASSERT_TRUE(tsError.isEmpty()) << tsError.toStdString();
    const QString input = silentInput();
    const QString claim = QDir(recs()).filePath(".morrigalstane.lock");
    const QString library = QDir(recs()).filePath("database.dat");
    // A regular file, so a records folder below it can be neither created nor written.
    const QString notAFolder = dir.filePath("plain-file");
    ASSERT_TRUE(writeFile(notAFolder, "x"));
    const QString cut = dir.filePath("cut.wav");
    // The data of the 8000-sample mono 8-bit input is 8000 bytes. Chopping the last 1000 leaves
    // the header's count as it was but only 7000 bytes of data, the number the expected warning
    // quotes.
    ASSERT_TRUE(writeFile(cut, wavFile(1, 8, 8000, eightBit(8000, 1, {})).chopped(1000)));
    const QString missing = dir.filePath("missing.wav");
    // The Chinese source texts are the program's own strings, so zh_CN expects them unchanged and
    // en expects their translations.
    for (const char* language : {"zh_CN", "en"}) {
        const bool english = QLatin1String(language) == QLatin1String("en");
        // Builds the expected text: for English, the translation of the source in the given
        // context; for Chinese, the source itself. An empty result is reported because an empty
        // expected line is contained in any output and would pass unchecked.
        const auto shown = [&](const char* context, const char* source) {
            const QString text = english
                                     ? mgtest::tsTranslation(ts, context, QString::fromUtf8(source))
                                     : QString::fromUtf8(source);
            EXPECT_FALSE(text.isEmpty()) << "no English for " << source;
            return text;
        };
        // Each case prepares the records folder, runs with its arguments and looks for one line;
        // nested shown calls make the embedded reasons translated too.
        const struct {
            const char* what;
            std::function<void()> prepare;
            QStringList args;
            QString line;
        } cases[] = {
            {"library that is a folder",
             [&] { QDir().mkpath(library); },
             {"--input", input, "--records", recs()},
             shown("Headless", "无法读取 %1：%2").arg(library, shown("SafeWrite", "不是普通文件"))},
            {"unreadable claim",
             [&] { writeFile(claim, ""); },
             {"--input", input, "--records", recs()},
             shown("Library", "接管了录音文件夹的占用标记 %1（无法读取该标记）").arg(claim)},
            {"records folder under a file",
             [] {},
             {"--input", input, "--records", notAFolder + "/recs"},
             shown("RecordsFolder", "无法创建或写入录音文件夹 %1").arg(notAFolder + "/recs")},
            {"short data chunk",
             [] {},
             {"--input", cut, "--records", recs()},
             shown("Headless", "警告：%1 的数据块比其文件头所写的短；处理现有的 %2 字节")
                 .arg(cut, "7000")},
            {"input that does not exist",
             [] {},
             {"--input", missing, "--records", recs()},
             shown("Headless", "无法从 %1 录音：%2")
                 .arg(missing, shown("Headless", "没有这个文件"))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + ": " + c.what);
            // The folder is rebuilt for each case, because a claim or library folder made by one
            // case would change what the next one meets.
            QDir(recs()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(recs()));
            // Preparation runs after the folder exists, since it writes into it.
            c.prepare();
            // --language goes last and applies to every case in this pass of the loop.
            const Result r = run(c.args + QStringList{"--language", language});
            EXPECT_TRUE(r.err.contains(c.line)) << "wanted: " << c.line.toStdString() << "\n"
                                                << r.err.toStdString();
        }
    }
}

TEST_F(KeepingRun, AClaimThatCannotBeWrittenNamesTheRealCause) {
    ASSERT_TRUE(QDir().mkpath(recs()));
    // Uses QProcess directly because run() treats a limit of 0 as no limit, and this case needs a
    // limit of exactly zero.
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
    // "File too large" is the system's text for a write past the size limit; the message must
    // carry it rather than a generic reason.
    EXPECT_TRUE(err.contains("File too large")) << err.toStdString();
    // A claim that cannot be written must not be taken for a folder held by another process.
    EXPECT_FALSE(err.contains("in use by another")) << err.toStdString();
}

TEST_F(KeepingRun, RecordingsWhoseLibrarySaveFailedAreListedAtTheNextStart) {
    writeSettings("[General]\nMCancel=1\nMBreak=1\n");
    ASSERT_TRUE(QDir().mkpath(recs()));
    // A library of 150 recordings (155 KB) that a 100 KB limit cannot rewrite.
    {
        // The block ends the library object's lifetime before the program opens the same folder.
        Library old(recs());
        for (int i = 0; i < 150; ++i) {
            // Three-digit zero padding makes i = 7 give "...-0000007.wav", so the 150 names are
            // distinct and sort in order.
            const QString name = QString("20240101-0000%1.wav").arg(i, 3, 10, QChar('0'));
            // Each recording is a header-only WAV file, so the folder's size comes mostly from the
            // library.
            ASSERT_TRUE(writeFile(old.recordingPath(name), wavFile(1, 8, 8000, "")));
            old.AddEntry(name, "2024-01-01", "00:00:00", "00:00:00", 2);
        }
        // The library is saved once, at full size, before any limit applies.
        ASSERT_TRUE(old.SaveDatabase());
    }
    // Two loud parts of 4 s: two recordings of about 32 KB.
    const QByteArray data = eightBit(160000, 1, {{0, 8000, 40000, 220}, {0, 80000, 112000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    // Under a 100 KB limit each recording fits, but the library, which must grow past 155 KB,
    // cannot be rewritten.
    const Result first = run(
        {"--input", dir.filePath("in.wav"), "--records", recs(), "--start", "2024-05-17 10:00:00"},
        100);
    // Exit code 1 marks a run that finished with a failure rather than a refusal: the recordings
    // exist and only the library save failed.
    EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains("cannot save")) << first.err.toStdString();
    // A start of 10:00:00 plus the first loud sample at 1 s gives 10:00:01, and the second at 10 s
    // gives 10:00:10; these times form the names.
    const QStringList kept = {"20240517-100001.wav", "20240517-100010.wav"};
    EXPECT_TRUE(first.out.contains("2 recordings kept in " + recs() + "\n"))
        << first.out.toStdString();
    // The output names both unlisted recordings, joined by ", ", so the user can find them.
    EXPECT_TRUE(first.out.contains("2 of them not listed in " + recs() + "/database.dat") &&
                first.out.contains(kept.join(", ")))
        << first.out.toStdString();

    // The second run has no limit, so it can rewrite the library with the two recordings added.
    const Result second = run({"--input", silentInput(), "--records", recs()});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(
        second.err.contains("listed 2 recordings that an earlier run kept but did not list"))
        << second.err.toStdString();
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    // 150 old entries plus the 2 that the second run listed.
    ASSERT_EQ(library.entries().size(), 152u);
    for (int i = 0; i < 2; ++i) {
        // The two are appended after the old entries, in the order of their names.
        const LibraryEntry& e = library.entries()[150 + i];
        EXPECT_EQ(e.text(LibraryEntry::FileName), kept[i]);
        EXPECT_EQ(e.text(LibraryEntry::Channel), QString::fromUtf8("单声"));
        // The recordings kept by the first run have headers whose sizes match their files.
        EXPECT_TRUE(headerMatchesSize(readFile(library.recordingPath(kept[i]))));
    }
    // No ".unsaved-*" files remain once the recordings they named are listed, so a later run would
    // not list them again.
    EXPECT_EQ(QDir(recs()).entryList({".unsaved-*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(KeepingRun, AKilledFileInputRecordingIsRecoveredAtTheNextStart) {
    writeSettings("[General]\nMCancel=1\n");
    // A minute of sound, loud from the start, played at its own pace.
    const QByteArray data = eightBit(480000, 1, {{0, 0, 480000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    QProcess p;
    p.setProcessEnvironment(environment());
    // --realtime paces the input at its own rate, which leaves time to watch the journal grow.
    p.start(MG_PROGRAM, {"--input", dir.filePath("in.wav"), "--records", recs(), "--realtime",
                         "--start", "2024-05-17 10:00:00"});
    ASSERT_TRUE(p.waitForStarted(kSafetyMs));
    // Killed once two seconds of the recording are in its journal.
    QString journal;
    // The loop ends when a journal is found or the safety time runs out; the assertion after it
    // tells which.
    QDeadlineTimer safety(kSafetyMs);
    while (!safety.hasExpired()) {
        for (const QString& name : journalFiles(recs())) {
            const QString path = QDir(recs()).filePath(name);
            // 44 header bytes plus 16000 bytes hold two seconds of mono 8-bit sound at 8000 Hz;
            // the .info companions are skipped.
            if (!name.endsWith(".info") && QFileInfo(path).size() > 44 + 16000) {
                journal = path;
            }
        }
        if (!journal.isEmpty()) {
            break;
        }
        QThread::msleep(20);
    }
    ASSERT_FALSE(journal.isEmpty()) << "no journal grew";
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    // SIGKILL cannot be caught, so none of the program's own code runs after it; only what the
    // journal already holds can be recovered.
    ASSERT_TRUE(p.waitForFinished(kSafetyMs));
    // The journal's bytes after its 44-byte header are the samples it captured.
    const QByteArray captured = readFile(journal).mid(44);
    ASSERT_GT(captured.size(), 16000);
    // The journal must be a prefix of the input: samples arrive in order, none missing or
    // repeated.
    EXPECT_EQ(captured, data.left(captured.size())) << "the journal holds the sound in order";
    // The killed run never saved a library.
    EXPECT_FALSE(QFileInfo::exists(QDir(recs()).filePath("database.dat")));

    // Recovery happens at the start of any later run, here one with silent input.
    const Result next = run({"--input", silentInput(), "--records", recs()});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains("recovered 1 recording interrupted at "))
        << next.err.toStdString();
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    ASSERT_EQ(library.entries().size(), 1u);
    const LibraryEntry& e = library.entries()[0];
    // The sound is loud from its first sample, so the recording starts at the given start time and
    // takes its name from it.
    EXPECT_EQ(e.text(LibraryEntry::FileName), "20240517-100000.wav");
    EXPECT_EQ(e.text(LibraryEntry::Date), "2024-05-17");
    EXPECT_EQ(e.text(LibraryEntry::Time), "10:00:00");
    EXPECT_EQ(e.text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    const QByteArray wav = readFile(library.recordingPath(e.text(LibraryEntry::FileName)));
    EXPECT_TRUE(headerMatchesSize(wav));
    // The recovered recording holds exactly what the journal captured, with a header rewritten to
    // match.
    EXPECT_EQ(wav.mid(44), captured);
    // Recovery removes the journal and its .info.
    EXPECT_TRUE(journalFiles(recs()).isEmpty());
}

// ---- hostile records folders ------------------------------------------------

QByteArray plainJournalInfo(const QString& fileName) {
    // The companion text of a journal: one key=value per line, naming the recording it would
    // become.
    return ("file=" + fileName + "\ndate=2024-05-17\ntime=14:03:27\nchannel=2\ncancel=1\n")
        .toUtf8();
}

TEST_F(KeepingRun, StartUpScansNeverBlockOnPipesNorWriteThroughLinks) {
    // The victim's content, compared after each run to show that nothing was written through a
    // link.
    const QByteArray outside = "root:x:0:0:root:/root:/bin/bash\n";
    // A valid journal of 16000 samples of value 200, placed beside a hostile .info where a case
    // asks for one.
    const QByteArray journal = wavFile(1, 8, 8000, QByteArray(16000, char(200)));
    auto pipe = [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0644) == 0; };
    // Returns a maker that creates, at the given path, a symbolic link pointing to target.
    auto linkTo = [](const QString& target) {
        return [target](const QString& p) { return QFile::link(target, p); };
    };
    const QString victim = dir.filePath("victim");
    // For each case, name is the hostile entry, journalData names a real journal beside it, and
    // message is the reason expected in the output; empty strings mean none.
    const struct {
        const char* what;
        const char* name;  // made by `make` in the records folder
        std::function<bool(const QString&)> make;
        const char* journalData;  // a journal beside it ("" none)
        const char* message;      // in the error output ("" none)
    } cases[] = {
        {"a pipe named like a journal's .info", ".journal-left-AAAAAA.info", pipe,
         ".journal-left-AAAAAA", ".journal-left-AAAAAA.info: not a regular file"},
        // Not listed as a file at all: left alone.
        {"a pipe named like a journal", ".journal-left-BBBBBB", pipe, "", ""},
        {"a pipe named like an unsaved entry", ".unsaved-20240517-140327.wav", pipe, "", ""},
        {"a journal that is a link", ".journal-left-CCCCCC", linkTo(victim), "",
         ".journal-left-CCCCCC: a symbolic link"},
        {"a journal's .info that is a link", ".journal-left-DDDDDD.info", linkTo(victim),
         ".journal-left-DDDDDD", ".journal-left-DDDDDD.info: a symbolic link"},
        {"an unsaved entry that is a link", ".unsaved-20240517-140327.wav", linkTo(victim), "", ""},
    };
    const QString input = silentInput();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(recs()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(recs()));
        // The victim is rewritten for each case, so a write through a link in one case cannot go
        // unnoticed in the next.
        ASSERT_TRUE(writeFile(victim, outside));
        const QString path = QDir(recs()).filePath(c.name);
        ASSERT_TRUE(c.make(path));
        // A non-empty journalData names a real journal written beside the hostile .info.
        if (*c.journalData) {
            ASSERT_TRUE(writeFile(QDir(recs()).filePath(c.journalData), journal));
        }
        // A journal given by its own name gets an ordinary .info, so the run would try to recover
        // it if it accepted the journal itself.
        if (QString(c.name).startsWith(".journal-") && !QString(c.name).endsWith(".info")) {
            ASSERT_TRUE(writeFile(path + ".info", plainJournalInfo("20240517-140327.wav")));
        }
        // A blocking open of a pipe without a writer would wait for ever.
        const Result r = run({"--input", input, "--records", recs()});
        // Hostile entries are skipped or reported but never fatal: the run still finishes with
        // exit code 0.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        if (*c.message) {
            // The line names the journal, then why.
            const QString journalName = *c.journalData ? c.journalData : c.name;
            EXPECT_TRUE(
                r.err.contains("cannot recover " + QDir(recs()).filePath(journalName) + ": "))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        }
        EXPECT_EQ(readFile(victim), outside) << "nothing written through a link";
        // Nothing is recovered from any of these entries.
        EXPECT_TRUE(QDir(recs()).entryList({"*.wav"}, QDir::Files).isEmpty());
    }
}

// A child of this process that has ended; reaped (gone) or not (a zombie).
qint64 endedChild(bool reap) {
    // The child leaves at once through _exit, which skips exit handlers and the buffered output
    // copied from this process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    // Reaping removes the process, so nothing answers for its id any more.
    if (reap) {
        ::waitpid(child, nullptr, 0);
    } else {
        // Ended but not reaped: the system still answers for its id.
        QDeadlineTimer safety(kSafetyMs);
        // A zombie's /proc stat shows state Z right after the ") " that closes its command name.
        // Polling, bounded by the safety time, waits until the kernel reports that state.
        while (!safety.hasExpired() &&
               !readFile(QString("/proc/%1/stat").arg(child)).contains(") Z ")) {
            QThread::msleep(5);
        }
    }
    return child;
}

TEST_F(KeepingRun, AClaimNobodyHoldsIsTakenOverWithALine) {
    // The claim texts below hold a process id, the program's name and the host, one per line.
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QString claim = QDir(recs()).filePath(".morrigalstane.lock");
    const QString unreadable =
        "took over the records folder's claim " + claim + ", which could not be read";
    const auto ended = [&](qint64 pid) {
        return "took over the records folder's claim " + claim + " of process " +
               QString::number(pid) + ", which has ended";
    };
    const qint64 gone = endedChild(true);
    const qint64 zombie = endedChild(false);
    // Each case writes one claim text; the expected line names either an unreadable claim or an
    // ended process.
    const struct {
        const char* what;
        QByteArray text;
        bool rmlock;  // Qt's guard of a stale claim was left too
        QString line;
    } cases[] = {
        {"empty", "", false, unreadable},
        {"garbage", "\x01\x02garbage\n", false, unreadable},
        {"process gone", QByteArray::number(gone) + "\nmorrigalstane\n" + host + "\n", false,
         ended(gone)},
        {"process gone, guard left", QByteArray::number(gone) + "\nmorrigalstane\n" + host + "\n",
         true, ended(gone)},
        {"process ended, not reaped",
         QByteArray::number(zombie) + "\nmorrigalstane\n" + host + "\n", false, ended(zombie)},
    };
    const QString input = silentInput();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(recs()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(recs()));
        ASSERT_TRUE(writeFile(claim, c.text));
        if (c.rmlock) {
            // The .rmlock file gets the same text as the claim.
            ASSERT_TRUE(writeFile(claim + ".rmlock", c.text));
        }
        const Result r = run({"--input", input, "--records", recs()});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The trailing newline makes the line end right after "has ended" or "could not be read".
        EXPECT_TRUE(r.err.contains(c.line + "\n")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("in use by another")) << r.err.toStdString();
        // In every case the run leaves no .rmlock file behind.
        EXPECT_FALSE(QFileInfo::exists(claim + ".rmlock"));
    }
    ::waitpid(static_cast<pid_t>(zombie), nullptr, 0);
}

TEST_F(KeepingRun, TemporaryFilesOfAnInterruptedWriteGoAtTheNextStart) {
    ASSERT_TRUE(QDir().mkpath(recs()));
    // Leftovers of three kinds (the library, a journal's .info and a recording), each followed by
    // ".tmp-" and six characters.
    const QStringList leftovers = {"database.dat.tmp-AbC123",
                                   ".journal-left-XyZ789.info.tmp-Qq1234",
                                   "20240517-140327.wav.tmp-Zz9876"};
    for (const QString& name : leftovers) {
        ASSERT_TRUE(writeFile(QDir(recs()).filePath(name), QByteArray(5000, 'x')));
    }
    // Contains ".tmp-" but must still survive the start-up cleanup.
    ASSERT_TRUE(writeFile(QDir(recs()).filePath("keep.tmp-note.txt"), "not ours"));
    const Result r = run({"--input", silentInput(), "--records", recs()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& name : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(QDir(recs()).filePath(name))) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(recs()).filePath("keep.tmp-note.txt")));
}

TEST_F(KeepingRun, OutOfRangeSettingsAreRefusedWithTheValueUsedInstead) {
    // Loud for 4 s from the second second: 32,000 samples at 220.
    const QByteArray data = eightBit(80000, 1, {{0, 8000, 40000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    // Each case gives the settings, every out-of-range line expected and the number of recordings
    // kept.
    const struct {
        const char* what;
        const char* settings;
        QStringList lines;
        int kept;
    } cases[] = {
        {"a start level no sound reaches",
         "MStart=1000000000\nMBreak=1\nMCancel=1\n",
         {"setting MStart: 1000000000 is out of range; 18000 is used instead"},
         1},
        {"stop above start, no minimum length",
         "MStart=20000\nMStop=25000\nMCancel=0\n",
         {"setting MStop: 25000 is out of range; 20000 is used instead",
          "setting MCancel: 0 is out of range; 10 is used instead"},
         0},
        {"not a number",
         "MBreak=soon\nPreRollMs=20000\nMCancel=1\n",
         {"setting MBreak: soon is out of range; 4 is used instead",
          "setting PreRollMs: 20000 is out of range; 0 is used instead"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(recs()).removeRecursively();
        // Every case starts from the same MixerMode=0 line under [General].
        writeSettings(QByteArray("[General]\nMixerMode=0\n") + c.settings);
        const Result r = run({"--input", dir.filePath("in.wav"), "--records", recs(), "--start",
                              "2024-05-17 10:00:00"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& line : c.lines) {
            EXPECT_TRUE(r.err.contains(line + "\n")) << r.err.toStdString();
        }
        // Counting "is out of range" shows that no other setting was reported.
        EXPECT_EQ(r.err.count("is out of range"), c.lines.size()) << r.err.toStdString();
        // "%1 recording" matches "1 recording" and also the start of "0 recordings".
        EXPECT_TRUE(r.out.contains(QString("%1 recording").arg(c.kept))) << r.out.toStdString();
    }
}

}  // namespace
