// Ending a recording takes several steps (header, name, rename, entry,
// .info, library). A child process records two channels that start in the
// same second, so the second takes a lettered name, and is killed with
// SIGKILL at each step in turn; the next start then lists every recording
// on the disk exactly once. Recovery itself is killed at each of its steps
// too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

#include "library/Library.h"
#include "recording/LibrarySink.h"
#include "recording/RecordingJournal.h"
#include "tests/recording/RecordingRig.h"
#include "tests/support/TestFiles.h"

namespace {

using mgtest::readFile;

const QString kLeftName = QStringLiteral("20240517-140327.wav");
const QString kRightName = QStringLiteral("20240517-140327a.wav");

// Counts the steps reached; raises SIGKILL at the `killAt`-th (0: never).
int stepsSeen = 0;
int killAt = 0;
void countOrKill(journal::Step) {
    if (++stepsSeen == killAt) {
        ::raise(SIGKILL);
    }
}

RandomSource firstLetter() {
    return [](int) { return 0; };
}

// The program's start: claim the folder, read the library, recover.
journal::Recovery start(const QString& dir) {
    Library library(dir);
    EXPECT_TRUE(library.lockFolder());
    EXPECT_TRUE(library.LoadDatabase());
    library.DropMissingFiles();
    return journal::recover(library, firstLetter());
}

// Two seconds of sound on both channels, then quiet until both end (their
// Break seconds), into a real library in `dir`.
void recordTwoChannels(const QString& dir) {
    ManualClock clock;
    FixedDateTime dateTime;
    LogView view;
    Library library(dir);
    library.lockFolder();
    library.LoadDatabase();
    LibrarySink sink(library);
    ChannelController c(ControllerContext{[] { return true; }, clock, dateTime, view, sink, dir,
                                          firstLetter(), DateTimeText(QLocale::c())});
    c.thresholds.LCancel = c.thresholds.RCancel = 1;
    for (int i = 0; i < 200; ++i) {
        clock.now = static_cast<uint32_t>(i) * 125 / 2;
        QByteArray l(500, char(128 - i % 5));
        QByteArray r(500, char(128 - i % 3));
        if (i < 32) {
            l[i % 500] = char(250);
            r[(i * 7) % 500] = char(240);
        }
        c.Audio1Record(reinterpret_cast<const uint8_t*>(l.constData()),
                       reinterpret_cast<const uint8_t*>(r.constData()), 500);
        if (i >= 32 && !c.LeftRecording() && !c.RightRecording()) {
            break;
        }
    }
}

// Runs `work` in a child process that is killed at its `at`-th step.
// False when it was not killed there.
bool killedAt(int at, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        stepsSeen = 0;
        killAt = at;
        journal::setStepHook(countOrKill);
        work();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

// Every WAV file of the folder listed once, the two recordings among them
// with the bytes of an uninterrupted run, and nothing of a journal left.
void expectAllListed(const QString& dir, const QString& reference) {
    Library library(dir);
    ASSERT_TRUE(library.LoadDatabase());
    QStringList listed;
    for (const LibraryEntry& e : library.entries()) {
        listed << e.text(LibraryEntry::FileName);
    }
    listed.sort();
    const QStringList wavs = QDir(dir).entryList({"*.wav"}, QDir::Files, QDir::Name);
    EXPECT_EQ(listed, wavs);
    EXPECT_EQ(wavs, QStringList({kLeftName, kRightName}));
    for (const QString& name : {kLeftName, kRightName}) {
        EXPECT_EQ(readFile(QDir(dir).filePath(name)), readFile(QDir(reference).filePath(name)))
            << name.toStdString();
    }
    const QStringList left =
        QDir(dir).entryList({".journal-*", ".unsaved*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST(JournalKill, AKillBetweenAnyTwoStepsOfEndingLeavesEveryRecordingListed) {
    // The uninterrupted run: its files and how many steps it takes.
    QTemporaryDir reference;
    stepsSeen = 0;
    killAt = 0;
    journal::setStepHook(countOrKill);
    recordTwoChannels(reference.path());
    journal::setStepHook(nullptr);
    const int steps = stepsSeen;
    // Both recordings pass every step; the second also tries the taken name.
    ASSERT_EQ(steps, 11);
    {
        Library library(reference.path());
        ASSERT_TRUE(library.LoadDatabase());
        ASSERT_EQ(library.entries().size(), 2u);
        EXPECT_EQ(library.entries()[1].text(LibraryEntry::FileName), kRightName);
        EXPECT_EQ(library.entries()[1].text(LibraryEntry::Channel), QString::fromUtf8("右"));
    }

    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("killed at step " + std::to_string(at));
        QTemporaryDir dir;
        ASSERT_TRUE(killedAt(at, [&] { recordTwoChannels(dir.path()); }));
        const journal::Recovery r = start(dir.path());
        EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(' ').toStdString();
        expectAllListed(dir.path(), reference.path());
    }
}

TEST(JournalKill, AKillDuringRecoveryLeavesItForTheNextStart) {
    QTemporaryDir reference;
    recordTwoChannels(reference.path());
    // Killed at the first step of ending, each journal is left whole for
    // recovery; recovery is then killed at each of its own steps.
    for (int at = 1;; ++at) {
        SCOPED_TRACE("recovery killed at step " + std::to_string(at));
        QTemporaryDir dir;
        ASSERT_TRUE(killedAt(1, [&] { recordTwoChannels(dir.path()); }));
        ASSERT_EQ(QDir(dir.path()).entryList({".journal-*"}, QDir::Files | QDir::Hidden).size(), 4)
            << "both journals and their .info files";
        if (!killedAt(at, [&] { start(dir.path()); })) {
            // Past its last step: it ran to its end.
            EXPECT_EQ(at, 12) << "eleven steps, as when recording";
            expectAllListed(dir.path(), reference.path());
            break;
        }
        const journal::Recovery r = start(dir.path());
        EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(' ').toStdString();
        expectAllListed(dir.path(), reference.path());
    }
}

}  // namespace
