/*
 * Starts a private audio session rooted in a temporary folder: a session D-Bus daemon, then
 * pipewire, wireplumber and pipewire-pulse, each given the environment from environment(). It then
 * asks pactl to load a null sink, retrying while the session manager comes up, and makes that sink
 * and its monitor the defaults. Only when every step succeeds is ok_ set and this process's
 * PULSE_SERVER pointed at the session's socket. Every started child, including players added by
 * startPlay, sits in processes_ and is stopped by the destructor in reverse order. Any failing
 * step returns early with error_ set and ok_ false.
 */
#include "tests/audio/PipeWireServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace mgtest {

namespace {

// Used as the wait for each start, for the bus address, for each pactl run, and as the total time
// allowed for the sink retries.
constexpr int kStartMs = 15000;

}  // namespace

PipeWireServer::PipeWireServer(const QString& sinkName, int rate) : sink_(sinkName) {
    // Early returns leave ok_ false and PULSE_SERVER untouched, so the destructor only stops
    // whatever was started.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    // Restricted to the owner because the folder serves as XDG_RUNTIME_DIR.
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto bus = std::make_unique<QProcess>();
    bus->start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address")});
    // With --print-address the daemon writes its bus address as the first line of output, so this
    // waits for that line as well as for the start.
    if (!bus->waitForStarted(kStartMs) || !bus->waitForReadyRead(kStartMs)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + bus->errorString();
        return;
    }
    // The bus is pushed first, so it is the last process stopped.
    busAddress_ = QString::fromLocal8Bit(bus->readLine()).trimmed();
    processes_.push_back(std::move(bus));
    // Each daemon is kept only once it has started. On failure startDaemon has already set error_.
    for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse"}) {
        auto p = std::make_unique<QProcess>();
        if (!startDaemon(*p, QString::fromLatin1(program))) {
            return;
        }
        processes_.push_back(std::move(p));
    }
    // The session manager must be up before a sink can be made and linked.
    QElapsedTimer t;
    t.start();
    bool loaded = false;
    // Retries every 200 ms until the load succeeds or 15 s have passed. That allows at most about
    // 75 attempts, fewer when pactl itself is slow.
    while (!(loaded = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=") + sink_,
                             QStringLiteral("rate=%1").arg(rate)})) &&
           t.elapsed() < kStartMs) {
        QThread::msleep(200);
    }
    if (!loaded || !pactl({QStringLiteral("set-default-sink"), sink_}) ||
        !pactl({QStringLiteral("set-default-source"), sink_ + QStringLiteral(".monitor")})) {
        error_ = QStringLiteral("the PipeWire session made no null sink");
        return;
    }
    // Saves whether PULSE_SERVER was set, and its value, before overwriting it, so the destructor
    // can restore or unset it.
    hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    savedServer_ = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", environment().value(QStringLiteral("PULSE_SERVER")).toLocal8Bit());
    ok_ = true;
}

PipeWireServer::~PipeWireServer() {
    // Reverse start order stops players first and the bus last. Each process gets 5 s to end after
    // terminate, then is killed.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(5000)) {
            (*it)->kill();
            (*it)->waitForFinished(5000);
        }
    }
    // ok_ marks the only path that changed PULSE_SERVER.
    if (ok_) {
        if (hadServer_) {
            qputenv("PULSE_SERVER", savedServer_);
        } else {
            qunsetenv("PULSE_SERVER");
        }
    }
}

// Built fresh from the current system environment on each call. Every runtime, home, config and
// state path points into the temporary folder, and PULSE_CLIENTCONFIG is dropped from what is
// inherited.
QProcessEnvironment PipeWireServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.filePath(QStringLiteral("pulse")));
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("home/config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral("home/state")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + dir_.filePath(QStringLiteral("pulse/native")));
    env.remove(QStringLiteral("PULSE_CLIENTCONFIG"));
    return env;
}

// Output is discarded and errors go to "<program>.log" in the temporary folder, for example
// pipewire.log. This waits only for the start, not for readiness, which is why the constructor
// retries pactl.
bool PipeWireServer::startDaemon(QProcess& p, const QString& program, const QStringList& args) {
    p.setProcessEnvironment(environment());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(dir_.filePath(program + QStringLiteral(".log")));
    p.start(program, args);
    if (!p.waitForStarted(kStartMs)) {
        error_ = program + QStringLiteral(" did not start: ") + p.errorString();
        return false;
    }
    return true;
}

// On a timeout the child is killed and reaped, and the call returns false. `out` is filled
// whenever pactl finished, even with a failing exit code. The call returns true only for a normal
// exit with code 0.
bool PipeWireServer::pactl(const QStringList& args, QString* out) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(kStartMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out) {
        *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Waits only for paplay to start. The player stays in processes_ and, if still running, is stopped
// by the destructor.
bool PipeWireServer::startPlay(const QString& wavPath) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment());
    p->start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink_, wavPath});
    if (!p->waitForStarted(kStartMs)) {
        return false;
    }
    processes_.push_back(std::move(p));
    return true;
}

}  // namespace mgtest
