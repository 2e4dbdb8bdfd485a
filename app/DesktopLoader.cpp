#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/DesktopMain.h"
#include "app/cli/ModuleFinder.h"

namespace {

constexpr const char* kModule = "morrigalstane-desktop.so";

// clang-format off
const char* const kNoDesktopSession = QT_TRANSLATE_NOOP("DesktopLoader", "没有桌面会话（未设置 DISPLAY 和 WAYLAND_DISPLAY）。\n不用窗口录音请使用：morrigalstane --headless");
// clang-format on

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

int launchDesktop(int argc, char** argv, DesktopFailure& failure) {
    if (!hasDisplay()) {
        failure.text = kNoDesktopSession;
        return 2;
    }
    std::string problem;
    using Run = int (*)(int, char**);
    if (auto run =
            reinterpret_cast<Run>(modules::find(kModule, "morrigalstane_run_desktop", problem))) {
        return run(argc, argv);  // the module stays loaded until the process ends
    }
    failure.text = QT_TRANSLATE_NOOP("DesktopLoader", "无法加载桌面程序：\n%1");
    failure.detail = QString::fromStdString(problem).trimmed();
    return 1;
}
