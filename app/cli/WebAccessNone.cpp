#include <QCoreApplication>

#include "app/cli/WebAccess.h"

// This build has no HTTP server (Debian builds none of Qt HttpServer for
// Windows): the page cannot start, and says why.
WebAccess::WebAccess(WebPage* page, void (*stop)(WebPage*)) : page_(page), stop_(stop) {}

WebAccess::~WebAccess() = default;

std::unique_ptr<WebAccess> WebAccess::start(const QString& listen, SettingsStore&, Library&,
                                            std::function<void()>, std::function<web::LiveStatus()>,
                                            QTextStream&, QTextStream& err,
                                            const RecorderCounters*) {
    err << QCoreApplication::translate("WebAccess", "web：无法在 %1 上监听：%2")
               .arg(listen, QCoreApplication::translate("WebAccess", "此版本没有网页"))
        << Qt::endl;
    return nullptr;
}
