#pragma once
// The libsndfile calls SoundFileReader makes. On Linux the library is loaded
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
};

// Null, with the reason in `problem`, when the library cannot be loaded.
const Calls* calls(QString* problem);

}  // namespace sndfile
