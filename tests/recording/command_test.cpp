// The command after each recording: real programs (small shell scripts that
// record what they were given), run without a shell, a few at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include "recording/RecordingCommand.h"
#include "tests/support/TestFiles.h"

// Readable test output for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Writes small shell scripts into a temporary folder that lives as long as the object, and reads
// back the files they write.
class Scripts {
public:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    QString write(const QString& name, const QByteArray& body) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The #!/bin/sh line lets the script be started directly, without a shell named in the
        // command.
        f.write("#!/bin/sh\n" + body);
        f.close();
        // The owner's execute bit is added on top of the permissions the new file got.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path(name);
    }

    QStringList lines(const QString& name) const {
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(mgtest::readFile(path(name))).split(u'\n', Qt::SkipEmptyParts);
    }
};

// Quoted as one word of the command setting.
QString quoted(const QString& s) {
    // The command setting is split into words, so the quotes keep a path with a space, such as
    // "record args.sh", as one word.
    return u'"' + s + u'"';
}

// Events are handled in slices of up to 20 ms, so the command's process signals arrive while
// waiting. It returns without failing when the time runs out; callers check the result themselves.
void waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

KeptRecording kept(const QString& path, int channel = 1, uint32_t lengthMs = 4001) {
    // The fixed offset of +8 hours makes the time text the same on any machine.
    const QDateTime start(QDate(2024, 5, 17), QTime(14, 0, 3), QTimeZone(8 * 3600));
    return {path, channel, start, lengthMs};
}

struct IsoCase {
    int offsetSeconds;
    const char* text;
};

class IsoTime : public ::testing::TestWithParam<IsoCase> {};

TEST_P(IsoTime, LocalTimeWithItsOffset) {
    // The 999 ms must be dropped from the text, not rounded up to the next second.
    const QDateTime at(QDate(2024, 5, 17), QTime(14, 0, 3, 999),
                       QTimeZone(GetParam().offsetSeconds));
    EXPECT_EQ(RecordingCommand::isoTime(at), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Command, IsoTime,
                         ::testing::Values(IsoCase{8 * 3600, "2024-05-17T14:00:03+08:00"},
                                           IsoCase{0, "2024-05-17T14:00:03+00:00"},
                                           IsoCase{-(3 * 3600 + 1800), "2024-05-17T14:00:03-03:30"},
                                           IsoCase{5 * 3600 + 2700, "2024-05-17T14:00:03+05:45"}),
                         [](const auto& info) {
                             const int s = info.param.offsetSeconds;
                             // Test names cannot hold '-', so -12600 is named "minus12600".
                             return (s < 0 ? "minus" : "plus") + std::to_string(std::abs(s));
                         });

TEST(Command, SystemLocalTimeReadsBackAsTheSameInstant) {
    // With no zone given this is system local time, so the offset depends on the machine. The
    // checks only require that the same instant reads back and that there is a numeric offset at
    // the end.
    const QDateTime at = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QString text = RecordingCommand::isoTime(at);
    EXPECT_EQ(QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch(), at.toSecsSinceEpoch())
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("[+-]\\d\\d:\\d\\d$"))) << text.toStdString();
}

TEST(Command, ProgramGetsItsFixedArgumentsThenTheRecordingsWordForWord) {
    Scripts s;
    // The script appends each argument on its own line to the file named by its first argument,
    // which is the log itself.
    const QString program =
        s.write("record args.sh", "for a in \"$@\"; do echo \"$a\" >> \"$1\"; done\n");
    const QString log = s.path("args.log");
    RecordingCommand command(quoted(program) + " " + quoted(log));
    std::vector<QString> failures;
    command.onFailure = [&](RecordingCommand::Failure, const QString& t) { failures.push_back(t); };
    // Shell syntax in a name is only text: no shell ever sees it.
    const QString wav = s.path("x;touch pwned $(touch pwned2).wav");
    const struct {
        int channel;
        uint32_t lengthMs;
        const char* word;
        const char* seconds;
    } cases[] = {{0, 999, "left", "0"}, {1, 4001, "right", "4"}, {2, 60000, "mono", "60"}};
    for (const auto& c : cases) {
        command.run(kept(wav, c.channel, c.lengthMs));
    }
    command.finish(20000);
    EXPECT_TRUE(failures.empty());
    QStringList expected;
    for (const auto& c : cases) {
        // Each run's five lines: the fixed argument, then the path, the channel word, the time and
        // the whole seconds.
        expected << log << wav << c.word << "2024-05-17T14:00:03+08:00" << c.seconds;
    }
    // Three ran at once: each one's five lines may come in any order of runs.
    QStringList got = s.lines("args.log");
    ASSERT_EQ(got.size(), expected.size());
    for (int run = 0; run < 3; ++run) {
        const QStringList one = got.mid(run * 5, 5);
        // Each block of five must be an unbroken piece of the expected list, whichever run wrote
        // it.
        EXPECT_TRUE(expected.join('\n').contains(one.join('\n'))) << one.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(s.path("pwned")));
    // The shell text in the name created no file, neither beside the scripts nor in the working
    // folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned2")));
}

struct FailureCase {
    const char* name;
    QByteArray body;  // empty: the program does not exist
    RecordingCommand::Failure kind;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CommandFailure, EachFailedRunIsReportedAndTheNextRunsAnyway) {
    Scripts s;
    const FailureCase& c = GetParam();
    // An empty body leaves the path unwritten, so the program cannot be started.
    const QString program = c.body.isEmpty() ? s.path("missing-program") : s.write(c.name, c.body);
    // The 1 lets a single run go at a time, so b.wav waits for a.wav to fail.
    RecordingCommand command(quoted(program), 1);
    std::vector<RecordingCommand::Failure> kinds;
    QStringList texts;
    command.onFailure = [&](RecordingCommand::Failure k, const QString& t) {
        kinds.push_back(k);
        texts << t;
    };
    command.run(kept(s.path("a.wav")));
    command.run(kept(s.path("b.wav")));
    command.finish(20000);
    // Both runs must fail, each reported once, with the text naming its recording.
    ASSERT_EQ(kinds.size(), 2u) << texts.join('\n').toStdString();
    EXPECT_EQ(kinds[0], c.kind);
    EXPECT_EQ(kinds[1], c.kind);
    EXPECT_TRUE(texts[0].contains("a.wav")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("b.wav")) << texts[1].toStdString();
    // Nothing is left queued or running after the failures.
    EXPECT_EQ(command.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Command, CommandFailure,
    ::testing::Values(FailureCase{"missing", {}, RecordingCommand::Failure::NotStarted},
                      FailureCase{"exit3", "exit 3\n", RecordingCommand::Failure::ExitCode},
                      FailureCase{"killed", "kill -9 $$\n", RecordingCommand::Failure::Crashed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Command, AtMostTheMaximumRunAndTheRestWaitInOrder) {
    Scripts s;
    // Each run logs its start, waits for the gate file, logs its end.
    const QString program = s.write("gated.sh",
                                    "echo \"start $6\" >> \"$1\"\n"
                                    "while [ ! -e \"$2\" ]; do sleep 0.05; done\n"
                                    "echo \"end $6\" >> \"$1\"\n");
    const QString log = s.path("log");
    const QString gate = s.path("gate");
    // At most two runs may go at once.
    RecordingCommand command(quoted(program) + " " + quoted(log) + " " + quoted(gate), 2);
    for (uint32_t i = 0; i < 5; ++i) {
        command.run(kept(s.path("r.wav"), 0, i * 1000));  // returns at once: the gate is shut
    }
    // All five count as pending, two running and three waiting.
    EXPECT_EQ(command.pending(), 5u);
    waitUntil([&] { return s.lines("log").size() >= 2; });
    // An extra 300 ms of events gives a third run time to start if the limit were not kept.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    QStringList first = s.lines("log");
    // The first two may start in either order.
    first.sort();
    EXPECT_EQ(first, (QStringList{"start 0", "start 1"})) << "the other three wait";
    // Creating the gate lets the running scripts finish; the waiting ones then pass it at once.
    QFile(gate).open(QIODevice::WriteOnly);
    command.finish(20000);
    const QStringList lines = s.lines("log");
    ASSERT_EQ(lines.size(), 10) << lines.join(',').toStdString();
    // A start raises the count of running scripts and an end lowers it, so the highest count is
    // the most that ran at once.
    int running = 0;
    int most = 0;
    QStringList started;
    for (const QString& line : lines) {
        running += line.startsWith("start") ? 1 : -1;
        most = std::max(most, running);
        if (line.startsWith("start")) {
            started << line;
        }
    }
    EXPECT_EQ(most, 2);
    started.sort();
    EXPECT_EQ(started, (QStringList{"start 0", "start 1", "start 2", "start 3", "start 4"}));
}

TEST(Command, ExitWaitIsBoundedStopsAHangingProgramAndDropsTheWaitingOnes) {
    Scripts s;
    const QString pidFile = s.path("pid");
    // The script writes its process id, then exec keeps that id for the long sleep.
    const QString program = s.write("hang.sh", "echo $$ > \"$1\"\nexec sleep 600\n");
    RecordingCommand command(quoted(program) + " " + quoted(pidFile), 1);
    std::vector<RecordingCommand::Failure> kinds;
    command.onFailure = [&](RecordingCommand::Failure k, const QString&) { kinds.push_back(k); };
    command.run(kept(s.path("a.wav")));
    command.run(kept(s.path("b.wav")));
    waitUntil([&] { return !s.lines("pid").isEmpty(); });
    ASSERT_FALSE(s.lines("pid").isEmpty());
    const QString pid = s.lines("pid").front();
    // finish gives up after 300 ms. The waiting run is reported as not run first, then the hanging
    // one as stopped.
    command.finish(300);
    EXPECT_EQ(kinds,
              (std::vector<RecordingCommand::Failure>{RecordingCommand::Failure::NotRunAtExit,
                                                      RecordingCommand::Failure::StoppedAtExit}));
    EXPECT_EQ(command.pending(), 0u);
    // On Linux, /proc/<pid> exists only while the process does.
    EXPECT_FALSE(QFile::exists("/proc/" + pid)) << "the hanging program was stopped";
}

TEST(Command, EmptySettingRunsNothing) {
    // An empty setting disables the command; run then queues nothing.
    RecordingCommand command(QString{});
    EXPECT_FALSE(command.enabled());
    command.run(kept("/tmp/x.wav"));
    EXPECT_EQ(command.pending(), 0u);
}

}  // namespace
