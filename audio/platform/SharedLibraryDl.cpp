/*
 * Opens a shared library with dlopen, resolving its symbols at once and keeping them local, then
 * looks up each requested function into its slot. The handle is not closed.
 */
#include <dlfcn.h>

#include "audio/platform/SharedLibrary.h"

namespace shared_library {

bool load(const char* soname, std::initializer_list<std::pair<const char*, void**>> functions,
          QString& problem) {
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        problem = QStringLiteral("cannot load %1: %2")
                      .arg(QLatin1String(soname), QString::fromLocal8Bit(dlerror()));
        return false;
    }
    // Stops at the first missing function; slots filled before it keep their values.
    for (const auto& [name, into] : functions) {
        *into = dlsym(library, name);
        if (!*into) {
            problem =
                QStringLiteral("%1 has no %2").arg(QLatin1String(soname), QLatin1String(name));
            return false;
        }
    }
    return true;
}

}  // namespace shared_library
