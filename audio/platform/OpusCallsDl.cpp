/*
 * Fills the Opus call table by loading libopus and then libogg at the first request, once for the
 * whole process. fill() stops at the first library or function that fails and leaves the reason in
 * `problem`. loadOnce keeps either the table or that failure, so every later call returns the same
 * pointer or null with the same reason.
 */
#include "audio/platform/OpusCalls.h"
#include "audio/platform/SharedLibrary.h"

namespace opus_ogg {
namespace {

bool fill(Calls& c, QString& problem) {
    using shared_library::slot;
    // The && means libogg is tried only after libopus and all six of its functions have loaded. A
    // failure in either library makes loadOnce return null.
    return shared_library::load("libopus.so.0",
                                {{"opus_encoder_create", slot(c.encoderCreate)},
                                 {"opus_encoder_ctl", slot(c.encoderCtl)},
                                 {"opus_encode", slot(c.encode)},
                                 {"opus_encoder_destroy", slot(c.encoderDestroy)},
                                 {"opus_strerror", slot(c.strerror)},
                                 {"opus_get_version_string", slot(c.versionString)}},
                                problem) &&
           shared_library::load("libogg.so.0",
                                {{"ogg_stream_init", slot(c.streamInit)},
                                 {"ogg_stream_clear", slot(c.streamClear)},
                                 {"ogg_stream_packetin", slot(c.packetIn)},
                                 {"ogg_stream_pageout", slot(c.pageOut)},
                                 {"ogg_stream_flush", slot(c.flush)}},
                                problem);
}

}  // namespace

const Calls* calls(QString* problem) {
    return shared_library::loadOnce<Calls, fill>(problem);
}

}  // namespace opus_ogg
