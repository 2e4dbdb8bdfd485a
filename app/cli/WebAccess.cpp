#include "app/cli/WebAccess.h"

#include <QLocale>

QString WebAccess::language() {
    // Chinese is the program's own language; English for users of another.
    const QLocale::Language l = QLocale().language();
    return l == QLocale::Chinese || l == QLocale::C ? QStringLiteral("zh") : QStringLiteral("en");
}
