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
