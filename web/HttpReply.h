#pragma once
// One answer of the web server: status, content type, body and extra
// headers, and the status line with the headers every answer carries.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace web {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// "OK", "Not Found", ... ("Error" for a status the server never sends).
const char* reasonPhrase(int status);

// The status line and the headers, each ended by CRLF; the blank line that
// ends the head is the caller's.
QByteArray statusAndHeaders(int status, const Headers& headers);

QByteArray jsonBytes(const QJsonObject& o);

struct Reply {
    int status = 200;
    QByteArray type = "text/plain; charset=utf-8";
    QByteArray body;
    Headers headers;

    // "404 Not Found\n" as plain text.
    static Reply text(int status);
    static Reply json(const QJsonObject& o);
};

}  // namespace web
