#pragma once
// The interface language: Chinese (the source texts) or English (the
// translation). Only what is shown changes; the texts the program writes into
// its files never do, and the locale's date and time formats stay the
// system's whatever the interface language.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/settings/SettingKeys.h"

namespace i18n {

enum class Language { Chinese, English };

// The settings value that chooses the language (the command line's
// --language comes before it).
inline const QString kSettingName = settings::kLanguage.qname();

// A language code ("zh_CN", "zh-TW", "en", "de_DE", ...): any Chinese code
// gives Chinese, every other non-empty one English (the only translation).
// nullopt for an empty code.
std::optional<Language> fromCode(const QString& code);

// "zh_CN" or "en".
QString code(Language language);

// The first of the desktop's interface languages that has a translation
// (Chinese or English) wins; none of them: English.
Language fromUiLanguages(const QStringList& uiLanguages);

// The command-line option, else the settings value, else the desktop's
// languages (QLocale::uiLanguages()).
Language choose(const QString& option, const QString& setting, const QStringList& uiLanguages);

// The locale whose language Qt's own dialogs should speak. It is never made
// the default locale: dates and times in files follow the system's locale.
QLocale interfaceLocale(Language language);

// Installs the program's translation for `language` into the running
// application (none is needed for Chinese) and remembers the language.
// False when the translation could not be loaded.
bool install(Language language);

// The language installed last (Chinese before any install).
Language current();

}  // namespace i18n
