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

int launchDesktop(int argc, char** argv) {
    // Started from Explorer, the console was made for this program alone:
    // the desktop program lets it go. Started from a prompt, it stays.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
    }
    const std::wstring path = programDir() + L"\\" + kModule;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        std::fprintf(stderr, "morrigalstane: cannot load the desktop program (%ls): error %lu\n",
                     path.c_str(), GetLastError());
        return 1;
    }
    using Run = int (*)(int, char**);
    auto run = reinterpret_cast<Run>(
        reinterpret_cast<void*>(GetProcAddress(module, "morrigalstane_run_desktop")));
    if (!run) {
        std::fprintf(stderr, "morrigalstane: %ls: no desktop entry point\n", path.c_str());
        return 1;
    }
    return run(argc, argv);  // the module stays loaded until the process ends
}
