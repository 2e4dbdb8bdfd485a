/*
 * Speaks to a service manager over a Unix datagram socket named by NOTIFY_SOCKET. fromEnvironment
 * reads the three variables and clears them, then opens a socket only when the address is usable.
 * It keeps the watchdog interval only when that socket exists. send addresses each message to the
 * stored name, and stderrIsJournal compares JOURNAL_STREAM with the device and inode of standard
 * error.
 */
#include "app/service/ServiceNotifier.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstring>

namespace service {

// Examples: "30000000" with an empty pid gives 30000000; the same with pid "42" in process 1234
// gives 0; "abc" or "-5" gives 0. A pid that does not parse reads as 0, which never matches.
int64_t watchdogUsecFrom(const QByteArray& usec, const QByteArray& pid, int64_t ownPid) {
    bool ok = false;
    const qlonglong value = usec.toLongLong(&ok);
    if (!ok || value <= 0) {
        return 0;
    }
    if (!pid.isEmpty() && pid.toLongLong() != ownPid) {
        return 0;
    }
    return value;
}

std::unique_ptr<Notifier> Notifier::fromEnvironment() {
    const QByteArray address = qgetenv("NOTIFY_SOCKET");
    const int64_t usec =
        watchdogUsecFrom(qgetenv("WATCHDOG_USEC"), qgetenv("WATCHDOG_PID"), ::getpid());
    // Cleared whether or not the address is usable.
    qunsetenv("NOTIFY_SOCKET");
    qunsetenv("WATCHDOG_USEC");
    qunsetenv("WATCHDOG_PID");
    // A path, or "@name" in the abstract namespace.
    const bool usable = (address.startsWith('/') || address.startsWith('@')) &&
                        address.size() < static_cast<int>(sizeof(sockaddr_un::sun_path));
    // SOCK_CLOEXEC keeps the socket out of the commands the program starts.
    const int fd = usable ? ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    // Without a socket the watchdog interval becomes 0, so Reporter starts no timer.
    return std::unique_ptr<Notifier>(new Notifier(fd, address, fd >= 0 ? usec : 0));
}

Notifier::Notifier(int fd, QByteArray address, int64_t watchdogUsec)
    : fd_(fd), address_(std::move(address)), watchdogUsec_(watchdogUsec) {}

Notifier::~Notifier() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Never waits: a manager that does not read must not hold capture up.
bool Notifier::send(const QByteArray& message) {
    if (fd_ < 0) {
        return false;
    }
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    // The size check in fromEnvironment keeps the copy inside sun_path; zero-initialisation
    // supplies the terminator for a path.
    std::memcpy(to.sun_path, address_.constData(), static_cast<size_t>(address_.size()));
    // A leading '@' becomes a zero byte, which selects the abstract namespace.
    if (to.sun_path[0] == '@') {
        to.sun_path[0] = '\0';
    }
    // The length covers exactly the name's bytes, since for an abstract name any trailing zeros
    // would become part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size());
    // MSG_NOSIGNAL avoids SIGPIPE and MSG_DONTWAIT fails instead of blocking; a short or failed
    // send returns false.
    const ssize_t sent =
        ::sendto(fd_, message.constData(), static_cast<size_t>(message.size()),
                 MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), length);
    return sent == message.size();
}

bool stderrIsJournal() {
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const int colon = stream.indexOf(':');
    struct stat st {};
    // colon <= 0 rejects both a missing colon and an empty device part.
    if (colon <= 0 || ::fstat(STDERR_FILENO, &st) != 0) {
        return false;
    }
    bool devOk = false;
    bool inoOk = false;
    const qulonglong dev = stream.left(colon).toULongLong(&devOk);
    const qulonglong ino = stream.mid(colon + 1).toULongLong(&inoOk);
    return devOk && inoOk && dev == st.st_dev && ino == st.st_ino;
}

}  // namespace service
