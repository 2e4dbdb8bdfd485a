/*
 * Runs the program under test and its surroundings as child processes and drives them for
 * end-to-end tests. XSession starts a virtual X server, a window manager and optionally a tray
 * host, then inspects and operates windows through command-line X tools. UserHome makes a private
 * temporary home and builds an environment from it, adding XSession::env() and a PulseAudio server
 * when given. Program starts MG_PROGRAM with such an environment and collects its output. Every
 * wait polls until a deadline and reports failure as false, -1 or nullopt. XSession's constructor
 * instead records error_ and leaves ok_ false.
 */
#include "tests/e2e/E2eSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

#include "tests/support/PulseServer.h"

#ifndef MG_E2E_SHOTS
// The default screenshot folder, relative to the working directory, unless the build defines
// another.
#define MG_E2E_SHOTS "e2e-screenshots"
#endif

namespace e2e {

namespace {

// The poll interval; the reads and waits below block for 4 * kPollMs = 200 ms at a time.
constexpr int kPollMs = 50;

// Asks the child to end first and kills it only if it has not ended after 5 s.
void stopChild(QProcess& p) {
    if (p.state() == QProcess::NotRunning) {
        return;
    }
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(kSafetyMs);
    }
}

}  // namespace

// Returns the exit code, or -1 when the program does not start, is killed after timing out, or
// crashes. safetyMs applies separately to starting, finishing and waiting after a kill.
int run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
        QString* out, int safetyMs) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(safetyMs)) {
        if (out) {
            *out = p.errorString();
        }
        return -1;
    }
    const bool ended = p.waitForFinished(safetyMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(safetyMs);
    }
    if (out) {
        *out = QString::fromUtf8(p.readAll());
    }
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// On expiry it checks done() once more, so a condition that became true during the last sleep
// still counts.
bool waitUntil(const std::function<bool()>& done, int safetyMs) {
    QDeadlineTimer safety(safetyMs);
    while (!done()) {
        if (safety.hasExpired()) {
            return done();
        }
        QThread::msleep(kPollMs);
    }
    return true;
}

bool isRoot() {
    return ::geteuid() == 0;
}

// ---- XSession ---------------------------------------------------------------

XSession::XSession(Tray tray) {
    if (!dir_.isValid()) {
        error_ = "cannot create a temporary folder";
        return;
    }
    // -displayfd: the server picks a free display and prints its number once
    // it accepts clients.
    xvfb_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // Only error output goes to the log; standard output stays readable because -displayfd 1
    // prints the display number there.
    xvfb_.setStandardErrorFile(dir_.filePath("xvfb.log"));
    const QString size = QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight);
    xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"});
    if (!xvfb_.waitForStarted(kSafetyMs)) {
        error_ = "Xvfb did not start: " + xvfb_.errorString();
        return;
    }
    QDeadlineTimer safety(kSafetyMs);
    // Waits for a whole line, and gives up early if Xvfb exits or the deadline passes.
    while (!xvfb_.canReadLine() && xvfb_.state() == QProcess::Running && !safety.hasExpired()) {
        xvfb_.waitForReadyRead(kPollMs * 4);
    }
    const QString number = QString::fromLatin1(xvfb_.readLine()).trimmed();
    if (number.isEmpty()) {
        error_ = "Xvfb gave no display number";
        return;
    }
    // env() puts this display into DISPLAY, so it must be set before any startChild() call.
    display_ = ":" + number;

    if (!startChild(wm_, "openbox", {"--sm-disable"})) {
        return;
    }
    // The window manager counts as up once the root window has _NET_SUPPORTING_WM_CHECK; xprop
    // then prints a window id.
    const bool wmReady = waitUntil([this] {
        QString out;
        return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
               out.contains("window id");
    });
    if (!wmReady) {
        error_ = "the window manager did not come up";
        return;
    }
    if (tray == Tray::Yes) {
        if (!startChild(tray_, "trayer",
                        {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                         "--height", "32", "--SetDockType", "true"})) {
            return;
        }
        // The tray host counts as up once xdotool finds a visible window of class trayer.
        const bool trayReady = waitUntil([this] {
            QString out;
            return tool("xdotool", {"search", "--onlyvisible", "--class", "trayer"}, &out) == 0 &&
                   !out.trimmed().isEmpty();
        });
        if (!trayReady) {
            error_ = "the notification-area host did not come up";
            return;
        }
    }
    // Set only after every step succeeded; any early return leaves ok_ false with error_ set.
    ok_ = true;
}

// Stops the processes in reverse order of starting, so the clients go before the X server they
// use.
XSession::~XSession() {
    stopChild(tray_);
    stopChild(wm_);
    stopChild(xvfb_);
}

bool XSession::startChild(QProcess& p, const QString& program, const QStringList& args) {
    p.setProcessEnvironment(env());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(dir_.filePath(program + ".log"));
    p.start(program, args);
    if (!p.waitForStarted(kSafetyMs)) {
        error_ = program + " did not start: " + p.errorString();
        return false;
    }
    return true;
}

QProcessEnvironment XSession::env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    // Children do not inherit the outer session's bus address or X authority file.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("XAUTHORITY");
    return env;
}

int XSession::tool(const QString& program, const QStringList& args, QString* out) const {
    return run(program, args, env(), out);
}

std::vector<Window> XSession::windows() const {
    // wmctrl -lpG: id, desktop, pid, x, y, width, height, host, title.
    static const QRegularExpression line(
        R"(^(0x[0-9a-fA-F]+)\s+-?\d+\s+(\d+)\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+\S+ ?(.*)$)");
    QString out;
    std::vector<Window> list;
    if (tool("wmctrl", {"-lpG"}, &out) != 0) {
        return list;
    }
    for (const QString& l : out.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch()) {
            // Captures 1, 2, 5, 6, 7, 3 and 4 fill Window's members in declaration order. Lines
            // that do not match are skipped, and a wmctrl failure gives an empty list.
            list.push_back(Window{m.captured(1), m.captured(2).toLongLong(), m.captured(5).toInt(),
                                  m.captured(6).toInt(), m.captured(7), m.captured(3).toInt(),
                                  m.captured(4).toInt()});
        }
    }
    return list;
}

std::vector<Window> XSession::windowsOf(qint64 pid) const {
    std::vector<Window> mine;
    for (const Window& w : windows()) {
        if (w.pid == pid) {
            mine.push_back(w);
        }
    }
    return mine;
}

// Returns the first match found in the latest poll, or nullopt once the deadline passes.
std::optional<Window> XSession::waitForWindow(const std::function<bool(const Window&)>& match,
                                              int safetyMs) const {
    std::optional<Window> found;
    waitUntil(
        [&] {
            for (const Window& w : windows()) {
                if (match(w)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        safetyMs);
    return found;
}

QStringList XSession::visibleWindowIdsOf(qint64 pid) const {
    QString out;
    tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}, &out);
    QStringList ids;
    for (const QString& s : out.split('\n', Qt::SkipEmptyParts)) {
        bool number = false;
        // xdotool prints decimal ids; they are turned into 0x hex, e.g. 27262979 becomes
        // 0x1a00003. Lines that are not numbers are dropped.
        const qulonglong id = s.trimmed().toULongLong(&number);
        if (number) {
            ids << "0x" + QString::number(id, 16);
        }
    }
    return ids;
}

std::optional<std::pair<int, int>> XSession::sizeOf(const QString& id) const {
    QString out;
    if (tool("xdotool", {"getwindowgeometry", id}, &out) != 0) {
        return std::nullopt;
    }
    static const QRegularExpression geometry(R"(Geometry:\s*(\d+)x(\d+))");
    const QRegularExpressionMatch m = geometry.match(out);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
}

// --sync waits until the window is active before keys are sent, and --clearmodifiers releases held
// modifiers during the keys.
bool XSession::keys(const QString& windowId, const QStringList& keys) const {
    return tool("xdotool",
                QStringList{"windowactivate", "--sync", windowId, "key", "--clearmodifiers"} +
                    keys) == 0;
}

bool XSession::click(const QString& windowId, int x, int y, int button) const {
    // No --sync: it waits out a long timeout when the pointer is already
    // there. The move and the click reach the server in this order anyway.
    return tool("xdotool", {"mousemove", "--window", windowId, QString::number(x),
                            QString::number(y), "click", QString::number(button)}) == 0;
}

bool XSession::closeWindow(const QString& windowId) const {
    // -i takes the argument as a numeric window id, and -c asks the window to close.
    return tool("wmctrl", {"-i", "-c", windowId}) == 0;
}

void XSession::screenshot(const QString& name) const {
    QDir().mkpath(MG_E2E_SHOTS);
    // Captures the whole root window; a failure of import is ignored.
    tool("import", {"-window", "root", QDir(MG_E2E_SHOTS).filePath(name + ".png")});
}

// ---- UserHome ---------------------------------------------------------------

UserHome::UserHome() {
    for (const char* d : {"home", "config", "data", "cache", "tmp"}) {
        QDir().mkpath(dir_.filePath(d));
    }
    // The XDG base directory specification requires the runtime folder to be private to its user,
    // hence mode 0700.
    QDir().mkpath(dir_.filePath("runtime"));
    ::chmod(QFile::encodeName(dir_.filePath("runtime")).constData(), 0700);
}

QString UserHome::path(const QString& relative) const {
    // An empty path gives the root of the temporary folder.
    return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
}

QString UserHome::settingsFile() const {
    // Lies under the folder env() sets as XDG_CONFIG_HOME, so a program started with that
    // environment reads it.
    return dir_.filePath("config/Kestrowmalin/Morrigalstane.conf");
}

void UserHome::writeSettings(const QString& iniText) const {
    QDir().mkpath(dir_.filePath("config/Kestrowmalin"));
    QFile f(settingsFile());
    if (f.open(QIODevice::WriteOnly)) {
        f.write(iniText.toUtf8());
    }
}

QProcessEnvironment UserHome::env(const XSession* x, const mgtest::PulseServer* pulse) const {
    // With a session this starts from its environment, with DISPLAY set and the bus and authority
    // variables removed.
    QProcessEnvironment env = x ? x->env() : QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env.insert("XDG_DATA_HOME", dir_.filePath("data"));
    env.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
    // The single-instance lock and socket live in the runtime folder: each
    // test has its own, so tests running at once do not meet.
    env.insert("TMPDIR", dir_.filePath("tmp"));
    env.insert("LC_ALL", "C");
    env.insert("LANG", "C");
    // The interface in Chinese, the source texts the tests look for; the
    // formats stay the C locale's.
    env.insert("LANGUAGE", "zh_CN");
    // offscreen lets the program run when no X session is given.
    env.insert("QT_QPA_PLATFORM", x ? "xcb" : "offscreen");
    if (pulse) {
        // Points the program's audio at the test's own PulseAudio server.
        env.insert("PULSE_SERVER", pulse->serverString());
    }
    return env;
}

// ---- Program ----------------------------------------------------------------

Program::Program(QProcessEnvironment env) {
    process_.setProcessEnvironment(std::move(env));
}

// A program still running is killed, not asked to end.
Program::~Program() {
    if (running()) {
        process_.kill();
        process_.waitForFinished(kSafetyMs);
    }
}

bool Program::start(const QStringList& args) {
    process_.start(MG_PROGRAM, args);
    if (!process_.waitForStarted(kSafetyMs)) {
        return false;
    }
    // The pid stays stored after the process exits; signal() uses it only while running.
    pid_ = process_.processId();
    return true;
}

// Collects output in each 200 ms slice and once more after the loop, so output written just before
// exit is kept.
bool Program::waitForExit(int safetyMs) {
    QDeadlineTimer safety(safetyMs);
    while (running() && !safety.hasExpired()) {
        process_.waitForFinished(kPollMs * 4);
        collect();
    }
    collect();
    return !running();
}

// A normal exit with a non-zero code also counts; only a crash or a process still running gives
// false.
bool Program::exitedNormally() const {
    return process_.state() == QProcess::NotRunning &&
           process_.exitStatus() == QProcess::NormalExit;
}

// Sends any signal number to the pid while the process runs, not only QProcess's terminate or
// kill.
void Program::signal(int signalNumber) {
    if (running()) {
        ::kill(static_cast<pid_t>(pid_), signalNumber);
    }
}

// Appends, so out() and err() return everything printed since start.
void Program::collect() {
    out_ += process_.readAllStandardOutput();
    err_ += process_.readAllStandardError();
}

QString Program::out() {
    collect();
    return QString::fromUtf8(out_);
}

QString Program::err() {
    collect();
    return QString::fromUtf8(err_);
}

// done sees all output gathered so far on each round. When the process has ended or the deadline
// has passed, its last answer is returned.
bool Program::waitForOutput(const std::function<bool(const QString& out, const QString& err)>& done,
                            int safetyMs) {
    QDeadlineTimer safety(safetyMs);
    while (!done(out(), err())) {
        if (!running() || safety.hasExpired()) {
            return done(out(), err());
        }
        process_.waitForReadyRead(kPollMs * 4);
    }
    return true;
}

}  // namespace e2e
