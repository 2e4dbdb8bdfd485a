#pragma once
// A plain HTTP client on POSIX sockets, run on its own thread while the
// test's thread keeps the server's event loop going.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <chrono>
#include <future>

struct RawResponse {
    int status = 0;  // 0: no answer, or the connection was closed without one
    QByteArray head;
    QByteArray body;
    bool closed = false;  // the server closed the connection

    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
                return line.mid(colon + 1).trimmed();
            }
        }
        return {};
    }
};

// Sends `request` as it is and reads one response (by its Content-Length,
// or until the server closes, or `untilText` has arrived `untilCount` times,
// or the time is up).
inline RawResponse rawExchange(quint16 port, const QByteArray& request, int timeoutMs = 10000,
                               const QByteArray& untilText = {}, int untilCount = 1) {
    RawResponse r;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return r;
    }
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n =
            ::send(fd, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;  // the server may refuse early; read what it said
        }
        sent += n;
    }
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    qint64 wanted = -1;
    while (clock.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            r.closed = true;
            break;
        }
        data.append(buf, n);
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0 && wanted < 0) {
            r.head = data.left(end);
            const QByteArray length = r.header("content-length");
            wanted = length.isEmpty() ? -2 : end + 4 + length.toLongLong();
        }
        if (wanted >= 0 && data.size() >= wanted) {
            break;
        }
        if (!untilText.isEmpty() && end >= 0 && data.mid(end + 4).count(untilText) >= untilCount) {
            break;
        }
    }
    ::close(fd);
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end >= 0) {
        r.head = data.left(end);
        r.body = data.mid(end + 4);
        const QList<QByteArray> first = r.head.split(' ');
        r.status = first.size() > 1 ? first[1].toInt() : 0;
    }
    return r;
}

// Runs `work` on another thread and the event loop here until it is done.
template <typename T>
T whileServing(std::function<T()> work, int timeoutMs = 30000) {
    std::future<T> f = std::async(std::launch::async, std::move(work));
    QElapsedTimer clock;
    clock.start();
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           clock.elapsed() < timeoutMs + 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return f.get();
}

inline QByteArray getRequest(const QByteArray& target, const QByteArray& extraHeaders = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

inline QByteArray postRequest(const QByteArray& target, const QByteArray& body,
                              const QByteArray& extraHeaders = {}) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" +
           body;
}

// One connection kept open across steps: for idle, half-sent and pipelined
// requests. Closed when it goes.
class RawConnection {
public:
    explicit RawConnection(quint16 port, int receiveBuffer = 0)
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }

    bool send(const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n =
                ::send(fd_, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += n;
        }
        return true;
    }

    // Reads until `wanted` bytes have come in all, the server closes, or the
    // time is up; everything read so far.
    QByteArray read(int timeoutMs, qsizetype wanted = -1) {
        QElapsedTimer clock;
        clock.start();
        while (!closed_ && (wanted < 0 || received_.size() < wanted) &&
               clock.elapsed() < timeoutMs) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            received_.append(buf, n);
        }
        return received_;
    }

    // Whether the server has closed the connection (read within `timeoutMs`).
    bool closedWithin(int timeoutMs) {
        read(timeoutMs);
        return closed_;
    }

    QByteArray received() const { return received_; }

private:
    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    QByteArray received_;
};

// Splits bytes read from one connection into its responses (each by its
// Content-Length; the last may be cut short).
inline QList<RawResponse> splitResponses(QByteArray data) {
    QList<RawResponse> out;
    for (qsizetype end; (end = data.indexOf("\r\n\r\n")) >= 0;) {
        RawResponse r;
        r.head = data.left(end);
        const QList<QByteArray> first = r.head.split(' ');
        r.status = first.size() > 1 ? first[1].toInt() : 0;
        const QByteArray length = r.header("content-length");
        const qsizetype n = length.isEmpty() ? data.size() - end - 4 : length.toLongLong();
        r.body = data.mid(end + 4, n);
        data.remove(0, end + 4 + r.body.size());
        out << r;
    }
    return out;
}
