#include "app/cli/WebAccess.h"
#include "web/Listen.h"
#include "web/WebLibrary.h"
#include "web/WebServer.h"

struct WebAccess::Page {
    Page(Library& library, std::function<void()> save, std::function<web::LiveStatus()> status,
         web::WebOptions options)
        : library(library, std::move(save)), server(this->library, std::move(status), options) {}

    web::WebLibrary library;
    web::WebServer server;
};

WebAccess::WebAccess(std::unique_ptr<Page> page) : page_(std::move(page)) {}

WebAccess::~WebAccess() = default;

std::unique_ptr<WebAccess> WebAccess::start(const QString& listen, SettingsStore& settings,
                                            Library& library, std::function<void()> save,
                                            std::function<web::LiveStatus()> status,
                                            QTextStream& out, QTextStream& err) {
    web::WebOptions options;
    if (!web::parseListen(listen, &options.address, &options.port)) {
        err << "web: \"" << listen << "\" is not [ADDRESS:]PORT" << Qt::endl;
        return nullptr;
    }
    options.token = token(settings);
    options.language = language();
    auto page = std::make_unique<Page>(library, std::move(save), std::move(status), options);
    QString error;
    if (!page->server.start(&error)) {
        err << "web: cannot listen on " << listen << ": " << error << Qt::endl;
        return nullptr;
    }
    out << "web: " << page->server.url() << Qt::endl;
    return std::unique_ptr<WebAccess>(new WebAccess(std::move(page)));
}
