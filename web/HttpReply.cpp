/*
 * Builds the pieces of an HTTP response: the status line with its reason phrase, a fixed set of
 * protective headers placed before the caller's own headers, compact JSON bodies, and two Reply
 * shortcuts. Reply::text reuses the reason phrase table, so the status line and the body of a
 * plain-text answer always agree.
 */
#include "web/HttpReply.h"

#include <QJsonDocument>

namespace web {

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

QByteArray statusAndHeaders(int status, const Headers& headers) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    // Nothing of the page may be framed, sniffed or cached, nor leak its address.
    out +=
        "X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
        "Referrer-Policy: no-referrer\r\nCache-Control: no-store\r\n";
    // Caller headers follow the fixed ones, so a caller's Cache-Control adds a second line and
    // does not replace the first.
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    return out;
}

QByteArray jsonBytes(const QJsonObject& o) {
    // Compact JSON contains no newlines, which the event stream depends on: each event's JSON must
    // stay on a single "data:" line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Reply Reply::text(int status) {
    Reply r;
    r.status = status;
    // For example, text(404) gives "404 Not Found\n" with the default plain-text type.
    r.body = QByteArray::number(status) + ' ' + reasonPhrase(status) + '\n';
    return r;
}

Reply Reply::json(const QJsonObject& o) {
    Reply r;
    // The status stays at the default 200.
    r.type = "application/json";
    r.body = jsonBytes(o);
    return r;
}

}  // namespace web
