// The service part on its own: the notification socket (a real datagram
// socket the test listens on), the watchdog fed only by capture, the status
// line, the journal's priority marks and the reopening of a lost device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

#include "app/service/Autostart.h"
#include "app/service/JournalLog.h"
#include "app/service/Reopener.h"
#include "app/service/ServiceNotifier.h"
#include "app/service/ServiceReporter.h"
#include "tests/support/NotifySocket.h"

namespace {

// Runs the event loop for `ms`, calling `each` every few milliseconds.
void spin(int ms, const std::function<void()>& each = {}) {
    // Runs the event loop in slices of at most 5 ms and calls `each` before every slice; a slice
    // ends early when no events wait, so `each` can run much more often than every 5 ms.
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        if (each) {
            each();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Counts exact matches only, so a datagram holding several lines such as "READY=1\nSTATUS=…" does
// not count as "READY=1".
int count(const std::vector<QByteArray>& messages, const QByteArray& text) {
    return static_cast<int>(std::count(messages.begin(), messages.end(), text));
}

// The manager's environment for one test, removed again at its end.
class ManagerEnvironment {
public:
    // NOTIFY_SOCKET is always set, even to an empty value, while the two watchdog variables are
    // removed when their value is empty; a test that needs the socket variable absent must unset
    // it itself.
    ManagerEnvironment(const QByteArray& socket, const QByteArray& usec,
                       const QByteArray& pid = {}) {
        qputenv("NOTIFY_SOCKET", socket);
        set("WATCHDOG_USEC", usec);
        set("WATCHDOG_PID", pid);
    }
    // Unsets all three whatever they held before the test; earlier values are not restored.
    ~ManagerEnvironment() {
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
        qunsetenv("WATCHDOG_PID");
    }

private:
    static void set(const char* name, const QByteArray& value) {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
};

// The raw WATCHDOG_USEC text, an optional WATCHDOG_PID, and the interval in microseconds the
// program should use, 0 meaning no watchdog.
struct WatchdogCase {
    const char* usec;
    QByteArray pid;
    int64_t expected;
};

TEST(ServiceWatchdog, IntervalFromTheEnvironment) {
    const QByteArray own = QByteArray::number(static_cast<qlonglong>(::getpid()));
    // A pid one above our own stands for a watchdog meant for another process.
    const QByteArray other = QByteArray::number(static_cast<qlonglong>(::getpid()) + 1);
    // Empty, non-numeric, negative and zero intervals all give 0, and a valid interval addressed
    // to another pid is ignored, while our own pid keeps it.
    const WatchdogCase cases[] = {
        {"", {}, 0},  {"30000000", {}, 30000000}, {"abc", {}, 0},       {"-5", {}, 0},
        {"0", {}, 0}, {"500000", own, 500000},    {"500000", other, 0},
    };
    for (const WatchdogCase& c : cases) {
        // The values are handed over directly, so this case table does not touch the environment.
        EXPECT_EQ(service::watchdogUsecFrom(c.usec, c.pid, ::getpid()), c.expected)
            << c.usec << " pid " << c.pid.constData();
    }
}

TEST(ServiceNotifier, SendsToAPathOrAnAbstractSocketAndClearsTheEnvironment) {
    QTemporaryDir dir;
    // One filesystem path in the temporary folder and one name starting with '@', the form for a
    // socket in the abstract namespace.
    const QByteArray addresses[] = {dir.filePath("notify").toLocal8Bit(),
                                    "@mg-notify-test-" + QByteArray::number(::getpid())};
    for (const QByteArray& address : addresses) {
        mgtest::NotifySocket manager(address);
        ASSERT_TRUE(manager.ok()) << address.constData();
        ManagerEnvironment env(address, "2000000");
        const auto notifier = service::Notifier::fromEnvironment();
        EXPECT_TRUE(notifier->active());
        EXPECT_EQ(notifier->watchdogUsec(), 2000000);
        // Reading the environment also clears it, so processes the program starts later do not
        // inherit the manager's socket.
        EXPECT_FALSE(qEnvironmentVariableIsSet("NOTIFY_SOCKET")) << "children must not inherit it";
        EXPECT_FALSE(qEnvironmentVariableIsSet("WATCHDOG_USEC"));
        EXPECT_TRUE(notifier->send("READY=1\nSTATUS=listening"));
        // Both lines arrive as one datagram, exactly as sent.
        EXPECT_EQ(manager.collect(100), std::vector<QByteArray>{"READY=1\nSTATUS=listening"});
    }
}

TEST(ServiceNotifier, InactiveWithoutAManager) {
    // An empty address and a relative path must both leave the notifier inactive.
    for (const char* address : {"", "relative/path"}) {
        ManagerEnvironment env(address, "1000000");
        if (!*address) {
            // The environment helper sets an empty NOTIFY_SOCKET, so this case removes it to test
            // a variable that is absent.
            qunsetenv("NOTIFY_SOCKET");
        }
        const auto notifier = service::Notifier::fromEnvironment();
        EXPECT_FALSE(notifier->active()) << address;
        // WATCHDOG_USEC is 1000000 here, yet the interval is 0 because there is nowhere to send
        // pings.
        EXPECT_EQ(notifier->watchdogUsec(), 0) << "no pings without a socket";
        EXPECT_FALSE(notifier->send("READY=1"));
    }
}

TEST(ServiceNotifier, AManagerThatDoesNotReadNeverHoldsTheProgramUp) {
    QTemporaryDir dir;
    mgtest::NotifySocket manager(dir.filePath("notify").toLocal8Bit());
    // No watchdog interval; the listener never reads, so its receive queue fills after some
    // datagrams.
    ManagerEnvironment env(manager.address(), {});
    const auto notifier = service::Notifier::fromEnvironment();
    int refused = 0;
    // 200 sends are enough to fill the queue; a failed send must return false at once rather than
    // block, otherwise this loop would hang.
    for (int i = 0; i < 200; ++i) {
        refused += notifier->send("WATCHDOG=1") ? 0 : 1;
    }
    EXPECT_GT(refused, 0) << "the queue filled up, and sending went on without waiting";
}

TEST(ServiceStatus, SaysWhatTheRecorderDoes) {
    struct Case {
        bool stereo, left, right, lost;
        int kept;
        const char* text;
    };
    // In the last case a lost device wins over both recording flags; with stereo off, a left
    // recording gives the general recording text.
    const Case cases[] = {
        {true, false, false, false, 0, "正在监听，已保存 0 个"},
        {true, true, false, false, 3, "正在录制左声道，已保存 3 个"},
        {true, false, true, false, 1, "正在录制右声道，已保存 1 个"},
        {true, true, true, false, 2, "正在录制左右声道，已保存 2 个"},
        {false, true, false, false, 5, "正在录音，已保存 5 个"},
        {true, true, true, true, 2, "设备丢失，每 5 秒重新打开；已保存 2 个"},
    };
    for (const Case& c : cases) {
        service::RunFacts f;
        f.stereo = c.stereo;
        // Index 0 is the left channel and index 1 the right.
        f.recording[0] = c.left;
        f.recording[1] = c.right;
        f.deviceLost = c.lost;
        f.kept = c.kept;
        EXPECT_EQ(service::statusLine(f), QString::fromUtf8(c.text));
    }
}

class ServiceReporting : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<mgtest::NotifySocket> manager;
    std::unique_ptr<service::Notifier> notifier;

    // The environment object lives only inside SetUp; the notifier keeps the address and interval
    // it read, so it still works after the variables are gone.
    void SetUp() override {
        manager = std::make_unique<mgtest::NotifySocket>(dir.filePath("n").toLocal8Bit());
        ASSERT_TRUE(manager->ok());
        ManagerEnvironment env(manager->address(), "100000");  // a ping every 50 ms
        notifier = service::Notifier::fromEnvironment();
    }
};

TEST_F(ServiceReporting, ReadyOnceCaptureDeliversAndPingsOnlyWhileItDoes) {
    service::Reporter reporter(*notifier);
    // 300 ms without any capture buffer: neither READY nor pings may be sent.
    spin(300);
    std::vector<QByteArray> before = manager->collect(10);
    EXPECT_TRUE(before.empty()) << "neither ready nor pinged before the first buffer";
    EXPECT_FALSE(reporter.ready());

    // With buffers arriving every few milliseconds for 400 ms, READY comes first and only once,
    // and at 50 ms per ping at least 3 pings are expected.
    spin(400, [&] { reporter.captureDelivered(); });
    const std::vector<QByteArray> delivering = manager->collect(10);
    ASSERT_FALSE(delivering.empty());
    EXPECT_EQ(delivering.front(), "READY=1");
    EXPECT_EQ(count(delivering, "READY=1"), 1);
    EXPECT_GE(count(delivering, "WATCHDOG=1"), 3);

    spin(300);  // the tick already due
    // Drops whatever arrived during the grace period so that only the quiet 400 ms after it is
    // checked.
    manager->drain();
    spin(400);
    EXPECT_EQ(count(manager->collect(10), "WATCHDOG=1"), 0) << "capture stalled";

    // While the device is lost and being reopened, pings go on without capture, so the manager
    // does not kill a program that is waiting for its device.
    reporter.setDeviceLost(true);
    spin(400);
    EXPECT_GE(count(manager->collect(10), "WATCHDOG=1"), 3) << "a lost device is being reopened";
    reporter.setDeviceLost(false);

    // After stopping, delivered buffers no longer cause pings; only the single STOPPING=1 may
    // arrive.
    reporter.stopping();
    spin(300, [&] { reporter.captureDelivered(); });
    EXPECT_EQ(manager->collect(10), std::vector<QByteArray>{"STOPPING=1"})
        << "no pings once stopping";
}

TEST_F(ServiceReporting, StatusIsSentWhenItChanges) {
    service::Reporter reporter(*notifier);
    // Five updates with two repeats in a row; only the three changes reach the manager, each
    // prefixed with STATUS=.
    for (const char* text : {"listening, 0 kept", "listening, 0 kept", "recording left, 0 kept",
                             "recording left, 0 kept", "listening, 1 kept"}) {
        reporter.setStatus(QString::fromLatin1(text));
    }
    EXPECT_EQ(manager->collect(50),
              (std::vector<QByteArray>{"STATUS=listening, 0 kept", "STATUS=recording left, 0 kept",
                                       "STATUS=listening, 1 kept"}));
}

// ---- the journal --------------------------------------------------------------

QByteArray throughPriorityDevice(const std::vector<QByteArray>& writes) {
    QTemporaryDir dir;
    QFile file(dir.filePath("out"));
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    {
        // The device is destroyed at the end of this block, before the file is read back, so
        // anything it does on destruction is already in the file.
        journal::PriorityDevice device(file.handle());
        for (const QByteArray& w : writes) {
            // Each write must report the whole buffer as taken, even a lone "<" that cannot yet be
            // judged as a mark.
            EXPECT_EQ(device.write(w), w.size());
        }
    }
    file.seek(0);
    return file.readAll();
}

TEST(JournalPriorities, EveryLineStartsWithItsPriority) {
    struct Case {
        std::vector<QByteArray> writes;
        QByteArray expected;
    };
    // A line keeps its own mark only when it starts with a mark such as <3> or <4>, even when that
    // mark is split over several writes; any other line, an empty one included, gets <6> put in
    // front.
    const Case cases[] = {
        {{"plain\n"}, "<6>plain\n"},
        {{"<3>cannot\n"}, "<3>cannot\n"},
        {{"<4>warn\nplain\n<3>err\n"}, "<4>warn\n<6>plain\n<3>err\n"},
        {{"<", "3", ">split mark\n"}, "<3>split mark\n"},
        {{"half a ", "line\n"}, "<6>half a line\n"},
        {{"\n"}, "<6>\n"},
        {{"<9>not a mark\n"}, "<6><9>not a mark\n"},
        {{"<b>bold\n"}, "<6><b>bold\n"},
        {{"<3x\n"}, "<6><3x\n"},
        {{"a <3> inside\n"}, "<6>a <3> inside\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(throughPriorityDevice(c.writes), c.expected) << c.expected.constData();
    }
}

TEST(JournalPriorities, MarksAppearOnlyOnTheJournal) {
    QString text;
    QTextStream s(&text);
    // Inactive: the priority manipulators write nothing, so the text is unchanged.
    journal::setActive(false);
    s << journal::error << "a" << journal::warning << "b" << journal::info << "c";
    s.flush();
    EXPECT_EQ(text, "abc") << "other runs write the same bytes as ever";
    journal::setActive(true);
    s << journal::error << "a" << journal::warning << "b" << journal::info << "c";
    s.flush();
    // Reset so that later tests find the journal inactive again.
    journal::setActive(false);
    EXPECT_EQ(text, "abc<3>a<4>b<6>c");
}

TEST(JournalPriorities, StandardErrorIsTheJournalOnlyWhenItsDeviceAndInodeMatch) {
    struct stat st {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &st), 0);
    const QByteArray own = QByteArray::number(static_cast<qulonglong>(st.st_dev)) + ':' +
                           QByteArray::number(static_cast<qulonglong>(st.st_ino));
    const QByteArray otherInode = QByteArray::number(static_cast<qulonglong>(st.st_dev)) + ':' +
                                  QByteArray::number(static_cast<qulonglong>(st.st_ino) + 1);
    // JOURNAL_STREAM holds "device:inode"; only a value matching standard error's own fstat
    // counts, and a wrong inode, garbage, empty fields or no variable all mean not the journal.
    const std::pair<QByteArray, bool> cases[] = {
        {own, true}, {otherInode, false}, {"garbage", false}, {":", false}, {{}, false}};
    for (const auto& [value, expected] : cases) {
        if (value.isEmpty()) {
            qunsetenv("JOURNAL_STREAM");
        } else {
            qputenv("JOURNAL_STREAM", value);
        }
        EXPECT_EQ(service::stderrIsJournal(), expected) << value.constData();
    }
    // Removes the variable so that later tests do not see standard error as the journal.
    qunsetenv("JOURNAL_STREAM");
}

// ---- reopening ------------------------------------------------------------------

TEST(ServiceReopener, TriesEveryIntervalUntilTheDeviceIsBack) {
    int tries = 0;
    int back = 0;
    // The callback succeeds on its third try; attempts are 20 ms apart.
    service::Reopener reopener([&] { return ++tries == 3; }, 20);
    reopener.onReopened = [&] { ++back; };
    spin(100);
    EXPECT_EQ(tries, 0) << "nothing is tried before a loss";
    reopener.lost();
    EXPECT_TRUE(reopener.waiting());
    QDeadlineTimer safety(10000);
    // Waits up to 10 s for the reopened callback instead of a fixed time.
    while (back == 0 && !safety.hasExpired()) {
        spin(10);
    }
    // Another 100 ms, about five intervals, to show that no try follows a success.
    spin(100);
    EXPECT_EQ(tries, 3) << "no more tries once it is back";
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(reopener.waiting());
}

// ---- starting with the session ---------------------------------------------------

TEST(Autostart, ExecArgumentsAreQuotedWhereTheyMustBe) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/morrigalstane", "/usr/bin/morrigalstane"},
        {"/opt/My Apps/morrigalstane", "\"/opt/My Apps/morrigalstane\""},
        {"/home/a$b/x", "\"/home/a\\$b/x\""},
        {"/tmp/q\"uote", "\"/tmp/q\\\"uote\""},
        {"/tmp/back\\slash", "\"/tmp/back\\\\slash\""},
        {"/tmp/tick`", "\"/tmp/tick\\`\""},
    };
    for (const auto& [argument, expected] : cases) {
        EXPECT_EQ(autostart::execArgument(QString::fromUtf8(argument)),
                  QString::fromUtf8(expected));
    }
}

// A home of its own: the entry goes to its ~/.config/autostart.
class AutostartEntry : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Read when the fixture is built, before SetUp changes the variable, so TearDown can put it
    // back.
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        // Turns off Qt's test mode so that QStandardPaths follows XDG_CONFIG_HOME rather than its
        // own test folders.
        QStandardPaths::setTestModeEnabled(false);
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }
};

TEST_F(AutostartEntry, WrittenValidForTheProgramAndRemovedAgain) {
    const QString entry = home.filePath("config/autostart/morrigalstane.desktop");
    EXPECT_EQ(autostart::entryPath(), entry);
    EXPECT_FALSE(autostart::isOn()) << "off until asked for";

    for (const QString& program :
         {QStringLiteral("/usr/bin/morrigalstane"), home.filePath("my apps/100%/morrigalstane")}) {
        QString error;
        ASSERT_TRUE(autostart::apply(true, program, &error)) << error.toStdString();
        EXPECT_TRUE(autostart::isOn());
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nType=Application\n"));
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        EXPECT_EQ(validate.readAll(), QByteArray()) << "no warnings";
        // The Exec line, unescaped as the desktop reads it, runs the
        // program hidden in the notification area.
        const QString exec = text.section("\nExec=", 1).section('\n', 0, 0);
        QString read = exec;
        // Undoes the desktop file's escaping, %% to % and a doubled backslash to one; a path with
        // "100%" is written as "100%%" in the Exec line.
        read.replace("%%", "%").replace("\\\\", "\\");
        EXPECT_EQ(read, autostart::execArgument(program) + " --minimized") << exec.toStdString();
    }

    QString error;
    // Turning autostart off deletes the entry; the path is not needed for that.
    ASSERT_TRUE(autostart::apply(false, {}, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(autostart::isOn());
    EXPECT_TRUE(autostart::apply(false, {}, &error)) << "off twice is fine";
}

TEST_F(AutostartEntry, AFolderThatCannotBeMadeIsReported) {
    // A file where the config folder should be.
    QFile blocker(home.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(autostart::apply(true, "/usr/bin/morrigalstane", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(autostart::isOn());
}

}  // namespace
