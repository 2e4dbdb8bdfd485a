#pragma once
// The service manager's notification socket (systemd's NOTIFY_SOCKET
// datagram protocol, no libsystemd): readiness, status lines, the stop and
// the watchdog's pings. Inactive where no service manager started the
// program, and always on Windows.
#include <QByteArray>
#include <cstdint>
#include <memory>

namespace service {

class Notifier {
public:
    // Reads NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID and removes them
    // from the environment, so commands the program starts do not speak
    // for it.
    static std::unique_ptr<Notifier> fromEnvironment();
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    bool active() const { return fd_ >= 0; }
    // Microseconds within which the manager wants a ping; 0: no watchdog.
    int64_t watchdogUsec() const { return watchdogUsec_; }
    // One message of newline-separated assignments ("READY=1\nSTATUS=...").
    bool send(const QByteArray& message);

private:
    Notifier(int fd, QByteArray address, int64_t watchdogUsec);
    int fd_ = -1;
    QByteArray address_;
    int64_t watchdogUsec_ = 0;
};

// The watchdog interval from WATCHDOG_USEC, or 0 when it is unset, not a
// positive number, or meant for another process (WATCHDOG_PID).
int64_t watchdogUsecFrom(const QByteArray& usec, const QByteArray& pid, int64_t ownPid);

// Standard error is the journal's stream (JOURNAL_STREAM names its device
// and inode).
bool stderrIsJournal();

}  // namespace service
