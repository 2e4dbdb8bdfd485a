#pragma once
// The web page over HTTP (Qt HttpServer parses the requests): the library
// table, playback and download of its recordings, the page's changes, and
// the recorder's live state as Server-Sent Events. Runs on the main thread,
// where the library lives.
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "web/LiveStatus.h"
#include "web/WebAuth.h"
#include "web/WebLibrary.h"

class QTcpSocket;
class QUrlQuery;

namespace web {

struct WebOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;  // 0: a free port
    QByteArray token;
    QString language = QStringLiteral("zh");  // "zh" or "en"
    qint64 maxRequestBytes = 64 * 1024;       // request line, headers and body
    int maxConnections = 64;
    int maxEventStreams = 16;
    int statusIntervalMs = 250;
};

class WebServer : public QAbstractHttpServer {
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

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply;
    struct Client;
    class Feed;

    void route(const QHttpServerRequest& request, QTcpSocket* socket, const Client& client);
    void serveResource(QTcpSocket* socket, const QString& path, const QByteArray& type,
                       const Client& client);
    void serveAudio(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    void serveLibrary(const QUrlQuery& query, QTcpSocket* socket);
    void serveLevels(QTcpSocket* socket, const QString& path);
    void openEventStream(QTcpSocket* socket, View view);
    void takeLibraryChange();
    void serveChange(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    void send(QTcpSocket* socket, const Reply& reply);
    void broadcast();
    bool watchSocket(QTcpSocket* socket);
    void refuseOversized(QTcpSocket* socket);

    WebLibrary& library_;
    std::function<LiveStatus()> status_;
    WebOptions options_;
    Sessions sessions_;
    quint16 port_ = 0;
    QTimer ticker_;
    std::vector<QPointer<QTcpSocket>> streams_;
    LiveStatus lastStatus_;
    uint64_t lastRevision_ = 0;
    int quietTicks_ = 0;
    bool statusDue_ = true;
    // The request being answered, for its access line.
    QString logMethod_;
    QString logPath_;
    QString logPeer_;
};

}  // namespace web
