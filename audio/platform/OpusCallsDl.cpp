#include "audio/platform/OpusCalls.h"
#include "audio/platform/SharedLibrary.h"

namespace opus_ogg {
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
    l.ok = shared_library::load("libopus.so.0",
                                {{"opus_encoder_create", slot(c.encoderCreate)},
                                 {"opus_encoder_ctl", slot(c.encoderCtl)},
                                 {"opus_encode", slot(c.encode)},
                                 {"opus_encoder_destroy", slot(c.encoderDestroy)},
                                 {"opus_strerror", slot(c.strerror)},
                                 {"opus_get_version_string", slot(c.versionString)}},
                                l.problem) &&
           shared_library::load("libogg.so.0",
                                {{"ogg_stream_init", slot(c.streamInit)},
                                 {"ogg_stream_clear", slot(c.streamClear)},
                                 {"ogg_stream_packetin", slot(c.packetIn)},
                                 {"ogg_stream_pageout", slot(c.pageOut)},
                                 {"ogg_stream_flush", slot(c.flush)}},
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

}  // namespace opus_ogg
