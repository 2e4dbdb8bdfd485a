/*
 * Serves the recorder's web page, its JSON API, recordings and event streams over HTTP, all
 * handled on the server's own thread. Each request passes through handleRequest, which fills the
 * shared log fields and decides access: a query token that matches, or a session cookie; the
 * monitoring paths also take a bearer token. A matching request then goes to route, which sends
 * POSTs to serveChange behind an anti-forgery check and finds GET and HEAD handlers in a path
 * table. Whole lists and level strips are built on one-thread pools and handed back by a queued
 * call to listBuilt or stripComputed, which answer every request that waited for the same key.
 * send logs every reply from logPeer_, logMethod_ and logPath_, so these must describe the request
 * being answered; a deferred reply restores them from its Waiter. A timer calls broadcast to pass
 * library changes and live status to the event streams.
 */
#include "web/WebServer.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <cstdio>

#include "web/ByteRange.h"
#include "web/HttpReply.h"
#include "web/HttpSocket.h"
#include "web/LibraryQuery.h"
#include "web/Metrics.h"

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace; it registers the
// built-in web_pages resources that the ":/web/..." paths read.
static void initWebPages() {
    Q_INIT_RESOURCE(web_pages);
}

namespace web {
namespace {

// The session cookie's name and the header that must carry the session's anti-forgery value on
// every POST; header names are looked up in lowercase, like "cookie" and "range" below.
constexpr char kCookie[] = "mg_session";
constexpr char kCsrfHeader[] = "x-csrf-token";
// Seconds a client is told to wait, both when the connection limit refuses it and when its event
// streams are full.
constexpr int kRetryAfterSeconds = 5;
// How long a built list is handed to further requests of the same revision.
constexpr int kListKeptMs = 5000;
// At most this many built lists are kept at once; listBuilt drops the oldest when one more
// arrives.
constexpr int kListsKept = 4;
// The page, and the place in it for its session and first rows.
constexpr char kPagePath[] = ":/web/index.html";
// servePage replaces this exact text, so it must match the placeholder in index.html byte for
// byte; if it does not, the page keeps its null boot data.
constexpr char kBootSlot[] = "<script type=\"application/json\" id=\"boot\">null</script>";
// The page's first view (newest first) and the rows it fetches at a time.
constexpr char kFirstView[] = "sort=start&order=desc";
// Rows of the first view that bootSlot puts into the HTML itself.
constexpr int kFirstRows = 100;

// A built-in file's bytes (none when it is missing).
QByteArray resourceText(const QString& path) {
    // An empty result lets servePage try again on the next request, since it rebuilds the page
    // while the cached HTML is empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path stays percent-encoded, so routes compare encoded text and a "%2F" inside a file name is
// not taken as a separator before rowAndName decodes it.
QString pathOf(const HttpRequest& request) {
    return request.url().path(QUrl::FullyEncoded);
}

// Only for the access log; any other method is logged as "OTHER".
const char* methodName(HttpRequest::Method m) {
    switch (m) {
        case HttpRequest::Method::Get:
            return "GET";
        case HttpRequest::Method::Post:
            return "POST";
        case HttpRequest::Method::Head:
            return "HEAD";
        case HttpRequest::Method::Put:
            return "PUT";
        case HttpRequest::Method::Delete:
            return "DELETE";
        default:
            return "OTHER";
    }
}

}  // namespace

// Who a request comes from: byToken when the query's token matched, session when the cookie named
// an open session; either one is enough for access, and both can be set.
struct WebServer::Client {
    bool byToken = false;
    const Sessions::Session* session = nullptr;
    bool allowed() const { return byToken || session; }
    // Who counts as one client for the event streams.
    QByteArray key() const { return session ? session->id : QByteArray("token"); }
};

// The sessions are keyed to the web token; the default access log writes each line to stderr and
// flushes it at once. With one thread per pool, builds run one after another, as do strip decodes;
// the ticker is only started by start().
WebServer::WebServer(WebLibrary& library, std::function<LiveStatus()> status, WebOptions options,
                     QObject* parent)
    : QObject(parent),
      library_(library),
      status_(std::move(status)),
      options_(std::move(options)),
      sessions_(options_.token) {
    initWebPages();
    accessLog = [](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    builder_.setMaxThreadCount(1);
    stripper_.setMaxThreadCount(1);
    ticker_.setInterval(options_.statusIntervalMs);
    connect(&ticker_, &QTimer::timeout, this, [this] { broadcast(); });
}

WebServer::~WebServer() {
    // A build or a strip reports to this server; a long decode stops early.
    stopping_ = true;
    // Both pools are waited for, so no task is still running against this server's members once it
    // is gone.
    builder_.waitForDone();
    stripper_.waitForDone();
}

// Tokens under 32 bytes are refused before anything listens. The QTcpServer is a child of this
// object, so it lives as long as the server and is deleted by hand only when listen fails.
bool WebServer::start(QString* error) {
    if (options_.token.size() < 32) {
        if (error) {
            *error = QStringLiteral("the web token is too short");
        }
        return false;
    }
    auto* server = new QTcpServer(this);
    if (!server->listen(options_.address, options_.port)) {
        if (error) {
            *error = server->errorString();
        }
        delete server;
        return false;
    }
    // The port actually bound, which differs from options_.port when that is 0 and the system
    // picks one.
    port_ = server->serverPort();
    connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
    // Changes made before start are taken and dropped here, so the first broadcast tells the
    // streams only of later ones.
    lastRevision_ = library_.takeChange().to;
    // The sort keys, the page's first view and the volumes' list are made
    // now, not while the first page waits for its rows.
    library_.index().order(viewFrom(QUrlQuery(QLatin1String(kFirstView))));
    volumes_.list();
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

void WebServer::accept(QTcpServer* server) {
    // Limits each connection applies while reading its request; past them it calls refuseRequest.
    const HttpSocket::Limits limits{options_.maxRequestBytes, options_.requestTimeoutMs,
                                    options_.idleTimeoutMs};
    // Every pending connection is drained in one call, since newConnection can stand for several.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        if (makeRoom()) {
            // Sockets are children of this server, and connections_ holds them through QPointer,
            // so a socket deleted elsewhere turns null and makeRoom drops it.
            connections_.emplace_back(new HttpSocket(
                socket, limits,
                [this](HttpSocket* s, const HttpRequest& request) { handleRequest(request, s); },
                [this](HttpSocket* s, int status) { refuseRequest(s, status); }, this));
            continue;
        }
        // Every connection is being answered: a plain refusal, not a reset.
        const QByteArray body = "503 Service Unavailable\n";
        // Written straight to the raw socket, not through send, so this refusal is logged by hand
        // below.
        socket->write(
            statusAndHeaders(503, {{"Retry-After", QByteArray::number(kRetryAfterSeconds)},
                                   {"Content-Type", "text/plain; charset=utf-8"},
                                   {"Content-Length", QByteArray::number(body.size())},
                                   {"Connection", "close"}}) +
            "\r\n" + body);
        accessLog(QStringLiteral("web %1 - (over %2 connections) 503 %3")
                      .arg(socket->peerAddress().toString())
                      .arg(options_.maxConnections)
                      .arg(body.size()));
        // The socket deletes itself once the peer is gone; if the peer never closes, it is aborted
        // after the idle timeout. disconnectFromHost closes only after the pending reply is
        // written.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(options_.idleTimeoutMs, socket, [socket] { socket->abort(); });
        socket->disconnectFromHost();
    }
}

// Closes the connection that has waited longest for its request when the
// limit is reached, so that idle or half-sent connections cannot keep a
// client out; false when every connection is being answered.
bool WebServer::makeRoom() {
    // Closed or deleted connections are pruned first, so only live ones count against the limit.
    std::erase_if(connections_, [](const QPointer<HttpSocket>& c) { return !c || !c->open(); });
    if (static_cast<int>(connections_.size()) < options_.maxConnections) {
        return true;
    }
    auto oldest = connections_.end();
    // Only connections still waiting for a request are candidates; among them the longest wait
    // wins, so with waits of 200, 5000 and 900 ms the 5000 ms one is aborted.
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if ((*it)->waiting() &&
            (oldest == connections_.end() || (*it)->waitingMs() > (*oldest)->waitingMs())) {
            oldest = it;
        }
    }
    if (oldest == connections_.end()) {
        return false;
    }
    // Copied before the erase, which would invalidate the iterator.
    const QPointer<HttpSocket> closed = *oldest;
    connections_.erase(oldest);
    closed->abort();
    return true;
}

// Called by HttpSocket when a request is too large (413), too slow (408) or unreadable; there is
// no parsed request, so the log fields are filled with "-" and a description instead.
void WebServer::refuseRequest(HttpSocket* socket, int status) {
    logMethod_ = QStringLiteral("-");
    logPeer_ = socket->peerAddress().toString();
    logPath_ = status == 413
                   ? QStringLiteral("(request over %1 bytes)").arg(options_.maxRequestBytes)
                   : QStringLiteral("(unreadable request)");
    if (status == 408) {
        logPath_ = QStringLiteral("(request not finished in %1 ms)").arg(options_.requestTimeoutMs);
    }
    Reply r = Reply::text(status);
    send(socket, r);
}

// ---- requests ------------------------------------------------------------------

void WebServer::handleRequest(const HttpRequest& request, HttpSocket* socket) {
    // Set first, because every send, including the 401 below, logs these fields.
    logMethod_ = QString::fromLatin1(methodName(request.method()));
    logPath_ = pathOf(request);  // without the query, which may hold the token
    logPeer_ = request.remoteAddress().toString();

    Client client;
    const QUrlQuery query = request.query();
    // The token and the cookie are both checked, so a request that brings both counts as a token
    // client and a session client at once.
    if (query.hasQueryItem(QStringLiteral("token"))) {
        client.byToken = sessions_.tokenMatches(
            query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toLatin1());
    }
    client.session = sessions_.find(cookieValue(request.value("cookie"), kCookie));
    // Monitoring paths are sent off before the 401 check, because they also accept a bearer token
    // that the check below knows nothing of.
    if (logPath_ == QStringLiteral("/metrics") || logPath_ == QStringLiteral("/api/health")) {
        serveMonitoring(request, socket, client.allowed());
        return;
    }
    if (!client.allowed()) {
        // Nothing more is read from a client without access.
        socket->closeAfterReply();
        send(socket, Reply::text(401));
        return;
    }
    route(request, socket, client);
}

// Dispatches an allowed request by method and path; POSTs never reach the route table.
void WebServer::route(const HttpRequest& request, HttpSocket* socket, const Client& client) {
    using Handler = void (WebServer::*)(const HttpRequest&, HttpSocket*, const Client&);
    struct Route {
        QLatin1String path;
        bool prefix;  // the path and anything below it
        Handler serve;
    };
    // The first entry that matches wins; "/" matches only itself, so "/other" gets a 404, while
    // the two prefix entries match everything below them.
    static const Route routes[] = {
        {QLatin1String("/"), false, &WebServer::servePage},
        {QLatin1String("/app.js"), false, &WebServer::serveScript},
        {QLatin1String("/style.css"), false, &WebServer::serveStyle},
        {QLatin1String("/api/session"), false, &WebServer::serveSession},
        {QLatin1String("/api/volumes"), false, &WebServer::serveVolumes},
        {QLatin1String("/api/library"), false, &WebServer::serveLibrary},
        {QLatin1String("/api/find"), false, &WebServer::serveFind},
        {QLatin1String("/api/events"), false, &WebServer::serveEvents},
        {QLatin1String("/api/audio/"), true, &WebServer::serveAudio},
        {QLatin1String("/api/levels/"), true, &WebServer::serveLevels},
    };
    const QString path = logPath_;
    const auto method = request.method();
    // A token-only client has no session and so no anti-forgery value: its POSTs are refused with
    // 403 even when the token is valid.
    if (method == HttpRequest::Method::Post) {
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
    // HEAD is answered as GET; the connection sends the head alone.
    if (method != HttpRequest::Method::Get && method != HttpRequest::Method::Head) {
        // Any method other than GET, HEAD and POST is refused with the methods that are served.
        Reply r = Reply::text(405);
        r.headers.emplaceBack("Allow", "GET, HEAD, POST");
        send(socket, r);
        return;
    }
    for (const Route& r : routes) {
        if (r.prefix ? path.startsWith(r.path) : path == r.path) {
            (this->*r.serve)(request, socket, client);
            return;
        }
    }
    send(socket, Reply::text(404));
}

// A token client gets a new session cookie and a 303 to "/", which drops the token from the
// address; the next request carries only the cookie. HttpOnly keeps the cookie out of the page's
// scripts, and SameSite=Strict keeps it off requests started by other sites.
void WebServer::servePage(const HttpRequest& /*request*/, HttpSocket* socket,
                          const Client& client) {
    if (client.byToken) {
        // The token leaves the address bar; the cookie stands for it.
        const Sessions::Session& s = sessions_.open();
        Reply r = Reply::text(303);
        r.headers.emplaceBack("Location", "/");
        r.headers.emplaceBack(
            "Set-Cookie", QByteArray(kCookie) + '=' + s.id + "; Path=/; HttpOnly; SameSite=Strict");
        send(socket, r);
        return;
    }
    // The combined page is built on the first request and reused after that.
    if (page_.html.isEmpty()) {
        page_ = inlinePage(resourceText(QLatin1String(kPagePath)),
                           resourceText(QStringLiteral(":/web/style.css")),
                           resourceText(QStringLiteral(":/web/app.js")));
    }
    Reply r;
    r.type = "text/html; charset=utf-8";
    r.body = page_.html;
    // The cached HTML is copied for each reply, and the boot data is made fresh each time, since
    // it holds this client's anti-forgery value and the current first rows.
    r.body.replace(kBootSlot, bootSlot(client));
    r.headers.emplaceBack("Content-Security-Policy", page_.policy);
    send(socket, r);
}

void WebServer::serveScript(const HttpRequest& /*request*/, HttpSocket* socket,
                            const Client& /*client*/) {
    // Read from the resources on every request, with the same policy header as serveResource gives
    // every file.
    serveResource(socket, QStringLiteral(":/web/app.js"), "text/javascript; charset=utf-8");
}

void WebServer::serveStyle(const HttpRequest& /*request*/, HttpSocket* socket,
                           const Client& /*client*/) {
    serveResource(socket, QStringLiteral(":/web/style.css"), "text/css; charset=utf-8");
}

void WebServer::serveSession(const HttpRequest& /*request*/, HttpSocket* socket,
                             const Client& client) {
    // A token-only client receives an empty anti-forgery value, which matches the 403 it gets on
    // any POST.
    send(socket, Reply::json({{"csrf", client.session ? QString::fromLatin1(client.session->csrf)
                                                      : QString()},
                              {"language", options_.language}}));
}

void WebServer::serveVolumes(const HttpRequest& /*request*/, HttpSocket* socket,
                             const Client& /*client*/) {
    send(socket, Reply::json({{"volumes", volumes_.list()}}));
}

// The library that the request's `volume` names (the current one without),
// or null when there is no such volume.
WebLibrary* WebServer::volumeOf(const HttpRequest& request) {
    // The volume name is taken from the query fully decoded.
    return volumes_.pick(
        request.query().queryItemValue(QStringLiteral("volume"), QUrl::FullyDecoded));
}

void WebServer::serveLibrary(const HttpRequest& request, HttpSocket* socket,
                             const Client& /*client*/) {
    WebLibrary* lib = volumeOf(request);
    if (!lib) {
        send(socket, Reply::text(404));
        return;
    }
    // A page of the view; without a count the whole list, built aside.
    if (request.query().hasQueryItem(QStringLiteral("count"))) {
        serveRows(*lib, request.query(), socket);
    } else {
        serveList(*lib, request, socket);
    }
}

void WebServer::serveFind(const HttpRequest& request, HttpSocket* socket,
                          const Client& /*client*/) {
    WebLibrary* lib = volumeOf(request);
    if (!lib) {
        send(socket, Reply::text(404));
        return;
    }
    const QUrlQuery q = request.query();
    // A missing or non-numeric column or position becomes 0 through toInt.
    send(socket, Reply::json(lib->find(viewFrom(q),
                                       q.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                                       q.queryItemValue(QStringLiteral("column")).toInt(),
                                       q.queryItemValue(QStringLiteral("pos")).toInt())));
}

void WebServer::serveResource(HttpSocket* socket, const QString& path, const QByteArray& type) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        send(socket, Reply::text(404));
        return;
    }
    Reply r;
    r.type = type;
    r.body = file.readAll();
    r.headers.emplaceBack("Content-Security-Policy", kPagePolicy);
    send(socket, r);
}

namespace {

// A recording's media type by its name's suffix.
QByteArray audioType(const QString& name) {
    // Suffixes are compared case-insensitively ("take.FLAC" is audio/flac); any other name is
    // served as WAV.
    if (name.endsWith(QStringLiteral(".flac"), Qt::CaseInsensitive)) {
        return "audio/flac";
    }
    if (name.endsWith(QStringLiteral(".opus"), Qt::CaseInsensitive)) {
        return "audio/ogg; codecs=opus";
    }
    return "audio/wav";
}

}  // namespace

// The session and the first rows of the page's first view come with the
// HTML, so the table is drawn without waiting for further requests.
QByteArray WebServer::bootSlot(const Client& client) {
    // Always uses the current library, not one chosen by a volume, and builds the rows again on
    // each page load.
    const QJsonObject first =
        library_.page(viewFrom(QUrlQuery(QLatin1String(kFirstView))), 0, kFirstRows);
    QByteArray data =
        jsonBytes({{"csrf", client.session ? QString::fromLatin1(client.session->csrf) : QString()},
                   {"language", options_.language},
                   {"view", QLatin1String(kFirstView)},
                   {"page", first}});
    // '<' appears only inside the data's strings, where \u003c reads the
    // same; so no comment can close the script element.
    data.replace('<', "\\u003c");
    // Rebuilt with the same opening tag as kBootSlot, so the page finds its data under the id
    // "boot".
    return "<script type=\"application/json\" id=\"boot\">" + data + "</script>";
}

void WebServer::serveRows(WebLibrary& lib, const QUrlQuery& query, HttpSocket* socket) {
    // A missing offset or count becomes 0 through toInt.
    send(socket, Reply::json(lib.page(viewFrom(query),
                                      query.queryItemValue(QStringLiteral("offset")).toInt(),
                                      query.queryItemValue(QStringLiteral("count")).toInt())));
}

// /api/<what>/<row>/<name>: the row and its plain name, or -1.
static int rowAndName(const QString& path, QString* name) {
    // "/api/audio/12/a%20b.flac" splits into "", "api", "audio", "12" and "a%20b.flac", giving row
    // 12 and the name "a b.flac"; any other number of parts, or a row that is not a number, gives
    // -1. Whether the name is a plain file name is left to recordingPath.
    const QStringList parts = path.split(u'/');
    bool ok = false;
    const int row = parts.size() == 5 ? parts[3].toInt(&ok) : -1;
    *name = parts.size() == 5 ? QUrl::fromPercentEncoding(parts[4].toUtf8()) : QString();
    return ok ? row : -1;
}

// A strip not kept yet is computed on a worker thread: decoding a long
// FLAC or Opus recording takes seconds, which this thread cannot spare.
// Requests for the same file while it is computed wait for that one.
void WebServer::serveLevels(const HttpRequest& request, HttpSocket* socket,
                            const Client& /*client*/) {
    QString name;
    const int row = rowAndName(pathOf(request), &name);
    WebLibrary* lib = volumeOf(request);
    // An unknown volume or a bad row leaves the path empty, so those cases and an unknown file all
    // get the same 404.
    const QString path = row >= 0 && lib ? lib->recordingPath(row, name) : QString();
    if (path.isEmpty()) {
        send(socket, Reply::text(404));
        return;
    }
    // A strip kept earlier is answered at once, without a worker.
    if (const QByteArray* peaks = strips_.kept(path)) {
        send(socket, Reply::json(LevelStrips::json(*peaks)));
        return;
    }
    // The reply is deferred, and the log fields are saved with the socket, because by the time the
    // strip is ready the shared fields describe some other request.
    socket->replyLater();
    // Waiters are grouped by the recording's full path, so only the first request for a file
    // starts a decode.
    std::vector<Waiter>& waiting = stripsComputing_[path];
    waiting.push_back({socket, logPeer_, logMethod_, logPath_});
    if (waiting.size() > 1) {
        return;  // already being computed
    }
    // The worker gets its own copy of the path and a pointer to stopping_, so the destructor can
    // cut a long decode short.
    stripper_.start([this, path] {
        LevelStrips::Strip strip = LevelStrips::compute(path, &stopping_);
        // The result returns to this thread by a queued call, because strips_ and stripsComputing_
        // are touched only there.
        QMetaObject::invokeMethod(
            this, [this, strip = std::move(strip)]() mutable { stripComputed(std::move(strip)); },
            Qt::QueuedConnection);
    });
}

void WebServer::stripComputed(LevelStrips::Strip strip) {
    const QString path = strip.path;
    // The waiters are moved out and their entry erased before any reply goes out, so a request
    // arriving later finds the strip kept rather than an empty wait list.
    const std::vector<Waiter> waiting = std::move(stripsComputing_[path]);
    stripsComputing_.erase(path);
    const QByteArray* peaks = strips_.keep(std::move(strip));
    // When keep yields nothing, every waiter gets a 404.
    const Reply reply = peaks ? Reply::json(LevelStrips::json(*peaks)) : Reply::text(404);
    for (const Waiter& w : waiting) {
        // A waiter whose socket pointer is now null is skipped; each reply is logged under its own
        // request's saved fields.
        if (w.socket) {
            logPeer_ = w.peer;
            logMethod_ = w.method;
            logPath_ = w.path;
            send(w.socket, reply);
        }
    }
}

void WebServer::serveAudio(const HttpRequest& request, HttpSocket* socket,
                           const Client& /*client*/) {
    // /api/audio/<row>/<name>: the row and the plain name must both match an
    // entry of the library before any file is touched.
    QString name;
    const int row = rowAndName(pathOf(request), &name);
    WebLibrary* lib = volumeOf(request);
    const QString file = row >= 0 && lib ? lib->recordingPath(row, name) : QString();
    if (file.isEmpty()) {
        send(socket, Reply::text(404));
        return;
    }
    // The size is read after recordingPath has confirmed the file, and it bounds the requested
    // range.
    const qint64 size = QFileInfo(file).size();
    const ByteRange range = parseRange(request.value("range"), size);
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", audioType(name)},
                                                 {"Accept-Ranges", "bytes"}};
    if (request.query().hasQueryItem(QStringLiteral("download"))) {
        // The file name is given as UTF-8 percent-encoded in filename*, so names outside ASCII
        // survive the download.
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
    // A negative length is clamped to 0, so Content-Length is never negative.
    const qint64 length = std::max<qint64>(range.length(), 0);
    if (partial) {
        // For "bytes=100-199" of a 1000-byte file the header reads "bytes 100-199/1000" and the
        // status is 206.
        headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(range.first) + '-' +
                                                 QByteArray::number(range.last) + '/' +
                                                 QByteArray::number(size));
    }
    headers.emplaceBack("Content-Length", QByteArray::number(length));
    const int status = partial ? 206 : 200;
    // Logged here because replyFile sends the file itself and does not pass through send.
    accessLog(QStringLiteral("web %1 %2 %3 %4 %5")
                  .arg(logPeer_, logMethod_, logPath_)
                  .arg(status)
                  .arg(length));
    socket->replyFile(statusAndHeaders(status, headers), file, range.first, length);
}

// The whole list is built on a worker thread from the entries' shared list, so
// a large library never holds up the recording on this thread.
void WebServer::serveList(WebLibrary& lib, const HttpRequest& request, HttpSocket* socket) {
    QUrlQuery query = request.query();
    // The token is removed so it never ends up in a cache key and the same view shares one list
    // with or without it.
    query.removeAllQueryItems(QStringLiteral("token"));
    // The key is "<revision> <today> <query>", so a change to the library or a new day gives a new
    // key and stale lists are never handed out.
    const uint64_t revision = lib.library().changeCount();
    // The date counts: the filter's day bounds are read against today.
    const QByteArray key = QByteArray::number(revision) + ' ' +
                           QDate::currentDate().toString(Qt::ISODate).toLatin1() + ' ' +
                           query.toString(QUrl::FullyEncoded).toUtf8();
    // Lists older than 5000 ms are dropped before the lookup, so a cached list is at most that
    // old.
    std::erase_if(listsBuilt_, [](const BuiltList& l) { return l.age.elapsed() > kListKeptMs; });
    for (const BuiltList& built : listsBuilt_) {
        if (built.key == key) {
            sendList(socket, built.body);
            return;
        }
    }
    // Same pattern as serveLevels: requests with the same key wait for a single build.
    socket->replyLater();
    std::vector<Waiter>& waiting = listsBuilding_[key];
    waiting.push_back({socket, logPeer_, logMethod_, logPath_});
    if (waiting.size() > 1) {
        return;  // already being built
    }
    const View view = viewFrom(request.query());
    // The criteria are copied into a shared pointer and the entries are taken as a snapshot, so
    // the worker reads neither the request nor the live library.
    std::shared_ptr<const FilterCriteria> criteria =
        view.criteria ? std::make_shared<const FilterCriteria>(*view.criteria) : nullptr;
    builder_.start([this, key, criteria, revision, entries = lib.library().snapshot()] {
        // Runs on the worker; listOf is static and reads only the copies captured here.
        const QByteArray body = jsonBytes(WebLibrary::listOf(*entries, revision, criteria.get()));
        QMetaObject::invokeMethod(
            this, [this, key, body] { listBuilt(key, body); }, Qt::QueuedConnection);
    });
}

void WebServer::listBuilt(const QByteArray& key, const QByteArray& body) {
    // The front entry is the oldest kept, since lists are only ever appended.
    if (static_cast<int>(listsBuilt_.size()) >= kListsKept) {
        listsBuilt_.erase(listsBuilt_.begin());
    }
    listsBuilt_.push_back({key, body, {}});
    // The age clock starts when the list is stored, so the 5000 ms count from the build's end.
    listsBuilt_.back().age.start();
    const std::vector<Waiter> waiting = std::move(listsBuilding_[key]);
    listsBuilding_.erase(key);
    for (const Waiter& w : waiting) {
        if (w.socket) {
            logPeer_ = w.peer;
            logMethod_ = w.method;
            logPath_ = w.path;
            sendList(w.socket, body);
        }
    }
}

void WebServer::sendList(HttpSocket* socket, const QByteArray& body) {
    Reply r;
    r.type = "application/json";
    // Every waiter's reply uses this body, and a cached list can go out many times.
    r.body = body;  // shared, not copied, by every reply that sends it
    send(socket, r);
}

void WebServer::serveEvents(const HttpRequest& request, HttpSocket* socket, const Client& client) {
    // All token-only clients share the key "token", so they count as one client against the stream
    // limit.
    const QByteArray key = client.key();
    if (!streams_.roomFor(key)) {
        Reply r = Reply::text(503);
        r.headers.emplaceBack("Retry-After", QByteArray::number(kRetryAfterSeconds));
        send(socket, r);
        return;
    }
    accessLog(QStringLiteral("web %1 %2 %3 200 -").arg(logPeer_, logMethod_, logPath_));
    // replyStream returns false for HEAD, which gets only the head and is never added to the
    // streams.
    if (!socket->replyStream(statusAndHeaders(200, {{"Content-Type", "text/event-stream"}}))) {
        return;  // HEAD
    }
    takeLibraryChange();  // the pages open before this one hear of it first
    // The feed watches the current library's index from lastRevision_, so a stream hears of
    // changes made after it opened.
    streams_.add(
        socket, key,
        std::make_shared<ViewFeed>(viewFrom(request.query()), library_.index(), lastRevision_),
        lastRevision_);
}

// Monitors send "Authorization: Bearer <token>": the web token or the
// separate metrics token, which reaches nothing else.
void WebServer::serveMonitoring(const HttpRequest& request, HttpSocket* socket, bool allowed) {
    const QByteArray authorization = request.value("authorization");
    if (authorization.startsWith("Bearer ")) {
        // The seven characters of "Bearer " are cut and the rest is trimmed. An unset metrics
        // token is skipped rather than compared.
        const QByteArray presented = authorization.mid(7).trimmed();
        allowed =
            allowed || sameSecret(presented, options_.token) ||
            (!options_.metricsToken.isEmpty() && sameSecret(presented, options_.metricsToken));
    }
    // The 401 names the Bearer scheme so a monitor knows how to authenticate.
    if (!allowed) {
        Reply r = Reply::text(401);
        r.headers.emplaceBack("WWW-Authenticate", "Bearer");
        send(socket, r);
        return;
    }
    // Access is checked before the method, so a client without access learns nothing of which
    // methods are served.
    if (request.method() != HttpRequest::Method::Get &&
        request.method() != HttpRequest::Method::Head) {
        Reply r = Reply::text(405);
        r.headers.emplaceBack("Allow", "GET, HEAD");
        send(socket, r);
        return;
    }
    // Free space is reported as -1 when the records folder's storage cannot be read.
    const QStorageInfo disk(library_.library().recordsDir());
    MonitorFacts facts{options_.counters,
                       static_cast<qint64>(library_.library().entries().size()),
                       disk.isValid() ? disk.bytesAvailable() : -1,
                       sessions_.count(),
                       RecorderCounters::monotonicMs(),
                       closedVolumes(library_.library().recordsDir())};
    if (logPath_ == QStringLiteral("/metrics")) {
        Reply r;
        r.type = "text/plain; version=0.0.4; charset=utf-8";
        r.body = metricsText(facts);
        send(socket, r);
        return;
    }
    // The health body is sent both ways; its status is 503 when health reports a problem.
    bool ok = false;
    Reply r = Reply::json(health(facts, &ok));
    r.status = ok ? 200 : 503;
    send(socket, r);
}

// Runs every statusIntervalMs, so cached lists also expire while no requests arrive.
void WebServer::broadcast() {
    std::erase_if(listsBuilt_, [](const BuiltList& l) { return l.age.elapsed() > kListKeptMs; });
    takeLibraryChange();
    if (!streams_.empty()) {
        // Status is gathered only while some stream is open; an empty status callback gives a
        // default LiveStatus.
        streams_.tick(status_ ? status_() : LiveStatus{});
    }
}

void WebServer::takeLibraryChange() {
    // Comparing the change count with the last revision told avoids taking a change when nothing
    // has changed.
    if (library_.library().changeCount() == lastRevision_) {
        return;
    }
    const LibraryChange change = library_.takeChange();
    lastRevision_ = change.to;
    streams_.tellChange(change, library_.library());
}

void WebServer::serveChange(const HttpRequest& request, HttpSocket* socket, const QString& path) {
    using Change = void (WebServer::*)(WebLibrary&, const QJsonObject&, HttpSocket*);
    static const std::pair<QLatin1String, Change> changes[] = {
        {QLatin1String("/api/comment"), &WebServer::changeComment},
        {QLatin1String("/api/listened"), &WebServer::changeListened},
        {QLatin1String("/api/delete"), &WebServer::changeDelete},
    };
    QJsonParseError parseError;
    // The body must parse as a JSON object; anything else gets 400.
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        send(socket, Reply::text(400));
        return;
    }
    const QJsonObject in = doc.object();
    // The volume comes from the JSON body here, not from the query as it does for reads; an
    // unknown volume or an unknown path both get 404.
    WebLibrary* lib = volumes_.pick(in.value("volume").toString());
    const auto change = std::find_if(std::begin(changes), std::end(changes),
                                     [&path](const auto& c) { return path == c.first; });
    if (!lib || change == std::end(changes)) {
        send(socket, Reply::text(404));
        return;
    }
    (this->*change->second)(*lib, in, socket);
}

void WebServer::changeComment(WebLibrary& library, const QJsonObject& in, HttpSocket* socket) {
    QString stored;
    // A missing row becomes -1 and a missing file name becomes empty, which no entry matches, so
    // setComment fails and the reply is 404.
    if (!library.setComment(in.value("row").toInt(-1), in.value("file").toString(),
                            in.value("comment").toString(), &stored)) {
        send(socket, Reply::text(404));
        return;
    }
    // The reply gives the comment as stored, which may be shorter than the one sent.
    send(socket, Reply::json({{"comment", stored}}));
}

void WebServer::changeListened(WebLibrary& library, const QJsonObject& in, HttpSocket* socket) {
    const QString state = in.value("state").toString();
    // Only "started" and "ended" are accepted; "ended" marks playback as having reached the end.
    if (state != QStringLiteral("started") && state != QStringLiteral("ended")) {
        send(socket, Reply::text(400));
        return;
    }
    if (!library.listened(in.value("row").toInt(-1), in.value("file").toString(),
                          state == QStringLiteral("ended"))) {
        send(socket, Reply::text(404));
        return;
    }
    send(socket, Reply::json({{"ok", true}}));
}

void WebServer::changeDelete(WebLibrary& library, const QJsonObject& in, HttpSocket* socket) {
    std::vector<std::pair<int, QString>> items;
    for (const QJsonValue& v : in.value("items").toArray()) {
        const QJsonObject o = v.toObject();
        // Items that are not objects or lack fields become row -1 with an empty name, and still go
        // to remove.
        items.emplace_back(o.value("row").toInt(-1), o.value("file").toString());
    }
    QJsonArray failed;
    QJsonObject answer{{"deleted", library.remove(items, &failed)}};
    // "failed" appears in the answer only when some file could not be removed.
    if (!failed.isEmpty()) {
        answer.insert("failed", failed);
    }
    send(socket, Reply::json(answer));
}

void WebServer::send(HttpSocket* socket, const Reply& reply) {
    // The reply's headers are copied, so the Reply stays const; its type and length are appended
    // after its own headers.
    QList<QPair<QByteArray, QByteArray>> headers = reply.headers;
    headers.emplaceBack("Content-Type", reply.type);
    headers.emplaceBack("Content-Length", QByteArray::number(reply.body.size()));
    socket->reply(statusAndHeaders(reply.status, headers), reply.body);
    // Every reply that passes through here is logged with the shared log fields and the body's
    // size.
    accessLog(QStringLiteral("web %1 %2 %3 %4 %5")
                  .arg(logPeer_, logMethod_, logPath_)
                  .arg(reply.status)
                  .arg(reply.body.size()));
}

}  // namespace web
