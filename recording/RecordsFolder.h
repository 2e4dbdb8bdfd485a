#pragma once
// Where recordings and the library file live: the user's data folder +
// "/records", or `records` beside the program file where that is kept (see
// besideProgram). An installed program never keeps them beside itself (a
// system folder is no place for a user's recordings, even where root could
// write it). An explicit folder overrides both.
#include <QString>

class RecordsFolder {
public:
    // The folder to use, created if missing; "" with a reason when none works.
    static QString resolve(const QString& override, QString* error = nullptr);
    // The same with the two candidate folders given (for tests).
    static QString resolve(const QString& override, const QString& besideProgram,
                           const QString& fallback, QString* error = nullptr);

    // <program folder>/records where recordings are kept beside the program,
    // else "". On Windows: a program that is not installed. Elsewhere only
    // where an earlier run left a library there: a build tree is no place to
    // start keeping recordings (deleting the build would delete them).
    static QString besideProgram();
    // The same for a given program folder and system (for tests).
    static QString besideProgram(const QString& programDir, bool windows);
    static QString fallback();  // <AppLocalDataLocation>/records

    // True when the program folder `dir` belongs to an installed prefix: a
    // folder named "bin" (/usr/bin, /usr/local/bin, ~/.local/bin), one
    // under /usr, or on Windows one under the Program Files folders (named
    // by the ProgramFiles, ProgramFiles(x86) and ProgramW6432 variables) or
    // the user's programs folder (%LOCALAPPDATA%\Programs).
    static bool isInstalledProgramDir(const QString& dir);

    // True when `dir` exists or can be made, and a file can be created in it.
    static bool usable(const QString& dir);
    // The folder the program wants when none is usable: the explicit one,
    // else the last candidate tried.
    static QString wanted(const QString& override);
    // The system's words for why `dir` cannot be made or written.
    static QString problem(const QString& dir);
};
