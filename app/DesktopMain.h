#pragma once
#include <QString>

// The desktop program: the main window and its companions, until the window closes.
int runDesktop(int argc, char** argv);

// Why the desktop program could not start: a text of the "DesktopLoader"
// context, said once the interface language is known, with %1 the detail.
struct DesktopFailure {
    const char* text = nullptr;
    QString detail;
};

// Loads the desktop module that lies beside the program (or in
// ../lib/morrigalstane when installed) and runs it; when it cannot, returns
// the exit code and says why in `failure`.
int launchDesktop(int argc, char** argv, DesktopFailure& failure);
