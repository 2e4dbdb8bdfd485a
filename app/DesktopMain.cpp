// Placeholder until the main window is built.
#include "app/DesktopMain.h"

#include <cstdio>

int runDesktop(int, char**) {
    std::fputs("desktop mode is not built yet\n", stderr);
    return 1;
}
