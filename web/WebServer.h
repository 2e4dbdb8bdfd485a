#pragma once
// The web page over HTTP: the library table, playback and download of its
// recordings, the page's changes, and the recorder's live state as
// Server-Sent Events (EventStream). Runs on the main thread, where the library lives;
// each connection is an HttpSocket.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "recording/RecorderCounters.h"
#include "web/EventStream.h"
#include "web/HttpReply.h"
#include "web/HttpRequest.h"
#include "web/LevelStrip.h"
#include "web/LiveStatus.h"
#include "web/PageInline.h"
#include "web/WebAuth.h"
#include "web/WebLibrary.h"
#include "web/WebVolumes.h"

class QTcpServer;
class QUrlQuery;

namespace web {

struct WebOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;  // 0: a free port
    QByteArray token;
    QString language = QStringLiteral("zh");  // "zh" or "en"
    qint64 maxRequestBytes = 64 * 1024;       // request line, headers and body
    // Over this many connections a new one takes the place of the one that
    // has waited longest for its request; when every one is being answered
    // the newcomer gets 503.
    int maxConnections = 64;
    int maxEventStreams = 16;
    int maxEventStreamsPerClient = 8;  // a client: one session, or the token
    int statusIntervalMs = 250;
    int requestTimeoutMs = 10000;  // to send a whole request
    int idleTimeoutMs = 30000;     // between requests, or without reading a reply
    // /metrics and /api/health: a second token that reaches only them, and
    // the recorder's counters (null when no recorder runs behind the page).
    QByteArray metricsToken;
    const RecorderCounters* counters = nullptr;
};

class HttpSocket;

class WebServer : public QObject {
    Q_OBJECT
public:
    WebServer(WebLibrary& library, std::function<LiveStatus()> status, WebOptions options,
              QObject* parent = nullptr);
    ~WebServer() override;

    // Listens; false with the reason when the address cannot be used.
    bool start(QString* error = nullptr);
    quint16 port() const { return port_; }
    // The address to open, token included.
    QString url() const;

    // One line per request ("web 127.0.0.1 GET /path 200 1234"); stderr
    // unless replaced.
    std::function<void(const QString&)> accessLog;

private:
    struct Client;
    // A request waiting for a list being built or a strip being computed,
    // with its access line.
    struct Waiter {
        QPointer<HttpSocket> socket;
        QString peer, method, path;
    };
    struct BuiltList {
        QByteArray key;
        QByteArray body;
        QElapsedTimer age;
    };

    void accept(QTcpServer* server);
    bool makeRoom();
    void handleRequest(const HttpRequest& request, HttpSocket* socket);
    void refuseRequest(HttpSocket* socket, int status);
    void route(const HttpRequest& request, HttpSocket* socket, const Client& client);
    // The routes (GET and HEAD).
    void servePage(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveScript(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveStyle(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveSession(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveVolumes(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveLibrary(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveFind(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveEvents(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveAudio(const HttpRequest& request, HttpSocket* socket, const Client& client);
    void serveLevels(const HttpRequest& request, HttpSocket* socket, const Client& client);
    // The changes (POST).
    void serveChange(const HttpRequest& request, HttpSocket* socket, const QString& path);
    void changeComment(WebLibrary& library, const QJsonObject& in, HttpSocket* socket);
    void changeListened(WebLibrary& library, const QJsonObject& in, HttpSocket* socket);
    void changeDelete(WebLibrary& library, const QJsonObject& in, HttpSocket* socket);

    WebLibrary* volumeOf(const HttpRequest& request);
    void serveResource(HttpSocket* socket, const QString& path, const QByteArray& type);
    QByteArray bootSlot(const Client& client);
    void serveRows(WebLibrary& lib, const QUrlQuery& query, HttpSocket* socket);
    void serveList(WebLibrary& lib, const HttpRequest& request, HttpSocket* socket);
    void listBuilt(const QByteArray& key, const QByteArray& body);
    void sendList(HttpSocket* socket, const QByteArray& body);
    void stripComputed(LevelStrips::Strip strip);
    void takeLibraryChange();
    void serveMonitoring(const HttpRequest& request, HttpSocket* socket, bool allowed);
    void send(HttpSocket* socket, const Reply& reply);
    void broadcast();

    WebLibrary& library_;
    WebVolumes volumes_{library_};  // the library routes' `volume` parameter
    std::function<LiveStatus()> status_;
    WebOptions options_;
    Sessions sessions_;
    quint16 port_ = 0;
    QTimer ticker_;
    std::vector<QPointer<HttpSocket>> connections_;
    EventStreams streams_{{options_.maxEventStreams, options_.maxEventStreamsPerClient}};
    // Lists being built (by query and revision) and those built lately:
    // pages that refresh together share one build and one copy.
    std::map<QByteArray, std::vector<Waiter>> listsBuilding_;
    std::vector<BuiltList> listsBuilt_;
    QThreadPool builder_;
    // Level strips: kept ones, those being computed (by path) and the
    // thread that decodes them; `stopping_` ends a decode at shutdown.
    LevelStrips strips_;
    std::map<QString, std::vector<Waiter>> stripsComputing_;
    QThreadPool stripper_;
    std::atomic<bool> stopping_{false};
    uint64_t lastRevision_ = 0;
    InlinedPage page_;  // made at the first ask, the same for every client
    // The request being answered, for its access line.
    QString logMethod_;
    QString logPath_;
    QString logPeer_;
};

}  // namespace web
