#include "app/cli/WebAccess.h"

#include <QLocale>

#include "app/settings/SettingsStore.h"
#include "web/WebAuth.h"

QByteArray WebAccess::token(SettingsStore& settings) {
    const std::optional<QString> stored = settings.text(kWebToken);
    if (stored && stored->size() >= 32) {
        return stored->toLatin1();
    }
    const QByteArray made = web::makeSecret();
    settings.setText(kWebToken, QString::fromLatin1(made));
    settings.sync();
    return made;
}

QString WebAccess::language() {
    // Chinese is the program's own language; English for users of another.
    const QLocale::Language l = QLocale().language();
    return l == QLocale::Chinese || l == QLocale::C ? QStringLiteral("zh") : QStringLiteral("en");
}

std::unique_ptr<WebAccess> WebAccess::start(const QString& listen, SettingsStore& settings,
                                            Library& library, std::function<void()> save,
                                            std::function<web::LiveStatus()> status,
                                            QTextStream& out, QTextStream& err) {
    web::WebOptions options;
    if (!web::WebServer::parseListen(listen, &options.address, &options.port)) {
        err << "web: \"" << listen << "\" is not [ADDRESS:]PORT" << Qt::endl;
        return nullptr;
    }
    options.token = token(settings);
    options.language = language();
    auto access = std::make_unique<WebAccess>(library, std::move(save), std::move(status), options);
    QString error;
    if (!access->server.start(&error)) {
        err << "web: cannot listen on " << listen << ": " << error << Qt::endl;
        return nullptr;
    }
    out << "web: " << access->server.url() << Qt::endl;
    return access;
}
