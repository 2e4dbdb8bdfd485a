#pragma once
// Real parts for end-to-end tests: an X server (Xvfb) with a window manager
// and optionally a notification-area host, a fresh user home, and the
// program run as a separate process. Waits only poll until something holds;
// their limits only stop a broken run from hanging.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mgtest {
class PulseServer;
}

namespace e2e {

constexpr int kSafetyMs = 60000;

// Runs a program to its end. Returns its exit code, or -1 when it could not
// run or crashed; `out` receives stdout and stderr.
int run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
        QString* out = nullptr, int safetyMs = kSafetyMs);

// Polls until `done` holds; false when the safety limit passed first.
bool waitUntil(const std::function<bool()>& done, int safetyMs = kSafetyMs);

// A top-level window as the window manager lists it.
struct Window {
    QString id;  // "0x..."
    qint64 pid = 0;
    int width = 0, height = 0;
    QString title;
    int x = 0, y = 0;  // top left, as the window manager reports it
};

class XSession {
public:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;
    enum class Tray { No, Yes };
    explicit XSession(Tray tray = Tray::No);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return ok_; }
    const QString& error() const { return error_; }
    QString display() const { return display_; }
    QProcessEnvironment env() const;  // the test's environment plus DISPLAY

    // Managed windows (those a user can see in a task list).
    std::vector<Window> windows() const;
    std::vector<Window> windowsOf(qint64 pid) const;
    std::optional<Window> waitForWindow(const std::function<bool(const Window&)>& match,
                                        int safetyMs = kSafetyMs) const;
    // Visible windows of a process, managed or not (tray icon, menus).
    QStringList visibleWindowIdsOf(qint64 pid) const;
    // Width and height of any window.
    std::optional<std::pair<int, int>> sizeOf(const QString& id) const;

    // Input as a user gives it: the window is activated first, then the keys
    // are typed through the X test extension.
    bool keys(const QString& windowId, const QStringList& keys) const;
    bool click(const QString& windowId, int x, int y, int button = 1) const;
    // The window manager's close (WM_DELETE_WINDOW), as the title-bar button.
    bool closeWindow(const QString& windowId) const;

    // Saves the screen as <shots folder>/<name>.png (for looking at failures).
    void screenshot(const QString& name) const;

private:
    int tool(const QString& program, const QStringList& args, QString* out = nullptr) const;
    bool startChild(QProcess& p, const QString& program, const QStringList& args);

    QTemporaryDir dir_;
    QProcess xvfb_, wm_, tray_;
    QString display_;
    bool ok_ = false;
    QString error_;
};

// A new user: home, settings, data and runtime folders of their own, the C
// locale (file names yyyyMMdd-HHmmss.wav), the X display and sound server.
class UserHome {
public:
    UserHome();
    bool ok() const { return dir_.isValid(); }
    QString path(const QString& relative = {}) const;
    QString settingsFile() const;  // where the program keeps its settings
    void writeSettings(const QString& iniText) const;
    QProcessEnvironment env(const XSession* x, const mgtest::PulseServer* pulse) const;

private:
    QTemporaryDir dir_;
};

// The program under test, run as its own process.
class Program {
public:
    explicit Program(QProcessEnvironment env);
    ~Program();  // kills a program still running
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool start(const QStringList& args);
    qint64 pid() const { return pid_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Waits for the end; false when it did not end within the limit.
    bool waitForExit(int safetyMs = kSafetyMs);
    bool exitedNormally() const;
    int exitCode() const { return process_.exitCode(); }
    void signal(int signalNumber);

    // What it printed so far.
    QString out();
    QString err();
    bool waitForOutput(const std::function<bool(const QString& out, const QString& err)>& done,
                       int safetyMs = kSafetyMs);

private:
    void collect();

    QProcess process_;
    qint64 pid_ = 0;
    QByteArray out_, err_;
};

// Whether this process runs as root (needed to mount a small file system).
bool isRoot();

}  // namespace e2e
