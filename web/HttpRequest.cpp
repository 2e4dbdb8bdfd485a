/*
 * An incremental HTTP/1.x request parser fed from a growing input buffer. parse() looks for the
 * end of the head, resuming where the previous call stopped, then parses the request line and the
 * header lines and takes the body length from Content-Length. Once the whole body has arrived, it
 * copies the body out and removes the head and body from the buffer, leaving any following bytes
 * for the next call. A failure records a status (400, 411, 413 or 505) in error_ for the caller to
 * answer with. HttpRequest holds the result, and its header lookup joins repeated fields with ",
 * ".
 */
#include "web/HttpRequest.h"

#include <algorithm>
#include <utility>

namespace web {
namespace {

bool isTokenChar(char c) {
    // The - 1 keeps the terminating NUL out of the search, so a zero byte is never taken as a
    // token character.
    static constexpr char kOthers[] = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::find(kOthers, kOthers + sizeof kOthers - 1, c) != kOthers + sizeof kOthers - 1;
}

bool isToken(const QByteArray& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

bool isDigits(const QByteArray& s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tabs and bytes from 0x80 may stand in a value; other control bytes never.
bool isFieldValue(const QByteArray& s) {
    return std::none_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // DEL is refused along with the other control bytes.
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

HttpRequest::Method methodOf(const QByteArray& name) {
    static const std::pair<const char*, HttpRequest::Method> kMethods[] = {
        {"GET", HttpRequest::Method::Get},       {"HEAD", HttpRequest::Method::Head},
        {"POST", HttpRequest::Method::Post},     {"PUT", HttpRequest::Method::Put},
        {"DELETE", HttpRequest::Method::Delete}, {"OPTIONS", HttpRequest::Method::Options},
        {"PATCH", HttpRequest::Method::Patch},   {"CONNECT", HttpRequest::Method::Connect},
        {"TRACE", HttpRequest::Method::Trace}};
    for (const auto& [text, method] : kMethods) {
        if (name == text) {
            return method;
        }
    }
    // An unknown method still parses; its text is kept in methodName_.
    return HttpRequest::Method::Unknown;
}

// Where the head ends (just past its blank line), searched from `from`; -1
// while it has not arrived. Lines may end in LF alone.
qsizetype headEnd(const QByteArray& in, qsizetype from) {
    // For "GET / HTTP/1.1\r\n\r\n", the first LF is at 15, followed by CR at 16 and LF at 17, so
    // the head ends at 18.
    for (qsizetype i = in.indexOf('\n', from); i >= 0; i = in.indexOf('\n', i + 1)) {
        if (i + 1 < in.size() && in[i + 1] == '\n') {
            return i + 2;
        }
        if (i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
            return i + 3;
        }
    }
    return -1;
}

}  // namespace

QByteArray HttpRequest::value(const QByteArray& name) const {
    QByteArray out;
    for (const auto& [key, text] : headers_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            out += (out.isEmpty() ? QByteArray() : QByteArray(", ")) + text;
        }
    }
    return out;
}

bool HttpRequest::keepAlive() const {
    bool close = false;
    bool keep = false;
    for (const QByteArray& option : value("connection").split(',')) {
        const QByteArray o = option.trimmed().toLower();
        close = close || o == "close";
        keep = keep || o == "keep-alive";
    }
    // HTTP/1.1 stays open by default, HTTP/1.0 only with an explicit keep-alive, and "close"
    // overrides both.
    return !close && (minorVersion_ >= 1 || keep);
}

HttpRequestParser::Result HttpRequestParser::parse(QByteArray& in, const QHostAddress& remote) {
    if (headEnd_ < 0) {
        const Result head = readHead(in);
        if (head != Result::Complete) {
            return head;
        }
    }
    // headEnd_ stays set across calls, so a later call that brings more body bytes skips the head
    // and only checks the length again.
    if (in.size() < headEnd_ + bodyLength_) {
        return Result::Incomplete;
    }
    request_.body_ = in.mid(headEnd_, bodyLength_);
    request_.remote_ = remote;
    in.remove(0, headEnd_ + bodyLength_);
    // Clearing this state makes the next call start a new request, including the skipping of
    // leading line ends.
    scanned_ = 0;
    headEnd_ = -1;
    bodyLength_ = 0;
    return Result::Complete;
}

HttpRequestParser::Result HttpRequestParser::readHead(QByteArray& in) {
    if (scanned_ == 0) {
        // Line ends left after an earlier request are skipped.
        qsizetype skip = 0;
        while (skip < in.size() && (in[skip] == '\r' || in[skip] == '\n')) {
            ++skip;
        }
        in.remove(0, skip);
    }
    // Starting two bytes before the previous end still finds a blank line split across reads, for
    // example "\r\n" followed by "\r\n".
    const qsizetype end = headEnd(in, std::max<qsizetype>(0, scanned_ - 2));
    if (end < 0) {
        scanned_ = in.size();
        // A head that is still unfinished but already longer than maxBytes_ fails at once, so the
        // buffer cannot grow without bound.
        return in.size() > maxBytes_ ? fail(413) : Result::Incomplete;
    }
    if (end > maxBytes_) {
        return fail(413);
    }
    if (!parseHead(in.left(end))) {
        return fail(error_);
    }
    // The body counts toward the same limit as the head.
    if (end + bodyLength_ > maxBytes_) {
        return fail(413);
    }
    headEnd_ = end;
    return Result::Complete;
}

HttpRequestParser::Result HttpRequestParser::fail(int status) {
    error_ = status;
    return Result::Failed;
}

bool HttpRequestParser::parseHead(const QByteArray& head) {
    request_ = HttpRequest();
    // The default failure is 400; parseRequestLine may change it to 505 and bodyLength to 411.
    error_ = 400;
    QList<QByteArray> lines = head.split('\n');
    // Drops the empty lines left by the blank line that ends the head.
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == "\r")) {
        lines.removeLast();
    }
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A bare CR inside a line is refused.
        if (line.contains('\r')) {
            return false;
        }
    }
    if (lines.isEmpty() || !parseRequestLine(lines.first())) {
        request_ = HttpRequest();
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!parseHeaderLine(lines[i])) {
            request_ = HttpRequest();
            return false;
        }
    }
    if (!bodyLength()) {
        request_ = HttpRequest();
        return false;
    }
    return true;
}

bool HttpRequestParser::parseRequestLine(const QByteArray& line) {
    const QList<QByteArray> parts = line.split(' ');
    // Exactly three parts separated by single spaces: any extra space produces an empty or a
    // fourth part.
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty()) {
        return false;
    }
    const QByteArray& target = parts[1];
    if (std::any_of(target.begin(), target.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u >= 0x7f;
        })) {
        return false;
    }
    const QByteArray& version = parts[2];
    // The version must have the exact form "HTTP/d.d".
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' ||
        !isDigits(version.mid(5, 1)) || !isDigits(version.mid(7, 1))) {
        return false;
    }
    // A well-formed version with a major number other than 1 gets 505 instead of 400.
    if (version[5] != '1') {
        error_ = 505;
        return false;
    }
    request_.url_ = QUrl::fromEncoded(target);
    if (!request_.url_.isValid()) {
        return false;
    }
    request_.methodName_ = parts[0];
    request_.method_ = methodOf(parts[0]);
    request_.minorVersion_ = version[7] - '0';
    return true;
}

bool HttpRequestParser::parseHeaderLine(const QByteArray& line) {
    // A line that begins with a space would continue the one before (an
    // old folding that proxies read differently): refused.
    const qsizetype colon = line.indexOf(':');
    // A colon at position 0 means an empty name, and a line starting with a space fails because a
    // space is not a token character.
    if (colon <= 0 || !isToken(line.left(colon))) {
        return false;
    }
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (!isFieldValue(value)) {
        return false;
    }
    request_.headers_.append({line.left(colon), value});
    return true;
}

bool HttpRequestParser::bodyLength() {
    bodyLength_ = 0;
    // Any Transfer-Encoding is refused: 411 when there is no length, otherwise 400 because both
    // headers are present.
    const bool chunked = !request_.value("transfer-encoding").isEmpty();
    const QByteArray lengths = request_.value("content-length");
    if (chunked) {
        error_ = lengths.isEmpty() ? 411 : 400;
        return false;
    }
    if (lengths.isEmpty()) {
        return true;
    }
    // Repeated lengths must agree, or two readers could split the stream
    // differently.
    QByteArray agreed;
    // Repeated Content-Length lines arrive joined by value() with ", ", so "5, 5" gives 5 while
    // "5, 6" fails.
    for (const QByteArray& part : lengths.split(',')) {
        const QByteArray n = part.trimmed();
        if (!isDigits(n) || n.size() > 15 || (!agreed.isEmpty() && n != agreed)) {
            return false;
        }
        agreed = n;
    }
    bodyLength_ = agreed.toLongLong();
    return true;
}

}  // namespace web
