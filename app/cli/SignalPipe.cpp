/*
 * Turns stop signals into a Qt signal through a self-pipe. The handler sets a flag and writes the
 * signal number as one byte. A notifier on the read end then emits stopRequested from the event
 * loop. Destruction restores default handling and closes both ends.
 */
#include "app/cli/SignalPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

int g_fds[2] = {-1, -1};
volatile sig_atomic_t g_requested = 0;

// A lost terminal or SSH session (SIGHUP) and Ctrl+\ (SIGQUIT) end the run
// the normal way too: what records is finished and kept.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void onStopSignal(int signalNumber) {
    const int saved = errno;
    g_requested = 1;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe() {
    g_requested = 0;
    // The non-blocking ends keep the handler from stalling on a full pipe and let readSignal drain
    // it. If the pipe fails, no handler is installed and ok() stays false.
    if (::pipe2(g_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(g_fds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalPipe::readSignal);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kStopSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

SignalPipe::~SignalPipe() {
    for (int signalNumber : kStopSignals) {
        std::signal(signalNumber, SIG_DFL);
    }
    notifier_.reset();
    for (int& fd : g_fds) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

bool SignalPipe::requested() {
    return g_requested != 0;
}

void SignalPipe::readSignal() {
    char byte = 0;
    int last = 0;
    // Reads until the pipe is empty, so a burst of signals gives one stopRequested carrying the
    // last signal number.
    while (::read(g_fds[0], &byte, 1) == 1) {
        last = byte;
    }
    if (last != 0) {
        emit stopRequested(last);
    }
}
