#pragma once
// One HTTP/1.x request and the parser that reads it from a connection's
// bytes. The parser is strict where a lenient one could be fooled into
// reading two requests differently from a proxy in front of it: one
// Content-Length, no folded or nameless header lines, and no chunked bodies
// (the page never sends one; 411 asks for a length instead).
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>
#include <utility>

namespace web {

class HttpRequest {
public:
    enum class Method { Unknown, Get, Head, Post, Put, Delete, Options, Patch, Connect, Trace };

    Method method() const { return method_; }
    QByteArray methodName() const { return methodName_; }
    QUrl url() const { return url_; }
    QUrlQuery query() const { return QUrlQuery(url_); }
    // The header's value (names compare without case; repeated ones joined
    // by ", "), empty when absent.
    QByteArray value(const QByteArray& name) const;
    QList<QPair<QByteArray, QByteArray>> headers() const { return headers_; }
    QByteArray body() const { return body_; }
    QHostAddress remoteAddress() const { return remote_; }
    // HTTP/1.1 keeps the connection unless told to close; 1.0 only when asked.
    bool keepAlive() const;

private:
    friend class HttpRequestParser;

    Method method_ = Method::Unknown;
    QByteArray methodName_;
    QUrl url_;
    int minorVersion_ = 1;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    QHostAddress remote_;
};

class HttpRequestParser {
public:
    enum class Result { Incomplete, Complete, Failed };

    explicit HttpRequestParser(qint64 maxRequestBytes) : maxBytes_(maxRequestBytes) {}

    // Reads one request from the front of `in` and removes its bytes; what
    // follows it (a pipelined request) stays in `in`.
    Result parse(QByteArray& in, const QHostAddress& remote);
    HttpRequest take() { return std::exchange(request_, HttpRequest()); }
    // The status that answers a failed request (400, 411, 413, 501, 505).
    int errorStatus() const { return error_; }

private:
    Result fail(int status);
    Result readHead(QByteArray& in);
    bool parseHead(const QByteArray& head);
    bool parseRequestLine(const QByteArray& line);
    bool parseHeaderLine(const QByteArray& line);
    bool bodyLength();

    qint64 maxBytes_;
    qsizetype scanned_ = 0;   // where the search for the head's end goes on
    qsizetype headEnd_ = -1;  // past the head's blank line, once read
    HttpRequest request_;
    qint64 bodyLength_ = 0;
    int error_ = 0;
};

}  // namespace web
