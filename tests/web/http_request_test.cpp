// Reading requests from a connection's bytes: what is read, what is refused
// and with which status, and what stays for the next request.
#include <gtest/gtest.h>

#include "web/HttpRequest.h"

namespace {

using web::HttpRequest;
using web::HttpRequestParser;

// Each case is one request, possibly followed by more bytes. The parser must take exactly one and
// leave the rest in the buffer.
TEST(HttpRequestParser, ReadsOneRequestAndLeavesWhatFollows) {
    struct Case {
        const char* name;
        QByteArray bytes;
        HttpRequest::Method method;
        QString path;
        QByteArray body;
        QByteArray left;
    };
    const Case cases[] = {
        {"plain GET", "GET /api/library?x=1 HTTP/1.1\r\nHost: a\r\n\r\n", HttpRequest::Method::Get,
         "/api/library", "", ""},
        {"line ends without CR", "GET / HTTP/1.1\nHost: a\n\n", HttpRequest::Method::Get, "/", "",
         ""},
        {"blank lines before it", "\r\n\r\nHEAD /a HTTP/1.0\r\n\r\n", HttpRequest::Method::Head,
         "/a", "", ""},
        {"body by length, next request after it",
         "POST /api/comment HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET / HTTP/1.1\r\n\r\n",
         HttpRequest::Method::Post, "/api/comment", "hello", "GET / HTTP/1.1\r\n\r\n"},
        {"repeated equal lengths",
         "POST /p HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok",
         HttpRequest::Method::Post, "/p", "ok", ""},
        {"unknown method", "BREW /pot HTTP/1.1\r\n\r\n", HttpRequest::Method::Unknown, "/pot", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 64 KiB limit, far above any case here.
        HttpRequestParser parser(64 * 1024);
        QByteArray in = c.bytes;
        // parse removes the bytes it used from in, so in then holds only what follows.
        ASSERT_EQ(parser.parse(in, QHostAddress::LocalHost), HttpRequestParser::Result::Complete);
        const HttpRequest r = parser.take();
        EXPECT_EQ(r.method(), c.method);
        EXPECT_EQ(r.url().path(), c.path);
        EXPECT_EQ(r.body(), c.body);
        // For example, the POST case leaves the GET that follows its five-byte body.
        EXPECT_EQ(in, c.left);
        // The request reports the address that was passed to parse.
        EXPECT_EQ(r.remoteAddress(), QHostAddress(QHostAddress::LocalHost));
    }
}

TEST(HttpRequestParser, HeadersAndQueryAsTheRoutesReadThem) {
    HttpRequestParser parser(64 * 1024);
    QByteArray in =
        "GET /api/audio/0/a.wav?download=1&token=abc HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
        "Range:   bytes=0-9  \r\nCookie: a=1\r\ncookie: mg_session=xyz\r\n\r\n";
    ASSERT_EQ(parser.parse(in, QHostAddress::LocalHost), HttpRequestParser::Result::Complete);
    const HttpRequest r = parser.take();
    // Lookup ignores case, and the value "  bytes=0-9  " is trimmed to bytes=0-9.
    EXPECT_EQ(r.value("range"), "bytes=0-9");
    EXPECT_EQ(r.value("RANGE"), "bytes=0-9");
    // Repeated headers are joined with a comma and a space, in the order they arrived.
    EXPECT_EQ(r.value("cookie"), "a=1, mg_session=xyz");
    EXPECT_TRUE(r.value("x-absent").isEmpty());
    EXPECT_EQ(r.query().queryItemValue("token"), "abc");
    EXPECT_TRUE(r.query().hasQueryItem("download"));
    // headers() keeps each of the four lines, with the two cookie lines kept separately.
    EXPECT_EQ(r.headers().size(), 4);
}

TEST(HttpRequestParser, ArrivingByteByByteGivesTheSameRequest) {
    // Content-Length 11 covers {"row":0} (9 bytes) plus its CRLF, so that CRLF is body, not a line
    // end.
    const QByteArray whole =
        "POST /api/listened HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\n{\"row\":0}\r\n";
    HttpRequestParser parser(64 * 1024);
    QByteArray in;
    // Every prefix short of the last byte must be Incomplete, wherever it cuts the head or the
    // body.
    for (qsizetype i = 0; i < whole.size() - 1; ++i) {
        in += whole[i];
        ASSERT_EQ(parser.parse(in, QHostAddress::LocalHost), HttpRequestParser::Result::Incomplete)
            << i;
    }
    in += whole.back();
    ASSERT_EQ(parser.parse(in, QHostAddress::LocalHost), HttpRequestParser::Result::Complete);
    const HttpRequest r = parser.take();
    EXPECT_EQ(r.body(), "{\"row\":0}\r\n");
    EXPECT_EQ(r.value("host"), "a");
    // Nothing is left in the buffer once the body is taken.
    EXPECT_TRUE(in.isEmpty());
}

TEST(HttpRequestParser, RefusesWhatTwoReadersCouldReadDifferently) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int status;
    };
    // Each case is ambiguous or over a limit. Malformed input gets 400, an unsupported version
    // 505, chunks without a length 411, and a head or body over the limit 413.
    const Case cases[] = {
        {"no version", "GET /\r\n\r\n", 400},
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n", 400},
        {"version of another protocol", "GET / HTTPS/1.1\r\n\r\n", 400},
        {"HTTP/2 in text", "GET / HTTP/2.0\r\n\r\n", 505},
        {"space in the target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"folded header", "GET / HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", 400},
        {"space before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
        {"line without colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", 400},
        {"control byte in a value",
         "GET / HTTP/1.1\r\nX-A: a\x01"
         "b\r\n\r\n",
         400},
        {"bare CR in a line", "GET / HTTP/1.1\r\nX-A: a\rb\r\n\r\n", 400},
        {"lengths that differ",
         "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"length list that differs", "POST / HTTP/1.1\r\nContent-Length: 1, 2\r\n\r\nab", 400},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\na", 400},
        {"length and chunks",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         400},
        {"chunks", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411},
        {"length over the limit", "POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n", 413},
        {"head over the limit", "GET /" + QByteArray(2000, 'a') + " HTTP/1.1\r\n\r\n", 413},
        {"endless line", "GET /" + QByteArray(2000, 'a'), 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 1024-byte limit makes the 5000-byte length and the 2000-byte target too large. A
        // line that never ends fails once it passes the limit instead of waiting for more bytes.
        HttpRequestParser parser(1024);
        QByteArray in = c.bytes;
        ASSERT_EQ(parser.parse(in, QHostAddress::LocalHost), HttpRequestParser::Result::Failed);
        EXPECT_EQ(parser.errorStatus(), c.status);
    }
}

TEST(HttpRequestParser, KeepAliveFollowsVersionAndConnectionHeader) {
    struct Case {
        QByteArray version;
        QByteArray connection;
        bool keep;
    };
    // HTTP/1.1 keeps the connection unless close is listed, in any case and among other tokens.
    // HTTP/1.0 closes it unless keep-alive is asked for.
    const Case cases[] = {
        {"HTTP/1.1", "", true},
        {"HTTP/1.1", "close", false},
        {"HTTP/1.1", "Keep-Alive, Close", false},
        {"HTTP/1.0", "", false},
        {"HTTP/1.0", "keep-alive", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.version + " " + c.connection).toStdString());
        HttpRequestParser parser(1024);
        // Leaves out the Connection line entirely when the case has none.
        QByteArray in =
            "GET / " + c.version + "\r\n" +
            (c.connection.isEmpty() ? QByteArray() : "Connection: " + c.connection + "\r\n") +
            "\r\n";
        ASSERT_EQ(parser.parse(in, QHostAddress::LocalHost), HttpRequestParser::Result::Complete);
        EXPECT_EQ(parser.take().keepAlive(), c.keep);
    }
}

}  // namespace
