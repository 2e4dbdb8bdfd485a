/*
 * Looks up a symbol in a shared module by trying the program's own directory, then the installed
 * library directory, in turn. It returns the first address found and appends each failed attempt
 * to the caller's `problem` text.
 */
#include "app/cli/ModuleFinder.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace modules {
namespace {

std::filesystem::path programDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If /proc/self/exe cannot be read, both candidate paths become relative to the working
    // directory.
    return ec ? std::filesystem::path(".") : exe.parent_path();
}

}  // namespace

void* find(const char* file, const char* symbol, std::string& problem) {
    const std::filesystem::path dir = programDir();
    const std::filesystem::path candidates[] = {dir / file,
                                                dir / ".." / "lib" / "morrigalstane" / file};
    for (const auto& path : candidates) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            problem += std::string("  ") + dlerror() + "\n";
            continue;
        }
        if (void* found = dlsym(handle, symbol)) {
            return found;
        }
        problem += "  " + path.string() + ": no " + symbol + "\n";
    }
    return nullptr;
}

}  // namespace modules
