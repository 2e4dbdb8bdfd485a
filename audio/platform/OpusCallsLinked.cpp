/*
 * Returns a table of the directly linked libopus and libogg functions. It cannot fail, so
 * `problem` is ignored.
 */
#include "audio/platform/OpusCalls.h"

namespace opus_ogg {

const Calls* calls(QString*) {
    // The initializers must follow the member order of Calls.
    static const Calls linked{opus_encoder_create,  opus_encoder_ctl, opus_encode,
                              opus_encoder_destroy, opus_strerror,    opus_get_version_string,
                              ogg_stream_init,      ogg_stream_clear, ogg_stream_packetin,
                              ogg_stream_pageout,   ogg_stream_flush};
    return &linked;
}

}  // namespace opus_ogg
