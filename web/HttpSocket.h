#pragma once
// One client's connection. Requests are read one at a time and answered
// strictly in order: the next is not read before the reply to the one
// before has been handed to the socket, so pipelined replies never mix.
// A reply's body goes out piece by piece as the socket drains, so neither a
// long recording nor a large list sits whole in the socket's buffer, and a
// client that does not read cannot make it grow. The connection closes when
// a request takes too long to arrive, when it stays idle too long between
// requests, and when the client stops reading a reply.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "web/HttpRequest.h"

class QTcpSocket;

namespace web {

class HttpSocket : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxRequestBytes = 64 * 1024;  // request line, headers and body
        int requestTimeoutMs = 10000;  // from the connection, or a request's first byte, to its end
        int idleTimeoutMs = 30000;     // between requests, and without progress while sending
    };
    // Answers a whole request with one of the reply calls below.
    using RequestHandler = std::function<void(HttpSocket*, const HttpRequest&)>;
    // Answers a request that could not be read (400, 408, 411, 413, 501,
    // 505); the connection closes after that reply.
    using ErrorHandler = std::function<void(HttpSocket*, int status)>;

    // Takes `socket` over (it becomes a child).
    HttpSocket(QTcpSocket* socket, const Limits& limits, RequestHandler onRequest,
               ErrorHandler onError, QObject* parent);
    ~HttpSocket() override;

    // One reply per request. `head` is the status line and the header lines,
    // each ending in CRLF, without the blank line after them. A HEAD
    // request gets the head alone.
    void reply(const QByteArray& head, const QByteArray& body);
    void replyFile(const QByteArray& head, const QString& path, qint64 first, qint64 length);
    // A body without end (an event stream): pieces follow by push() until
    // the connection closes. False when nothing more goes (HEAD).
    bool replyStream(const QByteArray& head);
    void push(const QByteArray& bytes);
    // The reply comes later (built elsewhere); until then the connection
    // reads nothing more.
    void replyLater() { deferred_ = true; }

    // The connection ends once the reply under way is out.
    void closeAfterReply() { closeAfter_ = true; }

    // Reply bytes handed to the socket but not yet sent.
    qint64 pendingBytes() const;
    // A reply is under way (not waiting for or reading a request).
    bool answering() const { return state_ == State::Answering; }
    bool open() const { return state_ != State::Closed; }
    // Waiting for a request, or reading one.
    bool waiting() const { return state_ == State::Waiting || state_ == State::Reading; }
    // How long it has waited for, or been reading, its current request.
    qint64 waitingMs() const { return since_.elapsed(); }
    QHostAddress peerAddress() const;
    // Ends the connection at once.
    void abort();

signals:
    void closed();

private:
    enum class State { Waiting, Reading, Answering, Closing, Closed };
    struct Body;

    void readRequests();
    void startAnswer(bool keepAlive, bool headOnly);
    void writeHead(const QByteArray& head);
    void pump();
    void finishAnswer();
    void expire();
    void waitForRequest(int timeoutMs);

    QTcpSocket* socket_;
    Limits limits_;
    RequestHandler onRequest_;
    ErrorHandler onError_;
    HttpRequestParser parser_;
    QByteArray in_;
    State state_ = State::Waiting;
    bool closeAfter_ = false;
    bool headOnly_ = false;
    bool replied_ = false;
    bool servedOne_ = false;
    bool deferred_ = false;
    std::unique_ptr<Body> body_;
    QTimer timer_;
    QElapsedTimer since_;
};

}  // namespace web
