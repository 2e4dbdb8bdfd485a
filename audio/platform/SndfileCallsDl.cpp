#include "audio/platform/SharedLibrary.h"
#include "audio/platform/SndfileCalls.h"

namespace sndfile {
namespace {

struct Loaded {
    Calls calls{};
    QString problem;
    bool ok = false;
};

Loaded load() {
    using shared_library::slot;
    Loaded l;
    Calls& c = l.calls;
    l.ok = shared_library::load("libsndfile.so.1",
                                {{"sf_open", slot(c.open)},
                                 {"sf_close", slot(c.close)},
                                 {"sf_strerror", slot(c.strerror)},
                                 {"sf_command", slot(c.command)},
                                 {"sf_readf_float", slot(c.readfFloat)},
                                 {"sf_open_virtual", slot(c.openVirtual)},
                                 {"sf_writef_short", slot(c.writefShort)}},
                                l.problem);
    return l;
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
