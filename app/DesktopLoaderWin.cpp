// Windows: the desktop module is morrigalstane-desktop.dll beside the program.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/DesktopMain.h"

namespace {

constexpr const wchar_t* kModule = L"morrigalstane-desktop.dll";

std::wstring programDir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

}  // namespace

int launchDesktop(int argc, char** argv, DesktopFailure& failure) {
    // Started from Explorer, the console was made for this program alone:
    // the desktop program lets it go. Started from a prompt, it stays.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
    }
    const std::wstring path = programDir() + L"\\" + kModule;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        failure.text = QT_TRANSLATE_NOOP("DesktopLoader", "无法加载桌面程序：\n%1");
        failure.detail =
            QStringLiteral("%1 (%2)").arg(QString::fromStdWString(path)).arg(GetLastError());
        return 1;
    }
    using Run = int (*)(int, char**);
    auto run = reinterpret_cast<Run>(
        reinterpret_cast<void*>(GetProcAddress(module, "morrigalstane_run_desktop")));
    if (!run) {
        failure.text = QT_TRANSLATE_NOOP("DesktopLoader", "%1：没有桌面入口");
        failure.detail = QString::fromStdWString(path);
        return 1;
    }
    return run(argc, argv);  // the module stays loaded until the process ends
}
