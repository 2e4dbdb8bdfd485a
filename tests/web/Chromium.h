#pragma once
// Debian's chromium, headless, driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on its fd 3, answers and events on its
// fd 4, each message ended by a zero byte). While it waits for an answer the
// caller's event loop keeps running, so a server on this thread can serve
// the browser.
#include <sys/types.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <map>
#include <optional>

class Chromium {
public:
    Chromium() = default;
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    // Starts the browser and opens one page; false with the reason.
    bool start(QString* error);

    // A command to the page's session; the result, or nullopt on an error
    // answer or when no answer came in time (`error` says which).
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {},
                                    int timeoutMs = 15000, QString* error = nullptr);
    // The next event of this name (earlier ones included), or nullopt.
    std::optional<QJsonObject> waitEvent(const QString& method, int timeoutMs = 15000);
    // Evaluates `js` in the page (promises awaited); the value, or nullopt.
    std::optional<QJsonValue> eval(const QString& js, int timeoutMs = 15000);
    // Polls `js` until it gives true.
    bool waitTrue(const QString& js, int timeoutMs = 15000);

private:
    std::optional<QJsonObject> send(const QString& method, const QJsonObject& params,
                                    const QString& session, int timeoutMs, QString* error);
    void readAvailable();

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    QString session_;
    QByteArray pending_;
    std::map<int, QJsonObject> answers_;
    std::deque<QJsonObject> events_;
    QTemporaryDir profile_;
};
