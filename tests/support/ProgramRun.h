#pragma once
// Running the built program (or a tool) as a user runs it: to its end with
// what it printed, or live with its output read line by line.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <vector>

#include "tests/support/PulseServer.h"
#include "tests/support/TestFiles.h"

namespace mgtest {

// Only stops a broken run from hanging.
inline constexpr int kProgramSafetyMs = 120000;

struct ProgramResult {
    int exitCode = -1;  // -1: crashed or killed
    QString out, err;
};

// Runs `program` to its end; one still running after `safetyMs` fails the
// test and is killed.
inline ProgramResult runProgram(
    const QString& program, const QStringList& args,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
    int safetyMs = kProgramSafetyMs) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(safetyMs)) {
        ADD_FAILURE() << "still running: " << program.toStdString() << ' '
                      << args.join(' ').toStdString();
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A run in the C locale whose home, settings and data lie in `dir`.
inline QProcessEnvironment privateEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    return env;
}

// The program's settings file in `configDir` (its XDG_CONFIG_HOME).
inline bool writeSettingsFile(const QString& configDir, const QByteArray& text) {
    return QDir().mkpath(configDir + "/Kestrowmalin") &&
           writeFile(configDir + "/Kestrowmalin/Morrigalstane.conf", text);
}

// The recording journals in `records`, without their .info files.
inline QStringList journalFiles(const QString& records) {
    QStringList out;
    for (const QString& n : QDir(records).entryList({".journal-*"}, QDir::Files | QDir::Hidden)) {
        if (!n.endsWith(".info")) {
            out << QDir(records).filePath(n);
        }
    }
    return out;
}

// What each journal in `records` holds past its WAV header, in name order.
inline std::vector<QByteArray> journalSamples(const QString& records) {
    std::vector<QByteArray> out;
    for (const QString& j : journalFiles(records)) {
        out.push_back(readFile(j).mid(44));
    }
    return out;
}

// Speaks `ssml` into a WAV file at `path` with espeak-ng; the path.
inline QString speak(const QString& path, const QString& ssml) {
    const ProgramResult r = runProgram("espeak-ng", {"-m", "-w", path, ssml},
                                       QProcessEnvironment::systemEnvironment(), kProgramSafetyMs);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return path;
}

// A program that runs on, its standard output read line by line (or whole).
class LiveProgram {
public:
    explicit LiveProgram(int safetyMs) : safetyMs_(safetyMs) {}
    ~LiveProgram() { killProgram(); }

    // Ends a program a failed test left running, before its folder goes.
    void killProgram() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(safetyMs_);
        }
    }

    // Kills the program as a crash or a power cut would; false when it
    // does not end.
    bool killHard() {
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
        return program.waitForFinished(safetyMs_);
    }

    // Reads output lines until `done` holds; false if the program ended first.
    bool waitFor(const std::function<bool(const QStringList&)>& done) {
        QDeadlineTimer safety(safetyMs_);
        while (!done(lines)) {
            if (program.state() == QProcess::NotRunning || safety.hasExpired() ||
                !program.waitForReadyRead(static_cast<int>(safety.remainingTime()))) {
                readLines();
                return done(lines);
            }
            readLines();
        }
        return true;
    }

    void readLines() {
        while (program.canReadLine()) {
            lines << QString::fromUtf8(program.readLine()).trimmed();
        }
    }

    // Reads standard output into `out` until it holds `text`; false if the
    // program ended or the time ran out first.
    bool waitForOut(const QString& text) {
        QDeadlineTimer safety(safetyMs_);
        while (!out.contains(text)) {
            if (safety.hasExpired() || program.state() != QProcess::Running) {
                return false;
            }
            program.waitForReadyRead(100);
            out += QString::fromUtf8(program.readAllStandardOutput());
        }
        return true;
    }

    // The headless recorder has opened its device and says so first.
    bool waitForRecording() {
        return waitFor([](const QStringList& l) {
            return !l.isEmpty() && l[0].startsWith("recording from device 0");
        });
    }

    // Until a journal whose name holds `part` has grown past `bytes`;
    // false when the program ended or the time ran out first.
    bool waitForJournal(const QString& records, const QString& part, qint64 bytes) {
        QDeadlineTimer safety(safetyMs_);
        while (!safety.hasExpired() && program.state() == QProcess::Running) {
            for (const QString& j : journalFiles(records)) {
                if (QFileInfo(j).fileName().contains(part) && QFileInfo(j).size() > bytes) {
                    return true;
                }
            }
            QThread::msleep(10);
        }
        return false;
    }

    // Kills the program as a crash would once the right channel's journal
    // holds a second and a half of the speech `pulse` is playing, then waits
    // for the players; the samples the kill left in the journals.
    std::vector<QByteArray> killWhileRightRecords(const QString& records, PulseServer& pulse) {
        if (!waitForJournal(records, "journal-right", 44 + 12000)) {
            ADD_FAILURE() << "the right channel's journal did not grow";
            return {};
        }
        if (!killHard()) {
            ADD_FAILURE() << "the killed program did not end";
            return {};
        }
        EXPECT_TRUE(pulse.waitPlayers());
        return journalSamples(records);
    }

    QProcess program;
    QStringList lines;  // read by waitFor
    QString out;        // read by waitForOut

private:
    int safetyMs_;
};

}  // namespace mgtest
