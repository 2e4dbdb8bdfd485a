#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/DesktopMain.h"

namespace {

constexpr const char* kModule = "morrigalstane-desktop.so";

std::filesystem::path programDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(".") : exe.parent_path();
}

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
    const std::filesystem::path dir = programDir();
    const std::filesystem::path candidates[] = {dir / kModule,
                                                dir / ".." / "lib" / "morrigalstane" / kModule};
    std::string errors;
    for (const auto& path : candidates) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            errors += std::string("  ") + dlerror() + "\n";
            continue;
        }
        using Run = int (*)(int, char**);
        auto run = reinterpret_cast<Run>(dlsym(handle, "morrigalstane_run_desktop"));
        if (run) {
            return run(argc, argv);  // the module stays loaded until the process ends
        }
        errors += "  " + path.string() + ": no desktop entry point\n";
    }
    std::fprintf(stderr, "morrigalstane: cannot load the desktop program:\n%s", errors.c_str());
    return 1;
}
