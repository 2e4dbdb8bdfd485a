#pragma once
// The libopus and libogg calls the Opus encoder makes. As with libsndfile,
// Linux loads them at the first Opus recording, so other runs start without
// them; the Windows build links them.
#include <ogg/ogg.h>
#include <opus.h>

#include <QString>

namespace opus_ogg {

struct Calls {
    OpusEncoder* (*encoderCreate)(opus_int32 rate, int channels, int application, int* error);
    int (*encoderCtl)(OpusEncoder* encoder, int request, ...);
    opus_int32 (*encode)(OpusEncoder* encoder, const opus_int16* pcm, int frames,
                         unsigned char* data, opus_int32 maxBytes);
    void (*encoderDestroy)(OpusEncoder* encoder);
    const char* (*strerror)(int error);
    const char* (*versionString)();
    int (*streamInit)(ogg_stream_state* stream, int serial);
    int (*streamClear)(ogg_stream_state* stream);
    int (*packetIn)(ogg_stream_state* stream, ogg_packet* packet);
    int (*pageOut)(ogg_stream_state* stream, ogg_page* page);
    int (*flush)(ogg_stream_state* stream, ogg_page* page);
};

// Null, with the reason in `problem`, when a library cannot be loaded.
const Calls* calls(QString* problem);

}  // namespace opus_ogg
