#pragma once
// The service manager's side of the notification protocol: a datagram
// socket the test listens on, as systemd does, named by NOTIFY_SOCKET.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace mgtest {

class NotifySocket {
public:
    // `address`: a path, or "@name" for the abstract namespace.
    explicit NotifySocket(const QByteArray& address) : address_(address) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, address.constData(), static_cast<size_t>(address.size()));
        if (a.sun_path[0] == '@') {
            a.sun_path[0] = '\0';
        }
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), length) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool ok() const { return ok_; }
    const QByteArray& address() const { return address_; }

    // Every message that arrives within `ms`, and all that wait when it ends.
    std::vector<QByteArray> collect(int ms) {
        std::vector<QByteArray> got;
        QDeadlineTimer until(ms);
        for (;;) {
            if (auto m = next(static_cast<int>(std::max<qint64>(until.remainingTime(), 0)))) {
                got.push_back(*m);
            } else if (until.hasExpired()) {
                return got;
            }
        }
    }

    // Drops what has arrived so far.
    void drain() {
        while (next(0)) {
        }
    }

    // Reads messages until one satisfies `match` (true) or `ms` pass.
    bool waitFor(const std::function<bool(const QByteArray&)>& match, int ms,
                 std::vector<QByteArray>* seen = nullptr) {
        QDeadlineTimer until(ms);
        while (!until.hasExpired()) {
            if (auto m = next(static_cast<int>(until.remainingTime()))) {
                if (seen) {
                    seen->push_back(*m);
                }
                if (match(*m)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    std::optional<QByteArray> next(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, std::max(ms, 0)) <= 0) {
            return std::nullopt;
        }
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0) {
            return std::nullopt;
        }
        return QByteArray(buf, n);
    }

    QByteArray address_;
    int fd_ = -1;
    bool ok_ = false;
};

}  // namespace mgtest
