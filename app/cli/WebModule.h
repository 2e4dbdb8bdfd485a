#pragma once
// What the program and the web page's module (morrigalstane-web.so) pass
// each other. The module is loaded only when a page is asked for, so runs
// without one never load Qt Network, Qt HttpServer and what they bring.
#include <QByteArray>
#include <QString>
#include <functional>

#include "web/LiveStatus.h"

class Library;
struct RecorderCounters;
struct WebPage;  // the running server, the module's own

struct WebPageRequest {
    QString listen;  // "[ADDRESS:]PORT"
    // The stored token (empty: none yet, so the module makes one and hands
    // it to keepToken) and the monitoring token (empty: none).
    QByteArray token;
    QByteArray metricsToken;
    std::function<void(const QByteArray&)> keepToken;
    Library& library;
    std::function<void()> save;
    std::function<web::LiveStatus()> status;
    QString language;                            // "zh" or "en"
    const RecorderCounters* counters = nullptr;  // null: no recorder behind the page
};

struct WebModule {
    enum class Outcome { Started, BadListen, CannotListen };
    // The page's address in `url`, or the server's reason in `error`.
    WebPage* (*start)(const WebPageRequest& request, Outcome* outcome, QString* url,
                      QString* error);
    void (*stop)(WebPage* page);
};

// The module's one entry.
#define MG_WEB_MODULE_ENTRY "morrigalstane_web_module"
using WebModuleEntry = const WebModule* (*)();
