// Windows: console control events (Ctrl+C, Ctrl+Break, the console closing,
// log-off, shut-down) in place of SIGINT and SIGTERM. The handler runs on a
// thread of the system's own; it only posts to the main thread. For the
// events after which Windows ends the process once the handler returns, the
// handler waits until the close sequence has run (the object is destroyed).
#include <windows.h>

#include <QMetaObject>
#include <atomic>
#include <csignal>

#include "app/cli/SignalPipe.h"

namespace {

std::atomic<bool> g_requested{false};
std::atomic<SignalPipe*> g_target{nullptr};
HANDLE g_closed = nullptr;            // set when the close sequence has finished
constexpr DWORD kCloseWaitMs = 4500;  // Windows allows about five seconds

BOOL WINAPI onConsoleEvent(DWORD event) {
    const bool ending =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    const int signalNumber = ending ? SIGTERM : SIGINT;
    g_requested = true;
    SignalPipe* target = g_target;
    if (!target) {
        return FALSE;
    }
    QMetaObject::invokeMethod(
        target, [target, signalNumber] { emit target->stopRequested(signalNumber); },
        Qt::QueuedConnection);
    if (ending && g_closed) {
        WaitForSingleObject(g_closed, kCloseWaitMs);
    }
    return TRUE;
}

}  // namespace

SignalPipe::SignalPipe() {
    g_requested = false;
    if (!g_closed) {
        g_closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
        ResetEvent(g_closed);
    }
    g_target = this;
    // The handler needs no descriptor: ok() stays false, as nothing is read.
    SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

SignalPipe::~SignalPipe() {
    SetConsoleCtrlHandler(&onConsoleEvent, FALSE);
    g_target = nullptr;
    if (g_closed) {
        SetEvent(g_closed);
    }
}

bool SignalPipe::requested() {
    return g_requested;
}

void SignalPipe::readSignal() {}
