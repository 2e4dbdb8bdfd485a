/*
 * Runs a private pulseaudio process whose runtime folder, home, socket, log and client.conf all
 * live in one temporary folder. It points this process's PULSE_SERVER and PULSE_CLIENTCONFIG at
 * that server, and the destructor puts the earlier values back or removes them. The constructor
 * saves those values and then calls launch(). launch() starts the server, and ok_ becomes true
 * only once `pactl info` succeeds against it; otherwise error_ says why. pactl, paplay and restart
 * all reuse the same folder, so the socket path stays fixed across restarts. Players started with
 * startPlay are owned in players_ until stop() kills them and clears the list.
 */
#include "tests/support/PulseServer.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>

namespace mgtest {

namespace {
// 200 tries of 50 ms each allow about ten seconds of polling, plus the time each pactl run takes.
constexpr int kStartTries = 200;  // x 50 ms: a loaded machine may be slow
// Every wait on a child process uses this limit: the server's start and end, pactl, paplay and
// espeak-ng.
constexpr int kProcessWaitMs = 30000;
}  // namespace

PulseServer::PulseServer(const QString& sinkName, int rate) : sink_(sinkName), rate_(rate) {
    // Without the folder, launch() never runs, ok_ stays false and the environment is left
    // untouched.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder");
        return;
    }
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    // No autospawn: when the server is killed, clients must see it gone.
    QFile conf(dir_.filePath(QStringLiteral("client.conf")));
    // A failure to write client.conf is not reported. Clients then point PULSE_CLIENTCONFIG at a
    // missing file.
    if (conf.open(QIODevice::WriteOnly)) {
        conf.write("autospawn = no\n");
        conf.close();
    }
    // The values are saved before launch() overwrites them, so the destructor can tell "restore"
    // from "unset".
    hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    savedServer_ = qgetenv("PULSE_SERVER");
    hadClientConfig_ = qEnvironmentVariableIsSet("PULSE_CLIENTCONFIG");
    savedClientConfig_ = qgetenv("PULSE_CLIENTCONFIG");
    launch();
}

// The same dir_ is reused, so serverString() and the sink name do not change for clients. ok_ and
// error_ are reset so that the result reflects only this launch.
bool PulseServer::restart() {
    kill();
    ok_ = false;
    error_.clear();
    launch();
    return ok_;
}

// Returns false when the server is not running or the signal cannot be sent.
bool PulseServer::signal(int number) const {
    return running() && ::kill(static_cast<pid_t>(server_.processId()), number) == 0;
}

void PulseServer::launch() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    // launch() itself puts PULSE_SERVER into this process's environment, so on a restart
    // systemEnvironment() would hand the server its own address. Removing it keeps the server's
    // environment as it was on the first launch.
    env.remove(QStringLiteral("PULSE_SERVER"));
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // The log is appended rather than replaced, so it keeps the output of earlier launches after a
    // restart. It is read back for error_ when the server does not answer.
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    const QString socket = dir_.filePath(QStringLiteral("pulse.sock"));
    server_.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
         QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
         QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1 rate=%2").arg(sink_).arg(rate_),
         QStringLiteral("-L"), QStringLiteral("module-always-sink")});
    // On this failure error_ is set, and this process's environment is not changed by this launch.
    if (!server_.waitForStarted(kProcessWaitMs)) {
        error_ = QStringLiteral("pulseaudio did not start: ") + server_.errorString();
        return;
    }
    // From here on, clients started by this process, such as ALSA's default device, reach this
    // server.
    qputenv("PULSE_SERVER", serverString().toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", dir_.filePath(QStringLiteral("client.conf")).toLocal8Bit());

    // The loop stops early if the server process has exited. Success of `pactl info` shows that
    // the socket accepts clients.
    for (int i = 0; i < kStartTries; ++i) {
        if (server_.state() != QProcess::Running) {
            break;
        }
        if (pactl({QStringLiteral("info")})) {
            ok_ = true;
            return;
        }
        QThread::msleep(50);
    }
    // If the log cannot be opened, the error text is just the prefix.
    QFile log(dir_.filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    error_ =
        QStringLiteral("pulseaudio is not answering: ") + QString::fromLocal8Bit(log.readAll());
}

// The server and its players stop before the environment is restored, so nothing still running
// depends on the old values.
PulseServer::~PulseServer() {
    stop();
    if (hadServer_) {
        qputenv("PULSE_SERVER", savedServer_);
    } else {
        qunsetenv("PULSE_SERVER");
    }
    if (hadClientConfig_) {
        qputenv("PULSE_CLIENTCONFIG", savedClientConfig_);
    } else {
        qunsetenv("PULSE_CLIENTCONFIG");
    }
}

QString PulseServer::serverString() const {
    return QStringLiteral("unix:") + dir_.filePath(QStringLiteral("pulse.sock"));
}

qint64 PulseServer::pid() const {
    return server_.processId();
}

bool PulseServer::running() const {
    return server_.state() == QProcess::Running;
}

// HOME is also set to the private home, so client tools read nothing from the user's real home.
QProcessEnvironment PulseServer::clientEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), serverString());
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), dir_.filePath(QStringLiteral("client.conf")));
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    return env;
}

// A run that exceeds the limit is killed and reported as false. `out` is filled even when pactl
// exits with an error.
bool PulseServer::pactl(const QStringList& args, QString* out) const {
    QProcess p;
    p.setProcessEnvironment(clientEnvironment());
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(kProcessWaitMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out) {
        *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Blocks until paplay ends, for up to the wait limit.
bool PulseServer::play(const QString& wavPath) const {
    QProcess p;
    p.setProcessEnvironment(clientEnvironment());
    p.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink_, wavPath});
    if (!p.waitForFinished(kProcessWaitMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The pointer stays owned by players_ and dangles once stop() clears the list. A failed start is
// not checked here; waitPlayers() reports it later.
QProcess* PulseServer::startPlay(const QString& wavPath) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(clientEnvironment());
    p->start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink_, wavPath});
    players_.push_back(std::move(p));
    return players_.back().get();
}

// Every player is waited for, even after one has failed. A player still running after the limit,
// or ending abnormally or with a nonzero code, makes the result false.
bool PulseServer::waitPlayers() {
    bool all = true;
    for (auto& p : players_) {
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(kProcessWaitMs)) {
            all = false;
        }
        all = all && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }
    return all;
}

// SIGKILL gives the server no chance to close its clients' connections, so they see it vanish.
void PulseServer::kill() {
    if (server_.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(server_.processId()), SIGKILL);
    server_.waitForFinished(kProcessWaitMs);
}

// Players are killed first because they are clients of the server.
void PulseServer::stop() {
    for (auto& p : players_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kProcessWaitMs);
        }
    }
    players_.clear();
    if (server_.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(server_.processId()), SIGCONT);  // a stalled one ends too
    server_.terminate();
    // A server that ignores SIGTERM for the whole wait limit is then killed outright.
    if (!server_.waitForFinished(kProcessWaitMs)) {
        kill();
    }
}

// The file must be larger than 44 bytes, so a header with no samples counts as failure. The error
// text holds what espeak-ng wrote to its current read channel, standard output by default.
bool PulseServer::makeSpeech(const QString& text, const QString& wavPath, QString* error) {
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wavPath, text});
    const bool done = p.waitForFinished(kProcessWaitMs);
    const bool ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
                    QFile(wavPath).size() > 44;
    if (!ok && error) {
        *error = QStringLiteral("espeak-ng failed: ") + QString::fromLocal8Bit(p.readAll());
    }
    return ok;
}

}  // namespace mgtest
