#include "web/HttpSocket.h"

#include <QFile>
#include <QTcpSocket>

#include "base/SafeWrite.h"

namespace web {
namespace {

constexpr qint64 kPiece = 64 * 1024;
// The socket is given more of a reply only while it holds less than this.
constexpr qint64 kHighWater = 128 * 1024;

}  // namespace

// Where the rest of a reply's body comes from: bytes kept once (shared with
// whoever built them), a range of a file, or pushes without end.
struct HttpSocket::Body {
    QByteArray bytes;
    qsizetype offset = 0;
    QFile file;
    qint64 fileLeft = 0;
    bool stream = false;

    bool done() const { return !stream && offset >= bytes.size() && fileLeft == 0; }

    // The next piece; empty when nothing is due now; false when the file
    // ended early (the length sent is wrong).
    bool next(QByteArray* piece) {
        if (offset < bytes.size()) {
            *piece = bytes.mid(offset, kPiece);
            offset += piece->size();
            return true;
        }
        if (fileLeft > 0) {
            *piece = file.read(std::min(fileLeft, kPiece));
            fileLeft -= piece->size();
            return !piece->isEmpty();
        }
        piece->clear();
        return true;
    }
};

HttpSocket::HttpSocket(QTcpSocket* socket, const Limits& limits, RequestHandler onRequest,
                       ErrorHandler onError, QObject* parent)
    : QObject(parent),
      socket_(socket),
      limits_(limits),
      onRequest_(std::move(onRequest)),
      onError_(std::move(onError)),
      parser_(limits.maxRequestBytes) {
    socket_->setParent(this);
    // What waits behind the request being answered stays in the kernel.
    socket_->setReadBufferSize(limits_.maxRequestBytes);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HttpSocket::expire);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpSocket::readRequests);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (state_ == State::Answering) {
            timer_.start(limits_.idleTimeoutMs);  // progress: the client reads
            pump();
        }
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (state_ != State::Closed) {
            state_ = State::Closed;
            timer_.stop();
            emit closed();
        }
        deleteLater();
    });
    waitForRequest(limits_.requestTimeoutMs);
    if (socket_->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &HttpSocket::readRequests, Qt::QueuedConnection);
    }
}

HttpSocket::~HttpSocket() = default;

QHostAddress HttpSocket::peerAddress() const {
    return socket_->peerAddress();
}

qint64 HttpSocket::pendingBytes() const {
    return socket_->bytesToWrite();
}

void HttpSocket::abort() {
    if (state_ == State::Closed) {
        return;
    }
    socket_->abort();
    if (state_ != State::Closed) {  // abort() on a socket not connected says nothing
        state_ = State::Closed;
        timer_.stop();
        emit closed();
        deleteLater();
    }
}

// ---- requests ------------------------------------------------------------------

void HttpSocket::waitForRequest(int timeoutMs) {
    state_ = State::Waiting;
    since_.start();
    timer_.start(timeoutMs);
}

// Reads one request and hands it on; the next waits until its reply is out.
void HttpSocket::readRequests() {
    if (state_ != State::Waiting && state_ != State::Reading) {
        return;
    }
    const qint64 room = limits_.maxRequestBytes + 1 - in_.size();
    if (room > 0 && socket_->bytesAvailable() > 0) {
        in_ += socket_->read(room);
    }
    if (in_.isEmpty()) {
        return;
    }
    if (state_ == State::Waiting) {
        state_ = State::Reading;
        if (servedOne_) {
            timer_.start(limits_.requestTimeoutMs);  // the first has had its time since connecting
        }
    }
    const HttpRequestParser::Result result = parser_.parse(in_, socket_->peerAddress());
    if (result == HttpRequestParser::Result::Incomplete) {
        return;
    }
    if (result == HttpRequestParser::Result::Failed) {
        in_.clear();
        startAnswer(false, false);
        onError_(this, parser_.errorStatus());
    } else {
        const HttpRequest request = parser_.take();
        startAnswer(request.keepAlive(), request.method() == HttpRequest::Method::Head);
        onRequest_(this, request);
    }
    if (state_ == State::Answering && !replied_ && !deferred_) {
        qWarning("web: a request was left without a reply");
        abort();
    }
}

void HttpSocket::startAnswer(bool keepAlive, bool headOnly) {
    state_ = State::Answering;
    closeAfter_ = !keepAlive;
    headOnly_ = headOnly;
    replied_ = false;
    deferred_ = false;
    body_ = std::make_unique<Body>();
    timer_.start(limits_.idleTimeoutMs);
}

// ---- replies -------------------------------------------------------------------

void HttpSocket::writeHead(const QByteArray& head) {
    replied_ = true;
    socket_->write(head + (closeAfter_ ? "Connection: close\r\n\r\n" : "\r\n"));
}

void HttpSocket::reply(const QByteArray& head, const QByteArray& body) {
    if (state_ != State::Answering || replied_) {
        return;
    }
    writeHead(head);
    if (!headOnly_) {
        body_->bytes = body;
    }
    pump();
}

void HttpSocket::replyFile(const QByteArray& head, const QString& path, qint64 first,
                           qint64 length) {
    if (state_ != State::Answering || replied_) {
        return;
    }
    writeHead(head);
    if (!headOnly_ && length > 0) {
        // The folder's own file only, opened without following a link.
        qint64 size = 0;
        QString problem;
        if (safewrite::openRegularFile(path, body_->file, &size, &problem,
                                       safewrite::Links::Refuse) != safewrite::Opened::Yes ||
            !body_->file.seek(first)) {
            abort();
            return;
        }
        body_->fileLeft = length;
    }
    pump();
}

bool HttpSocket::replyStream(const QByteArray& head) {
    if (state_ != State::Answering || replied_) {
        return false;
    }
    closeAfter_ = true;  // nothing can follow an endless body
    writeHead(head);
    body_->stream = !headOnly_;
    pump();
    return body_ && body_->stream;
}

void HttpSocket::push(const QByteArray& bytes) {
    if (state_ == State::Answering && body_ && body_->stream) {
        socket_->write(bytes);
    }
}

void HttpSocket::pump() {
    if (state_ != State::Answering || !replied_) {
        return;
    }
    QByteArray piece;
    while (socket_->bytesToWrite() < kHighWater) {
        if (!body_->next(&piece)) {
            abort();
            return;
        }
        if (piece.isEmpty()) {
            break;
        }
        socket_->write(piece);
    }
    if (body_->done()) {
        finishAnswer();
    }
}

void HttpSocket::finishAnswer() {
    body_.reset();
    if (closeAfter_) {
        state_ = State::Closing;
        timer_.start(limits_.idleTimeoutMs);
        socket_->disconnectFromHost();
        return;
    }
    servedOne_ = true;
    waitForRequest(limits_.idleTimeoutMs);
    if (!in_.isEmpty() || socket_->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &HttpSocket::readRequests, Qt::QueuedConnection);
    }
}

void HttpSocket::expire() {
    switch (state_) {
        case State::Waiting:  // idle, or never sent anything
            state_ = State::Closing;
            timer_.start(limits_.idleTimeoutMs);
            socket_->disconnectFromHost();
            break;
        case State::Reading:  // a request begun and not finished in time
            in_.clear();
            startAnswer(false, false);
            onError_(this, 408);
            break;
        case State::Answering:
            if (pendingBytes() > 0) {
                abort();  // the client stopped reading
            } else {
                timer_.start(limits_.idleTimeoutMs);  // a quiet stream
            }
            break;
        case State::Closing:
            abort();
            break;
        case State::Closed:
            break;
    }
}

}  // namespace web
