// The recorder without a window as a service: it tells the service manager
// (a datagram socket the test listens on, as systemd does) when it is ready,
// what it does and when it stops; its watchdog pings stop while capture is
// stalled; on the journal's stream each error line carries its priority;
// and a sound server that goes away and comes back, or a sink unloaded and
// loaded again, only pauses the recording.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/PulseServer.h"

namespace {

constexpr int kSafetyMs = 60000;  // only stops a broken run from hanging
constexpr int kWatchdogUsec = 1000000;

// Two channels, the left one off; speech on the right makes a recording and
// a second of quiet ends it.
constexpr char kSettings[] =
    "[General]\nMixerMode=1\nLeftChannelDisable=1\n"
    "RStart=8000\nRStop=2000\nRBreak=1\nRCancel=1\n";

bool isWatchdog(const QByteArray& m) {
    return m == "WATCHDOG=1";
}

int count(const std::vector<QByteArray>& messages, const QByteArray& text) {
    return static_cast<int>(std::count(messages.begin(), messages.end(), text));
}

class ServiceRun : public ::testing::Test, public mgtest::LiveProgram {
protected:
    mgtest::PulseServer pulse;
    QTemporaryDir dir;
    std::unique_ptr<mgtest::NotifySocket> notify;

    ServiceRun() : LiveProgram(kSafetyMs) {}

    QString recs() const { return dir.filePath("recs"); }
    QString errFile() const { return dir.filePath("stderr.log"); }

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(mgtest::writeSettingsFile(dir.filePath("config"), kSettings));
        notify = std::make_unique<mgtest::NotifySocket>(dir.filePath("notify").toLocal8Bit());
        ASSERT_TRUE(notify->ok());
    }

    void TearDown() override {
        pulse.signal(SIGCONT);
        killProgram();
    }

    // Starts the program as systemd would: the notification socket, a
    // watchdog, and standard error on the journal's stream (a file here).
    void start(const QStringList& extra = {}) {
        ASSERT_TRUE(wavtest::writeFile(errFile(), ""));
        struct stat st {};
        ASSERT_EQ(::stat(errFile().toLocal8Bit().constData(), &st), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // PULSE_SERVER
        env.insert("LC_ALL", "C");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("NOTIFY_SOCKET", QString::fromLocal8Bit(notify->address()));
        env.insert("WATCHDOG_USEC", QString::number(kWatchdogUsec));
        env.insert("JOURNAL_STREAM", QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino));
        program.setProcessEnvironment(env);
        program.setStandardErrorFile(errFile(), QIODevice::Append);
        program.start(MG_PROGRAM, QStringList{"--headless", "--records", recs()} + extra);
        ASSERT_TRUE(program.waitForStarted(kSafetyMs));
    }

    QString err() const {
        QFile f(errFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool waitForErr(const QString& text, int times = 1) {
        QDeadlineTimer safety(kSafetyMs);
        while (err().count(text) < times) {
            if (safety.hasExpired() || program.state() != QProcess::Running) {
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }

    int stop() {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(kSafetyMs));
        out += QString::fromUtf8(program.readAllStandardOutput());
        return program.exitCode();
    }

    QString speech(const QString& text) {
        const QString path = dir.filePath(QString("speech%1.wav").arg(++speeches_));
        QString error;
        EXPECT_TRUE(mgtest::PulseServer::makeSpeech(text, path, &error)) << error.toStdString();
        return path;
    }

    // A phrase played into the sink becomes a kept recording on the right.
    void expectRecordingOf(const QString& text, int keptBefore) {
        ASSERT_TRUE(pulse.play(speech(text)));
        ASSERT_TRUE(waitForOut(QString("\tright\t"))) << out.toStdString();
        QDeadlineTimer safety(kSafetyMs);
        while (out.count("\tright\t") <= keptBefore && !safety.hasExpired()) {
            waitForOut(QString("\tright\t"));
            program.waitForReadyRead(100);
            out += QString::fromUtf8(program.readAllStandardOutput());
        }
        EXPECT_EQ(out.count("\tright\t"), keptBefore + 1)
            << out.toStdString() << err().toStdString();
    }

private:
    int speeches_ = 0;
};

TEST_F(ServiceRun, ReadyStatusWatchdogWhileCaptureDeliversAndStopping) {
    start();
    std::vector<QByteArray> seen;
    ASSERT_TRUE(
        notify->waitFor([](const QByteArray& m) { return m == "READY=1"; }, kSafetyMs, &seen))
        << err().toStdString();
    EXPECT_EQ(count(seen, "READY=1"), 1);
    // Pinged twice a second while capture delivers.
    std::vector<QByteArray> running = notify->collect(3000);
    EXPECT_GE(count(running, "WATCHDOG=1"), 4);
    seen.insert(seen.end(), running.begin(), running.end());
    EXPECT_GE(count(seen, "STATUS=listening, 0 kept"), 1);
    EXPECT_EQ(count(seen, "READY=1"), 1) << "ready once";

    // The sound server stalls (it does not go away): capture delivers
    // nothing, and the pings stop after the one already due.
    ASSERT_TRUE(pulse.signal(SIGSTOP));
    notify->collect(1200);
    const std::vector<QByteArray> stalled = notify->collect(3000);
    EXPECT_EQ(count(stalled, "WATCHDOG=1"), 0);
    ASSERT_TRUE(pulse.signal(SIGCONT));
    EXPECT_TRUE(notify->waitFor(isWatchdog, 10000)) << "pings again once capture delivers";

    EXPECT_EQ(stop(), 0) << err().toStdString();
    const std::vector<QByteArray> last = notify->collect(200);
    EXPECT_EQ(count(last, "STOPPING=1"), 1);
}

TEST_F(ServiceRun, ErrorLinesCarryTheirPriorityOnTheJournal) {
    start({"--device", "7"});
    ASSERT_TRUE(program.waitForFinished(kSafetyMs));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(err().startsWith("<3>device 7 cannot be used: there ")) << err().toStdString();
    EXPECT_TRUE(notify->collect(100).empty()) << "never ready";
}

TEST_F(ServiceRun, ARestartedSoundServerPausesTheRecordingOnly) {
    start();
    ASSERT_TRUE(notify->waitFor([](const QByteArray& m) { return m == "READY=1"; }, kSafetyMs));
    expectRecordingOf("before the sound server goes away", 0);

    notify->drain();
    pulse.kill();
    ASSERT_TRUE(waitForErr("<3>")) << err().toStdString();
    EXPECT_TRUE(err().contains("; trying to open device 0 again every 5 s\n"))
        << err().toStdString();
    std::vector<QByteArray> seen;
    EXPECT_TRUE(notify->waitFor(
        [](const QByteArray& m) { return m.startsWith("STATUS=device lost"); }, 5000, &seen));
    // The program works as it should while it waits: the watchdog goes on.
    const std::vector<QByteArray> waiting = notify->collect(2500);
    EXPECT_GE(count(waiting, "WATCHDOG=1"), 3);
    EXPECT_EQ(program.state(), QProcess::Running);

    ASSERT_TRUE(pulse.restart()) << pulse.error().toStdString();
    ASSERT_TRUE(waitForErr("<6>device 0 is back; recording again\n")) << err().toStdString();
    EXPECT_TRUE(
        notify->waitFor([](const QByteArray& m) { return m == "STATUS=listening, 1 kept"; }, 5000))
        << "the status says so too";
    expectRecordingOf("after the sound server came back", 1);

    EXPECT_EQ(stop(), 0) << err().toStdString();
    EXPECT_TRUE(out.contains("2 recordings kept in ")) << out.toStdString();
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    EXPECT_EQ(library.entries().size(), 2u);
}

TEST_F(ServiceRun, AnUnloadedSinkLoadedAgainPausesTheRecordingOnly) {
    start();
    ASSERT_TRUE(notify->waitFor([](const QByteArray& m) { return m == "READY=1"; }, kSafetyMs));
    // Without a stand-in sink the server has nowhere to move the capture
    // stream, as when the only sound card is unplugged.
    ASSERT_TRUE(pulse.pactl({"unload-module", "module-always-sink"}));
    QString modules;
    ASSERT_TRUE(pulse.pactl({"list", "short", "modules"}, &modules));
    QString index;
    for (const QString& line : modules.split('\n')) {
        if (line.contains("module-null-sink")) {
            index = line.section('\t', 0, 0);
        }
    }
    ASSERT_FALSE(index.isEmpty()) << modules.toStdString();
    // Each reopening connects to the server as a new client: the test
    // counts them there.
    QProcess events;
    events.start("pactl", {"subscribe"});
    ASSERT_TRUE(events.waitForStarted(kSafetyMs));
    ASSERT_TRUE(pulse.pactl({"unload-module", index}));
    ASSERT_TRUE(waitForErr("; trying to open device 0 again every 5 s\n")) << err().toStdString();
    const QString atLoss = err();

    // With no source left, alsa-lib's pulse plugin fails each attempt with
    // "Unable to create stream"; none of that, nor any other line, is
    // printed while the program tries again.
    QByteArray seen;
    QDeadlineTimer safety(kSafetyMs);
    while (seen.count("Event 'new' on client") < 3 && !safety.hasExpired()) {
        events.waitForReadyRead(200);
        seen += events.readAllStandardOutput();
    }
    events.kill();
    events.waitForFinished(kSafetyMs);
    ASSERT_GE(seen.count("Event 'new' on client"), 3) << seen.constData();
    EXPECT_EQ(err(), atLoss) << "printed while reopening";

    ASSERT_TRUE(pulse.pactl(
        {"load-module", "module-null-sink", "sink_name=" + pulse.sinkName(), "rate=8000"}));
    ASSERT_TRUE(waitForErr("device 0 is back; recording again\n")) << err().toStdString();
    expectRecordingOf("the sink is back", 0);
    EXPECT_EQ(stop(), 0) << err().toStdString();
    // One line when it went away and one when it came back, in the whole run.
    const QString all = err();
    EXPECT_EQ(all.count("again every 5 s"), 1) << all.toStdString();
    EXPECT_EQ(all.count("is back; recording again"), 1) << all.toStdString();
    EXPECT_FALSE(all.contains("ALSA lib")) << all.toStdString();
    EXPECT_FALSE(all.contains("Unable to create stream")) << all.toStdString();
}

}  // namespace
