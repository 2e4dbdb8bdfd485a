#include "web/WebServer.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <cstdio>

#include "web/ByteRange.h"

static void initWebPages() {
    Q_INIT_RESOURCE(web_pages);
}

namespace web {
namespace {

constexpr char kCookie[] = "mg_session";
constexpr char kCsrfHeader[] = "x-csrf-token";
constexpr char kInbound[] = "mgInbound";
constexpr qint64 kChunk = 64 * 1024;
constexpr int kHeartbeatTicks = 40;  // a comment line now and then keeps proxies from closing

const char* reason(int status) {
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
        case 413:
            return "Payload Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

QByteArray statusAndHeaders(int status, const QList<QPair<QByteArray, QByteArray>>& headers) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    // Nothing of the page may be framed, sniffed or cached, nor leak its address.
    out +=
        "X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
        "Referrer-Policy: no-referrer\r\nCache-Control: no-store\r\n";
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    return out;
}

// Opens its file and writes it to the socket piece by piece as the socket
// drains, so a long recording never sits in memory. Goes with the socket.
class FileSender : public QObject {
public:
    FileSender(QTcpSocket* socket, const QString& path, qint64 first, qint64 length)
        : QObject(socket), socket_(socket), file_(path), left_(length) {
        if (!file_.open(QIODevice::ReadOnly) || !file_.seek(first)) {
            socket_->abort();
            return;
        }
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { more(); });
        more();
    }

private:
    void more() {
        while (left_ > 0 && socket_->bytesToWrite() < kChunk) {
            const QByteArray piece = file_.read(std::min(left_, kChunk));
            if (piece.isEmpty()) {
                socket_->abort();  // the file shrank: the length sent is wrong
                return;
            }
            left_ -= piece.size();
            socket_->write(piece);
        }
        if (left_ == 0) {
            file_.close();
            deleteLater();
        }
    }

    QTcpSocket* socket_;
    QFile file_;
    qint64 left_;
};

// Hands each accepted socket to the server only after the size watch is on
// it, so that watch sees the bytes before the request parser does.
class WatchedTcpServer : public QTcpServer {
public:
    WatchedTcpServer(std::function<bool(QTcpSocket*)> watch, QObject* parent)
        : QTcpServer(parent), watch_(std::move(watch)) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (!watch_(socket)) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        addPendingConnection(socket);
    }

private:
    std::function<bool(QTcpSocket*)> watch_;
};

QString pathOf(const QHttpServerRequest& request) {
    return request.url().path(QUrl::FullyEncoded);
}

const char* methodName(QHttpServerRequest::Method m) {
    switch (m) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        default:
            return "OTHER";
    }
}

QByteArray jsonBytes(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The filter's criteria from the page's query; null when it sent none.
std::unique_ptr<FilterCriteria> criteriaFrom(const QUrlQuery& q) {
    if (!q.hasQueryItem(QStringLiteral("filter"))) {
        return nullptr;
    }
    auto value = [&q](const char* key) {
        return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    auto c = std::make_unique<FilterCriteria>();
    if (q.hasQueryItem(QStringLiteral("channel"))) {
        c->channel = true;
        c->channelLeft = value("channel") != QStringLiteral("right");
        c->channelRight = !c->channelLeft;
    }
    if (q.hasQueryItem(QStringLiteral("comment"))) {
        c->comment = true;
        c->commentPrefix = value("comment");
    }
    if (q.hasQueryItem(QStringLiteral("listened"))) {
        c->listen = true;
        const QStringList states = value("listened").split(u',');
        c->listenNo = states.contains(QStringLiteral("no"));
        c->listenPartly = states.contains(QStringLiteral("partly"));
        c->listenYes = states.contains(QStringLiteral("yes"));
    }
    if (q.hasQueryItem(QStringLiteral("dateFrom")) || q.hasQueryItem(QStringLiteral("dateTo"))) {
        // The page's date fields give yyyy-MM-dd; the filter reads the
        // library's own date texts.
        c->date = true;
        const DateTimeTexts texts = DateTimeTexts::system();
        auto bound = [&](const char* key) {
            const QDate d = QDate::fromString(value(key), Qt::ISODate);
            return d.isValid() ? texts.dateText(d) : QString();
        };
        c->dateFrom = bound("dateFrom");
        c->dateTo = bound("dateTo");
    }
    if (q.hasQueryItem(QStringLiteral("timeFrom")) || q.hasQueryItem(QStringLiteral("timeTo"))) {
        c->time = true;
        auto bound = [&](const char* key, QTime fallback) {
            QTime t = QTime::fromString(value(key), QStringLiteral("HH:mm:ss"));
            if (!t.isValid()) {
                t = QTime::fromString(value(key), QStringLiteral("HH:mm"));
            }
            return t.isValid() ? t : fallback;
        };
        c->timeFrom = bound("timeFrom", QTime(0, 0));
        c->timeTo = bound("timeTo", QTime(23, 59, 59, 999));
    }
    return c;
}

}  // namespace

struct WebServer::Reply {
    int status = 200;
    QByteArray type = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static Reply text(int status) {
        Reply r;
        r.status = status;
        r.body = QByteArray::number(status) + ' ' + reason(status) + '\n';
        return r;
    }
    static Reply json(const QJsonObject& o) {
        Reply r;
        r.type = "application/json";
        r.body = jsonBytes(o);
        return r;
    }
};

struct WebServer::Client {
    bool byToken = false;
    const Sessions::Session* session = nullptr;
    bool allowed() const { return byToken || session; }
};

WebServer::WebServer(WebLibrary& library, std::function<LiveStatus()> status, WebOptions options,
                     QObject* parent)
    : QAbstractHttpServer(parent),
      library_(library),
      status_(std::move(status)),
      options_(std::move(options)),
      sessions_(options_.token) {
    initWebPages();
    accessLog = [](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    ticker_.setInterval(options_.statusIntervalMs);
    connect(&ticker_, &QTimer::timeout, this, [this] { broadcast(); });
}

WebServer::~WebServer() = default;

bool WebServer::start(QString* error) {
    if (options_.token.size() < 32) {
        if (error) {
            *error = QStringLiteral("the web token is too short");
        }
        return false;
    }
    auto* server = new WatchedTcpServer([this](QTcpSocket* s) { return watchSocket(s); }, this);
    if (!server->listen(options_.address, options_.port)) {
        if (error) {
            *error = server->errorString();
        }
        delete server;
        return false;
    }
    port_ = server->serverPort();
    bind(server);
    lastRevision_ = library_.library().changeCount();
    ticker_.start();
    return true;
}

QString WebServer::url() const {
    QString host = options_.address.toString();
    if (options_.address.protocol() == QAbstractSocket::IPv6Protocol) {
        host = u'[' + host + u']';
    }
    return QStringLiteral("http://%1:%2/?token=%3")
        .arg(host)
        .arg(port_)
        .arg(QString::fromLatin1(options_.token));
}

// ---- connections and limits --------------------------------------------------

bool WebServer::watchSocket(QTcpSocket* socket) {
    const auto open = findChildren<QTcpSocket*>().size();
    if (open > options_.maxConnections) {
        return false;
    }
    socket->setProperty(kInbound, qint64(0));
    // Connected before the server's parser, so it sees each piece first.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        const qint64 total = socket->property(kInbound).toLongLong() + socket->bytesAvailable();
        socket->setProperty(kInbound, total);
        if (total > options_.maxRequestBytes) {
            refuseOversized(socket);
        }
    });
    return true;
}

void WebServer::refuseOversized(QTcpSocket* socket) {
    // The parser never sees more of this connection.
    socket->disconnect(SIGNAL(readyRead()), this, nullptr);
    socket->write(statusAndHeaders(413, {{"Content-Length", "0"}, {"Connection", "close"}}) +
                  "\r\n");
    accessLog(QStringLiteral("web %1 - (request over %2 bytes) 413 0")
                  .arg(socket->peerAddress().toString())
                  .arg(options_.maxRequestBytes));
    socket->disconnectFromHost();
}

// ---- requests ------------------------------------------------------------------

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    socket->setProperty(kInbound, qint64(0));
    logMethod_ = QString::fromLatin1(methodName(request.method()));
    logPath_ = pathOf(request);  // without the query, which may hold the token
    logPeer_ = request.remoteAddress().toString();

    Client client;
    const QUrlQuery query = request.query();
    if (query.hasQueryItem(QStringLiteral("token"))) {
        client.byToken = sessions_.tokenMatches(
            query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toLatin1());
    }
    client.session = sessions_.find(cookieValue(request.value("cookie"), kCookie));
    if (!client.allowed()) {
        Reply r = Reply::text(401);
        send(socket, r);
        return true;
    }
    route(request, socket, client);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& /*request*/, QTcpSocket* socket) {
    send(socket, Reply::text(404));
}

void WebServer::route(const QHttpServerRequest& request, QTcpSocket* socket, const Client& client) {
    const QString path = logPath_;
    const auto method = request.method();
    if (method == QHttpServerRequest::Method::Post) {
        if (!path.startsWith(QStringLiteral("/api/"))) {
            send(socket, Reply::text(404));
            return;
        }
        // Changes need the session's anti-forgery value, which only the
        // page itself can read.
        if (!client.session || !sameSecret(request.value(kCsrfHeader), client.session->csrf)) {
            send(socket, Reply::text(403));
            return;
        }
        serveChange(request, socket, path);
        return;
    }
    if (method != QHttpServerRequest::Method::Get) {
        Reply r = Reply::text(405);
        r.headers.emplaceBack("Allow", "GET, POST");
        send(socket, r);
        return;
    }
    if (path == QStringLiteral("/")) {
        if (client.byToken) {
            // The token leaves the address bar; the cookie stands for it.
            const Sessions::Session& s = sessions_.open();
            Reply r = Reply::text(303);
            r.headers.emplaceBack("Location", "/");
            r.headers.emplaceBack("Set-Cookie", QByteArray(kCookie) + '=' + s.id +
                                                    "; Path=/; HttpOnly; SameSite=Strict");
            send(socket, r);
            return;
        }
        serveResource(socket, QStringLiteral(":/web/index.html"), "text/html; charset=utf-8",
                      client);
    } else if (path == QStringLiteral("/app.js")) {
        serveResource(socket, QStringLiteral(":/web/app.js"), "text/javascript; charset=utf-8",
                      client);
    } else if (path == QStringLiteral("/style.css")) {
        serveResource(socket, QStringLiteral(":/web/style.css"), "text/css; charset=utf-8", client);
    } else if (path == QStringLiteral("/api/session")) {
        send(socket,
             Reply::json(
                 {{"csrf", client.session ? QString::fromLatin1(client.session->csrf) : QString()},
                  {"language", options_.language}}));
    } else if (path == QStringLiteral("/api/library")) {
        const std::unique_ptr<FilterCriteria> criteria = criteriaFrom(request.query());
        send(socket, Reply::json(library_.list(criteria.get())));
    } else if (path == QStringLiteral("/api/events")) {
        openEventStream(socket);
    } else if (path.startsWith(QStringLiteral("/api/audio/"))) {
        serveAudio(request, socket, path);
    } else {
        send(socket, Reply::text(404));
    }
}

void WebServer::serveResource(QTcpSocket* socket, const QString& path, const QByteArray& type,
                              const Client& /*client*/) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        send(socket, Reply::text(404));
        return;
    }
    Reply r;
    r.type = type;
    r.body = file.readAll();
    r.headers.emplaceBack("Content-Security-Policy",
                          "default-src 'self'; img-src 'self' data:; media-src 'self'; "
                          "frame-ancestors 'none'; form-action 'none'");
    send(socket, r);
}

namespace {

// A recording's media type by its name's suffix.
QByteArray audioType(const QString& name) {
    if (name.endsWith(QStringLiteral(".flac"), Qt::CaseInsensitive)) {
        return "audio/flac";
    }
    if (name.endsWith(QStringLiteral(".opus"), Qt::CaseInsensitive)) {
        return "audio/ogg; codecs=opus";
    }
    return "audio/wav";
}

}  // namespace

void WebServer::serveAudio(const QHttpServerRequest& request, QTcpSocket* socket,
                           const QString& path) {
    // /api/audio/<row>/<name>: the row and the plain name must both match an
    // entry of the library before any file is touched.
    const QStringList parts = path.split(u'/');
    bool rowOk = false;
    const int row = parts.size() == 5 ? parts[3].toInt(&rowOk) : -1;
    const QString name =
        parts.size() == 5 ? QUrl::fromPercentEncoding(parts[4].toUtf8()) : QString();
    const QString file = rowOk ? library_.recordingPath(row, name) : QString();
    if (file.isEmpty()) {
        send(socket, Reply::text(404));
        return;
    }
    const qint64 size = QFileInfo(file).size();
    const ByteRange range = parseRange(request.value("range"), size);
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", audioType(name)},
                                                 {"Accept-Ranges", "bytes"}};
    if (request.query().hasQueryItem(QStringLiteral("download"))) {
        headers.emplaceBack("Content-Disposition",
                            "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(name));
    }
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        Reply r = Reply::text(416);
        r.headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(size));
        send(socket, r);
        return;
    }
    const bool partial = range.kind == ByteRange::Kind::Partial;
    const qint64 length = std::max<qint64>(range.length(), 0);
    if (partial) {
        headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(range.first) + '-' +
                                                 QByteArray::number(range.last) + '/' +
                                                 QByteArray::number(size));
    }
    headers.emplaceBack("Content-Length", QByteArray::number(length));
    const int status = partial ? 206 : 200;
    socket->write(statusAndHeaders(status, headers) + "\r\n");
    accessLog(QStringLiteral("web %1 %2 %3 %4 %5")
                  .arg(logPeer_, logMethod_, logPath_)
                  .arg(status)
                  .arg(length));
    if (length > 0) {
        new FileSender(socket, file, range.first, length);
    }
}

void WebServer::openEventStream(QTcpSocket* socket) {
    std::erase_if(streams_, [](const QPointer<QTcpSocket>& s) {
        return !s || s->state() != QAbstractSocket::ConnectedState;
    });
    if (static_cast<int>(streams_.size()) >= options_.maxEventStreams) {
        send(socket, Reply::text(503));
        return;
    }
    socket->write(
        statusAndHeaders(200, {{"Content-Type", "text/event-stream"}, {"Connection", "close"}}) +
        "\r\n");
    accessLog(QStringLiteral("web %1 %2 %3 200 -").arg(logPeer_, logMethod_, logPath_));
    QJsonObject first{{"revision", QString::number(library_.library().changeCount())}};
    socket->write("event: library\ndata: " + jsonBytes(first) + "\n\n");
    streams_.emplace_back(socket);
    statusDue_ = true;  // the newcomer gets the state at the next tick
}

void WebServer::broadcast() {
    std::erase_if(streams_, [](const QPointer<QTcpSocket>& s) {
        return !s || s->state() != QAbstractSocket::ConnectedState;
    });
    if (streams_.empty()) {
        return;
    }
    QByteArray events;
    const uint64_t revision = library_.library().changeCount();
    if (revision != lastRevision_) {
        lastRevision_ = revision;
        events += "event: library\ndata: " + jsonBytes({{"revision", QString::number(revision)}}) +
                  "\n\n";
    }
    const LiveStatus s = status_ ? status_() : LiveStatus{};
    if (!(s == lastStatus_) || statusDue_) {
        lastStatus_ = s;
        statusDue_ = false;
        QJsonArray channels;
        for (int i = 0; i < 2; ++i) {
            channels.append(QJsonObject{{"level", static_cast<int>(s.level[i])},
                                        {"recording", s.recording[i]},
                                        {"elapsed", s.elapsed[i]}});
        }
        events +=
            "event: status\ndata: " + jsonBytes({{"stereo", s.stereo}, {"channels", channels}}) +
            "\n\n";
    }
    if (events.isEmpty() && ++quietTicks_ >= kHeartbeatTicks) {
        events = ": still here\n\n";
    }
    if (events.isEmpty()) {
        return;
    }
    quietTicks_ = 0;
    for (const QPointer<QTcpSocket>& socket : streams_) {
        // A reader that does not keep up is dropped rather than buffered for.
        if (socket->bytesToWrite() > 256 * 1024) {
            socket->abort();
            continue;
        }
        socket->write(events);
    }
}

void WebServer::serveChange(const QHttpServerRequest& request, QTcpSocket* socket,
                            const QString& path) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        send(socket, Reply::text(400));
        return;
    }
    const QJsonObject in = doc.object();
    const int row = in.value("row").toInt(-1);
    const QString name = in.value("file").toString();
    if (path == QStringLiteral("/api/comment")) {
        QString stored;
        if (!library_.setComment(row, name, in.value("comment").toString(), &stored)) {
            send(socket, Reply::text(404));
            return;
        }
        send(socket, Reply::json({{"comment", stored}}));
    } else if (path == QStringLiteral("/api/listened")) {
        const QString state = in.value("state").toString();
        if (state != QStringLiteral("started") && state != QStringLiteral("ended")) {
            send(socket, Reply::text(400));
            return;
        }
        if (!library_.listened(row, name, state == QStringLiteral("ended"))) {
            send(socket, Reply::text(404));
            return;
        }
        send(socket, Reply::json({{"ok", true}}));
    } else if (path == QStringLiteral("/api/delete")) {
        std::vector<std::pair<int, QString>> items;
        for (const QJsonValue& v : in.value("items").toArray()) {
            const QJsonObject o = v.toObject();
            items.emplace_back(o.value("row").toInt(-1), o.value("file").toString());
        }
        send(socket, Reply::json({{"deleted", library_.remove(items)}}));
    } else {
        send(socket, Reply::text(404));
    }
}

void WebServer::send(QTcpSocket* socket, const Reply& reply) {
    QList<QPair<QByteArray, QByteArray>> headers = reply.headers;
    headers.emplaceBack("Content-Type", reply.type);
    headers.emplaceBack("Content-Length", QByteArray::number(reply.body.size()));
    socket->write(statusAndHeaders(reply.status, headers) + "\r\n" + reply.body);
    accessLog(QStringLiteral("web %1 %2 %3 %4 %5")
                  .arg(logPeer_, logMethod_, logPath_)
                  .arg(reply.status)
                  .arg(reply.body.size()));
}

}  // namespace web
