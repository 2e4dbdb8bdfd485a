// Windows has no systemd: nothing to notify, no journal.
#include "app/service/ServiceNotifier.h"

namespace service {

// Always 0, so Reporter never starts a watchdog timer.
int64_t watchdogUsecFrom(const QByteArray&, const QByteArray&, int64_t) {
    return 0;
}

std::unique_ptr<Notifier> Notifier::fromEnvironment() {
    // A descriptor of -1 makes active() false.
    return std::unique_ptr<Notifier>(new Notifier(-1, QByteArray(), 0));
}

Notifier::Notifier(int fd, QByteArray address, int64_t watchdogUsec)
    : fd_(fd), address_(std::move(address)), watchdogUsec_(watchdogUsec) {}

Notifier::~Notifier() = default;

// Every message is dropped and reported as not sent.
bool Notifier::send(const QByteArray&) {
    return false;
}

// The journal's marks are never switched on.
bool stderrIsJournal() {
    return false;
}

}  // namespace service
