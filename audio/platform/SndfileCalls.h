#pragma once
// The libsndfile calls SoundFileReader and SoundEncoder make. On Linux the library is loaded
// at the first call, so runs that only read the program's own WAV files
// never load it nor the codecs it brings (FLAC, Vorbis, Opus, MPEG); the
// Windows build links it.
#include <sndfile.h>

#include <QString>

namespace sndfile {

struct Calls {
    SNDFILE* (*open)(const char* path, int mode, SF_INFO* info);
    int (*close)(SNDFILE* file);
    const char* (*strerror)(SNDFILE* file);
    int (*command)(SNDFILE* file, int command, void* data, int size);
    sf_count_t (*readfFloat)(SNDFILE* file, float* frames, sf_count_t count);
    SNDFILE* (*openVirtual)(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user);
    sf_count_t (*writefShort)(SNDFILE* file, const short* frames, sf_count_t count);
};

// Null, with the reason in `problem`, when the library cannot be loaded.
const Calls* calls(QString* problem);

}  // namespace sndfile
