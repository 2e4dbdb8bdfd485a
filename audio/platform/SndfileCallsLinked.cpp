/*
 * Returns the directly linked libsndfile functions in Calls member order. It never fails.
 */
#include "audio/platform/SndfileCalls.h"

namespace sndfile {

const Calls* calls(QString*) {
    static const Calls linked{sf_open, sf_close, sf_strerror, sf_command, sf_readf_float,
                                sf_open_virtual, sf_writef_short};
    return &linked;
}

}  // namespace sndfile
