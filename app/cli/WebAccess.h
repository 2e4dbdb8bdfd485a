#pragma once
// The web page of a running program (headless or desktop): its token kept
// in the settings, the server on the main thread and the line that tells
// where it is. Builds without Qt HttpServer (Windows) have no page: start()
// says so and returns null.
#include <QByteArray>
#include <QString>
#include <QTextStream>
#include <functional>
#include <memory>

#include "web/LiveStatus.h"

class Library;
class SettingsStore;

class WebAccess {
public:
    static inline const QString kWebToken = QStringLiteral("WebToken");
    static inline const QString kWebPort = QStringLiteral("WebPort");
    static inline const QString kWebAddress = QStringLiteral("WebAddress");

    ~WebAccess();

    // The stored token; one is made and stored when there is none yet.
    static QByteArray token(SettingsStore& settings);
    // "zh" or "en", as the program's own texts.
    static QString language();
    // Starts the page on `listen` ("[ADDRESS:]PORT") and prints
    // "web: URL" on `out`; null, with the reason on `err`, when it cannot.
    static std::unique_ptr<WebAccess> start(const QString& listen, SettingsStore& settings,
                                            Library& library, std::function<void()> save,
                                            std::function<web::LiveStatus()> status,
                                            QTextStream& out, QTextStream& err);

private:
    struct Page;
    explicit WebAccess(std::unique_ptr<Page> page);
    std::unique_ptr<Page> page_;
};
