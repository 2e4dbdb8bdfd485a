#pragma once
// Where recordings and the library file live: `records` beside the program
// file, or the user's data folder + "/records" when that cannot be used or
// the program is an installed one (a system folder is no place for a user's
// recordings, even where root could write it). An explicit folder overrides
// both.
#include <QString>

class RecordsFolder {
public:
    // The folder to use, created if missing; "" with a reason when none works.
    static QString resolve(const QString& override, QString* error = nullptr);
    // The same with the two candidate folders given (for tests).
    static QString resolve(const QString& override, const QString& besideProgram,
                           const QString& fallback, QString* error = nullptr);

    // <program folder>/records; "" for an installed program.
    static QString besideProgram();
    static QString fallback();  // <AppLocalDataLocation>/records

    // True when the program folder `dir` belongs to an installed prefix: a
    // folder named "bin" (/usr/bin, /usr/local/bin, ~/.local/bin) or one
    // under /usr.
    static bool isInstalledProgramDir(const QString& dir);

    // True when `dir` exists or can be made, and a file can be created in it.
    static bool usable(const QString& dir);
    // The folder the program wants when none is usable: the explicit one,
    // else the last candidate tried.
    static QString wanted(const QString& override);
    // The system's words for why `dir` cannot be made or written.
    static QString problem(const QString& dir);
};
