// The web page as a loadable module: the server, its library view and the
// token the program keeps in its settings.
#include "app/cli/WebModule.h"

#include <QtGlobal>

#include "web/Listen.h"
#include "web/WebAuth.h"
#include "web/WebLibrary.h"
#include "web/WebServer.h"

struct WebPage {
    WebPage(const WebPageRequest& request, web::WebOptions options)
        : library(request.library, request.save), server(library, request.status, options) {}

    web::WebLibrary library;
    web::WebServer server;
};

namespace {

// The stored token; one is made and kept when there is none yet.
QByteArray token(const WebPageRequest& request) {
    if (!request.token.isEmpty()) {
        return request.token;
    }
    const QByteArray made = web::makeSecret();
    request.keepToken(made);
    return made;
}

WebPage* start(const WebPageRequest& request, WebModule::Outcome* outcome, QString* url,
               QString* error) {
    web::WebOptions options;
    if (!web::parseListen(request.listen, &options.address, &options.port)) {
        *outcome = WebModule::Outcome::BadListen;
        return nullptr;
    }
    options.token = token(request);
    options.language = request.language;
    options.counters = request.counters;
    options.metricsToken = request.metricsToken;
    auto page = std::make_unique<WebPage>(request, options);
    if (!page->server.start(error)) {
        *outcome = WebModule::Outcome::CannotListen;
        return nullptr;
    }
    *outcome = WebModule::Outcome::Started;
    *url = page->server.url();
    return page.release();
}

void stop(WebPage* page) {
    delete page;
}

}  // namespace

extern "C" Q_DECL_EXPORT const WebModule* morrigalstane_web_module() {
    static const WebModule module{start, stop};
    return &module;
}
