#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/DesktopMain.h"
#include "app/cli/ModuleFinder.h"

namespace {

constexpr const char* kModule = "morrigalstane-desktop.so";

// Without a display Qt would abort with a core dump; say what to do instead.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

}  // namespace

int launchDesktop(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "morrigalstane: no desktop session (DISPLAY and WAYLAND_DISPLAY are not "
                     "set).\nTo record without a window use: morrigalstane --headless\n");
        return 2;
    }
    std::string problem;
    using Run = int (*)(int, char**);
    if (auto run =
            reinterpret_cast<Run>(modules::find(kModule, "morrigalstane_run_desktop", problem))) {
        return run(argc, argv);  // the module stays loaded until the process ends
    }
    std::fprintf(stderr, "morrigalstane: cannot load the desktop program:\n%s", problem.c_str());
    return 1;
}
