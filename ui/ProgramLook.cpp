#include "ui/ProgramLook.h"

#include <QFile>
#include <QPalette>
#include <QStringList>
#include <QWidget>

// The pictures live in a static library, whose resource object the linker
// would drop: register them from this file, which every widget pulls in.
// Forms load ":/pictures/..." paths and name the font family before any of
// our functions run, hence the static initialiser.
static bool initialiseLook() {
    Q_INIT_RESOURCE(pictures);
    // Tried in order; the first installed one renders the text.
    QFont::insertSubstitutions(
        QString::fromUtf8(ProgramLook::kFontFamily),
        {QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
         QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
         QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN")});
    return true;
}
static const bool lookReady = initialiseLook();

namespace ProgramLook {

QColor colourFromValue(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QColor windowColour() {
    return colourFromValue(kWindowColourValue);
}

QColor panelColour() {
    return colourFromValue(kPanelColourValue);
}

QFont programFont() {
    (void)lookReady;
    QFont font(QString::fromUtf8(kFontFamily));
    font.setPixelSize(kFontPixelSize);
    return font;
}

namespace {
QString& pictureLanguageSlot() {
    static QString language;
    return language;
}
}  // namespace

void setPictureLanguage(const QString& language) {
    pictureLanguageSlot() = language;
}

QPixmap picture(const char* name) {
    const QString& language = pictureLanguageSlot();
    if (!language.isEmpty()) {
        const QString translated =
            QStringLiteral(":/pictures/%1/%2").arg(language, QString::fromLatin1(name));
        if (QFile::exists(translated)) {
            return QPixmap(translated);
        }
    }
    return QPixmap(QStringLiteral(":/pictures/") + QString::fromLatin1(name));
}

QIcon programIcon() {
    QIcon icon;
    for (const char* name : {"app_icon_16", "app_icon_24", "app_icon_32", "app_icon_48",
                             "app_icon_64", "app_icon_128", "app_icon_256"}) {
        icon.addPixmap(picture(name));
    }
    return icon;
}

void applyWindowLook(QWidget* window) {
    window->setFont(programFont());
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, windowColour());
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

}  // namespace ProgramLook
