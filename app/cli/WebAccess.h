#pragma once
// The web page of a running program (headless or desktop): the server on
// the main thread, from the web page's module (see WebModule.h), and the
// line that tells where it is. Builds without Qt HttpServer (Windows) have
// no page: start() says so and returns null.
#include <QString>
#include <QTextStream>
#include <functional>
#include <memory>

#include "web/LiveStatus.h"

class Library;
struct RecorderCounters;
class SettingsStore;
struct WebPage;

class WebAccess {
public:
    ~WebAccess();
    WebAccess(const WebAccess&) = delete;
    WebAccess& operator=(const WebAccess&) = delete;

    // "zh" or "en", as the program's own texts.
    static QString language();
    // Starts the page on `listen` ("[ADDRESS:]PORT") and prints
    // "web: URL" on `out`; null, with the reason on `err`, when it cannot.
    static std::unique_ptr<WebAccess> start(const QString& listen, SettingsStore& settings,
                                            Library& library, std::function<void()> save,
                                            std::function<web::LiveStatus()> status,
                                            QTextStream& out, QTextStream& err,
                                            const RecorderCounters* counters = nullptr);

private:
    WebAccess(WebPage* page, void (*stop)(WebPage*));
    WebPage* page_;
    void (*stop_)(WebPage*);
};
