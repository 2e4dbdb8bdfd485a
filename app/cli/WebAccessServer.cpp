/*
 * Starts the web page through a module loaded at run time. It finds the module's entry function,
 * builds a request from the stored web settings and the caller's callbacks, and asks the module to
 * start. Each failure is written to err and gives null. On success the URL goes to out, and the
 * page is wrapped together with the module's stop function, which the destructor calls.
 */
#include <QCoreApplication>
#include <string>

#include "app/cli/ModuleFinder.h"
#include "app/cli/WebAccess.h"
#include "app/cli/WebModule.h"
#include "app/settings/RecorderSettings.h"

WebAccess::WebAccess(WebPage* page, void (*stop)(WebPage*)) : page_(page), stop_(stop) {}

WebAccess::~WebAccess() {
    // The page is freed by the module's own stop function, which deletes it, so it is released by
    // the same code that made it.
    stop_(page_);
}

std::unique_ptr<WebAccess> WebAccess::start(const QString& listen, SettingsStore& settings,
                                            Library& library, std::function<void()> save,
                                            std::function<web::LiveStatus()> status,
                                            QTextStream& out, QTextStream& err,
                                            const RecorderCounters* counters) {
    std::string problem;
    const auto entry = reinterpret_cast<WebModuleEntry>(
        modules::find("morrigalstane-web.so", MG_WEB_MODULE_ENTRY, problem));
    if (!entry) {
        err << QCoreApplication::translate("WebAccess", "web：无法加载网页模块：") << '\n'
            << QString::fromStdString(problem);
        return nullptr;
    }
    const WebModule* module = entry();
    const WebValues stored = RecorderSettings::readWeb(settings);
    const WebPageRequest request{listen,
                                 stored.token.toLatin1(),
                                 stored.metricsToken.toUtf8(),
                                 [&settings](const QByteArray& made) {
                                     RecorderSettings::writeWebToken(settings,
                                                                     QString::fromLatin1(made));
                                 },
                                 library,
                                 std::move(save),
                                 std::move(status),
                                 language(),
                                 counters};
    // Starts as a failure, so an outcome the module leaves unset is reported as a listen failure.
    auto outcome = WebModule::Outcome::CannotListen;
    QString url;
    QString error;
    WebPage* page = module->start(request, &outcome, &url, &error);
    switch (outcome) {
        case WebModule::Outcome::BadListen:
            err << QCoreApplication::translate("WebAccess", "web：“%1”不是 [ADDRESS:]PORT")
                       .arg(listen)
                << Qt::endl;
            return nullptr;
        case WebModule::Outcome::CannotListen:
            err << QCoreApplication::translate("WebAccess", "web：无法在 %1 上监听：%2")
                       .arg(listen, error)
                << Qt::endl;
            return nullptr;
        case WebModule::Outcome::Started:
            break;
    }
    out << "web: " << url << Qt::endl;
    return std::unique_ptr<WebAccess>(new WebAccess(page, module->stop));
}
