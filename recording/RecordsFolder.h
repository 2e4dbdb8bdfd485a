#pragma once
// Where recordings and the library file live: `records` beside the program
// file, or the user's data folder + "/records" when that cannot be used (an
// installed program in a read-only folder). An explicit folder overrides both.
#include <QString>

class RecordsFolder {
public:
    // The folder to use, created if missing; "" with a reason when none works.
    static QString resolve(const QString& override, QString* error = nullptr);
    // The same with the two candidate folders given (for tests).
    static QString resolve(const QString& override, const QString& besideProgram,
                           const QString& fallback, QString* error = nullptr);

    static QString besideProgram();  // <program folder>/records
    static QString fallback();       // <AppLocalDataLocation>/records

    // True when `dir` exists or can be made, and a file can be created in it.
    static bool usable(const QString& dir);
};
