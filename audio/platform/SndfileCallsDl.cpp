#include <dlfcn.h>

#include "audio/platform/SndfileCalls.h"

namespace sndfile {
namespace {

struct Loaded {
    Calls calls{};
    QString problem;
    bool ok = false;
};

template <typename F>
bool resolve(void* library, const char* name, F& into, QString& problem) {
    into = reinterpret_cast<F>(dlsym(library, name));
    if (!into) {
        problem = QStringLiteral("libsndfile has no %1").arg(QLatin1String(name));
    }
    return into != nullptr;
}

Loaded load() {
    Loaded l;
    void* library = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        l.problem =
            QStringLiteral("cannot load libsndfile: %1").arg(QString::fromLocal8Bit(dlerror()));
        return l;
    }
    Calls& c = l.calls;
    l.ok = resolve(library, "sf_open", c.open, l.problem) &&
           resolve(library, "sf_close", c.close, l.problem) &&
           resolve(library, "sf_strerror", c.strerror, l.problem) &&
           resolve(library, "sf_command", c.command, l.problem) &&
           resolve(library, "sf_readf_float", c.readfFloat, l.problem);
    return l;  // the library stays loaded until the process ends
}

}  // namespace

const Calls* calls(QString* problem) {
    static const Loaded loaded = load();
    if (!loaded.ok && problem) {
        *problem = loaded.problem;
    }
    return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace sndfile
