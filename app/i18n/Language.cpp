/*
 * Works out and applies the interface language, keeping the current language and its translator in
 * function-local statics. fromCode, fromUiLanguages and choose only pick a language. install swaps
 * the translator and records the choice, and current reads that choice back. Callers choose first,
 * then install.
 */
#include "app/i18n/Language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace i18n {

namespace {

// The language lives in a function-local static, so current() answers Chinese until the first
// install.
Language& currentSlot() {
    static Language language = Language::Chinese;
    return language;
}

// Holds the single translator that install put in. It is null while Chinese is current or after a
// failed load.
QTranslator*& translatorSlot() {
    static QTranslator* translator = nullptr;
    return translator;
}

// Matches "zh" alone or followed by '_' or '-', in any case: "ZH-tw" counts, "zhx" does not.
bool isChinese(const QString& code) {
    return code.compare(QStringLiteral("zh"), Qt::CaseInsensitive) == 0 ||
           code.startsWith(QStringLiteral("zh_"), Qt::CaseInsensitive) ||
           code.startsWith(QStringLiteral("zh-"), Qt::CaseInsensitive);
}

bool isEnglish(const QString& code) {
    return code.compare(QStringLiteral("en"), Qt::CaseInsensitive) == 0 ||
           code.startsWith(QStringLiteral("en_"), Qt::CaseInsensitive) ||
           code.startsWith(QStringLiteral("en-"), Qt::CaseInsensitive);
}

}  // namespace

// Only a code that is empty after trimming gives nullopt. "de_DE" gives English, so in choose any
// non-empty setting wins over the desktop's languages.
std::optional<Language> fromCode(const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty()) {
        return std::nullopt;
    }
    return isChinese(c) ? Language::Chinese : Language::English;
}

QString code(Language language) {
    return language == Language::Chinese ? QStringLiteral("zh_CN") : QStringLiteral("en");
}

// The list's order decides: ["de_DE", "zh_CN", "en"] skips German and returns Chinese.
Language fromUiLanguages(const QStringList& uiLanguages) {
    for (const QString& c : uiLanguages) {
        if (isChinese(c)) {
            return Language::Chinese;
        }
        if (isEnglish(c)) {
            return Language::English;
        }
    }
    return Language::English;
}

Language choose(const QString& option, const QString& setting, const QStringList& uiLanguages) {
    if (auto l = fromCode(option)) {
        return *l;
    }
    if (auto l = fromCode(setting)) {
        return *l;
    }
    return fromUiLanguages(uiLanguages);
}

QLocale interfaceLocale(Language language) {
    return language == Language::Chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                         : QLocale(QLocale::English, QLocale::UnitedStates);
}

// The old translator is removed and deleted first, so switching to Chinese leaves only the source
// texts. The language is recorded even when loading fails and false is returned.
bool install(Language language) {
    QTranslator*& installed = translatorSlot();
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    currentSlot() = language;
    if (language == Language::Chinese) {
        return true;  // the source texts
    }
    auto* translator = new QTranslator;
    if (!translator->load(QStringLiteral(":/i18n/morrigalstane_en.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

Language current() {
    return currentSlot();
}

}  // namespace i18n
