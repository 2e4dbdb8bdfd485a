/*
 * Loads libsndfile at the first request and resolves the seven functions in Calls. loadOnce keeps
 * either the table or the failure for the rest of the process.
 */
#include "audio/platform/SharedLibrary.h"
#include "audio/platform/SndfileCalls.h"

namespace sndfile {
namespace {

bool fill(Calls& c, QString& problem) {
    using shared_library::slot;
    // A single missing function fails the whole load, so loadOnce never hands out a partly filled
    // table.
    return shared_library::load("libsndfile.so.1",
                                {{"sf_open", slot(c.open)},
                                 {"sf_close", slot(c.close)},
                                 {"sf_strerror", slot(c.strerror)},
                                 {"sf_command", slot(c.command)},
                                 {"sf_readf_float", slot(c.readfFloat)},
                                 {"sf_open_virtual", slot(c.openVirtual)},
                                 {"sf_writef_short", slot(c.writefShort)}},
                                problem);
}

}  // namespace

const Calls* calls(QString* problem) {
    return shared_library::loadOnce<Calls, fill>(problem);
}

}  // namespace sndfile
