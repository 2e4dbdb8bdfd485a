/* The Windows codec libraries on their own, without Qt: writes FLAC and Ogg
 * Opus through libsndfile into the folder given, reads each back through
 * libsndfile and checks its frames and samples. Built by scripts/test-windows.sh against the static libraries of
 * scripts/build-windows.sh and run under Wine; exit code 0 when all pass. */
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const double PI = 3.14159265358979323846;
enum { RATE = 8000, FRAMES = 3 * RATE + 123 }; /* not a whole number of Opus frames */

static short signal_[FRAMES];
static short back[FRAMES + 4096];
static int failures;

static void fail(const char* file, const char* what) {
    printf("FAIL %s: %s\n", file, what);
    failures++;
}

/* A speech-band chirp with a slow swell, so a lossy codec keeps its shape. */
static void make_signal(void) {
    for (int i = 0; i < FRAMES; i++) {
        double t = (double)i / RATE;
        double amp = 8000.0 * (0.6 + 0.4 * sin(2 * PI * 0.7 * t));
        signal_[i] = (short)lrint(amp * sin(2 * PI * (300.0 * t + 100.0 * t * t)));
    }
}

/* Signal-to-error ratio of what was read back, in dB. */
static double snr_db(sf_count_t n) {
    double sig = 0, err = 0;
    for (sf_count_t i = 0; i < n; i++) {
        double d = (double)back[i] - signal_[i];
        sig += (double)signal_[i] * signal_[i];
        err += d * d;
    }
    return err == 0 ? INFINITY : 10 * log10(sig / err);
}

static int write_sndfile(const char* path, int format) {
    SF_INFO info = {.samplerate = RATE, .channels = 1, .format = format};
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (!f) {
        fail(path, sf_strerror(NULL));
        return 0;
    }
    sf_count_t n = sf_writef_short(f, signal_, FRAMES);
    sf_close(f);
    if (n != FRAMES)
        fail(path, "short write");
    return n == FRAMES;
}

/* Reads the file back; FLAC must give the samples exactly, Opus as many
 * frames and the signal's shape (at least min_snr dB). */
static void check(const char* path, int major, double min_snr) {
    SF_INFO info = {0};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) {
        fail(path, sf_strerror(NULL));
        return;
    }
    sf_count_t n = sf_readf_short(f, back, sizeof back / sizeof back[0]);
    sf_close(f);
    double snr = snr_db(n < FRAMES ? n : FRAMES);
    printf("%s: %s, %d Hz, %d channel(s), %lld frames (wrote %d), %.1f dB\n", path,
           (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? "FLAC" : "Ogg", info.samplerate,
           info.channels, (long long)n, FRAMES, snr);
    if ((info.format & SF_FORMAT_TYPEMASK) != major)
        fail(path, "wrong container");
    if (info.samplerate != RATE || info.channels != 1)
        fail(path, "wrong rate or channels");
    if (n != FRAMES || info.frames != FRAMES)
        fail(path, "wrong number of frames");
    if (snr < min_snr)
        fail(path, "samples differ");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    char flac[1024], opus[1024];
    snprintf(flac, sizeof flac, "%s/check.flac", argv[1]);
    snprintf(opus, sizeof opus, "%s/check-sndfile.opus", argv[1]);
    printf("%s\n", sf_version_string());
    make_signal();
    if (write_sndfile(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16))
        check(flac, SF_FORMAT_FLAC, INFINITY);
    if (write_sndfile(opus, SF_FORMAT_OGG | SF_FORMAT_OPUS))
        check(opus, SF_FORMAT_OGG, 10);
    printf("%d failure(s)\n", failures);
    return failures ? 1 : 0;
}
