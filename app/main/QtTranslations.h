#pragma once
// Qt's own texts (the file dialog, standard buttons, input boxes) in the
// interface language, from the translations Qt installs.
#include <QLocale>

// Replaces Qt's translations installed earlier by those for `locale`.
// False when none are installed for it (Qt's texts stay English).
bool installQtTranslations(const QLocale& locale);
