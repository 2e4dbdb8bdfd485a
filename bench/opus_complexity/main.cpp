// Opus at each complexity of libopus and packet length: the encoder's CPU
// per hour of recording, and how close the decoded speech stays to what
// went in.
//   bench_opus_complexity SPEECH.raw RATE BITS [kbit/s [minutes [complexities
//                         [packet ms [coded rates [coders]]]]]]
// SPEECH.raw: mono samples at RATE Hz of BITS (8: unsigned; 16: signed
// little-endian). The CPU is that of encoding `minutes` (10 by default) of
// the speech, repeated, scaled to an hour, for each coder ("celt": CELT
// alone; "silk": libopus's choice, SILK for speech; both by default), each
// complexity (0-10, or those listed: "0,5,10"), each packet length (20 ms,
// or those listed: "20,40,60") and each coded rate (RATE, or those listed:
// a lower one is converted to by the program's resampler first, its CPU
// counted). The quality is that of the speech once, decoded by opusdec at
// RATE (pre-skip and end trimmed by it) and compared sample for sample:
// SNR, the log-spectral distance (RMS over 20 ms Hann-windowed frames of
// the dB difference of the power spectra, frames within 50 dB of the
// loudest only, so pauses do not count), and the energy above 4, 8 and
// 12 kHz in those frames against their whole energy, decoded and (in
// brackets) in the speech.
#include <sys/resource.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/SoundEncoder.h"
#include "audio/platform/Resampler.h"
#include "audio/platform/SampleFormat.h"

namespace {

double threadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<double> samplesOf(const QByteArray& pcm, int bits) {
    std::vector<double> out;
    const auto* p = reinterpret_cast<const uint8_t*>(pcm.constData());
    if (bits == 8) {
        for (qsizetype i = 0; i < pcm.size(); ++i) {
            out.push_back((p[i] - 128) * 256.0);
        }
    } else {
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
            out.push_back(static_cast<int16_t>(p[i] | (p[i + 1] << 8)));
        }
    }
    return out;
}

// The Ogg Opus file of `pcm` (at `rate` Hz, of `bits`) coded as `f` says; at
// a lower coded rate the samples pass through the program's resampler first,
// a block at a time, as the encoder would take them.
QByteArray encoded(const QByteArray& pcm, int bits, int rate, const EncodeFormat& f) {
    SoundEncoder encoder;
    QString error;
    bool ok = encoder.begin(f, &error);
    const auto* p = reinterpret_cast<const uint8_t*>(pcm.constData());
    if (ok && f.sampleRate == rate) {
        ok = encoder.write(p, static_cast<size_t>(pcm.size()));
    } else if (ok) {
        Resampler resampler(rate, f.sampleRate, 1);
        constexpr size_t kBlock = 4096;
        const size_t width = static_cast<size_t>(bits / 8);
        const size_t count = static_cast<size_t>(pcm.size()) / width;
        std::vector<float> in;
        std::vector<float> out;
        std::vector<int16_t> coded;
        // The last pass has no input: the resampler gives what it still holds.
        for (size_t at = 0, n = 1; ok && n > 0; at += n) {
            n = std::min(kBlock, count - at);
            in.resize(n);
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* s = p + (at + i) * width;
                in[i] = bits == 8
                            ? static_cast<float>(s[0] - 128) / 128
                            : static_cast<float>(static_cast<int16_t>(s[0] | s[1] << 8)) / 32768;
            }
            out.clear();
            if (n > 0) {
                resampler.process(in.data(), n, out);
            } else {
                resampler.flush(out);
            }
            coded.resize(out.size());
            for (size_t i = 0; i < out.size(); ++i) {
                coded[i] = static_cast<int16_t>(
                    std::lround(std::clamp(out[i] * 32768.0f, -32768.0f, 32767.0f)));
            }
            ok = encoder.write(reinterpret_cast<const uint8_t*>(coded.data()), coded.size() * 2);
        }
    }
    const QByteArray file = ok ? encoder.finish(&error) : QByteArray();
    if (file.isEmpty()) {
        std::fprintf(stderr, "cannot encode: %s\n", qPrintable(error));
        std::exit(1);
    }
    return file;
}

std::vector<double> opusdec(const QString& path, int rate) {
    QProcess p;
    p.start("opusdec", {"--quiet", "--no-dither", "--rate", QString::number(rate), path, "-"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "opusdec failed\n");
        std::exit(1);
    }
    return samplesOf(p.readAllStandardOutput(), 16);
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Power spectrum of `count` samples from `at`, zero-padded to `size`.
std::vector<double> power(const std::vector<double>& x, size_t at, size_t count, size_t size) {
    std::vector<std::complex<double>> a(size);
    for (size_t i = 0; i < count; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) /
                                                 static_cast<double>(count - 1));
        a[i] = x[at + i] * hann;
    }
    fft(a);
    std::vector<double> p(size / 2 + 1);
    for (size_t k = 0; k < p.size(); ++k) {
        p[k] = std::norm(a[k]);
    }
    return p;
}

constexpr std::array<double, 3> kBandEdges{4000, 8000, 12000};

struct Quality {
    double snr = 0;
    double lsd = 0;
    long lengthDifference = 0;
    // dB of the energy above each of kBandEdges against the whole
    std::array<double, kBandEdges.size()> aboveDecoded{};
    std::array<double, kBandEdges.size()> aboveSource{};
};

Quality compare(const std::vector<double>& in, const std::vector<double>& out, int rate) {
    Quality q;
    q.lengthDifference = static_cast<long>(out.size()) - static_cast<long>(in.size());
    const size_t n = std::min(in.size(), out.size());
    double signal = 0;
    double noise = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += in[i] * in[i];
        noise += (in[i] - out[i]) * (in[i] - out[i]);
    }
    q.snr = 10 * std::log10(signal / std::max(noise, 1.0));
    const size_t frame = static_cast<size_t>(rate / 50);
    size_t size = 1;
    while (size < frame) {
        size <<= 1;
    }
    std::vector<double> energy;
    for (size_t at = 0; at + frame <= n; at += frame) {
        double e = 0;
        for (size_t i = 0; i < frame; ++i) {
            e += in[at + i] * in[at + i];
        }
        energy.push_back(e);
    }
    double loudest = 1;
    for (double e : energy) {
        loudest = std::max(loudest, e);
    }
    double sum = 0;
    long frames = 0;
    double wholeSource = 1;
    double wholeDecoded = 1;
    std::array<double, kBandEdges.size()> source{};
    std::array<double, kBandEdges.size()> decoded{};
    for (size_t f = 0; f < energy.size(); ++f) {
        if (energy[f] < loudest * 1e-5) {
            continue;
        }
        const auto a = power(in, f * frame, frame, size);
        const auto b = power(out, f * frame, frame, size);
        double d = 0;
        for (size_t k = 0; k < a.size(); ++k) {
            const double dA = 10 * std::log10(a[k] + 1.0);
            const double dB = 10 * std::log10(b[k] + 1.0);
            d += (dA - dB) * (dA - dB);
            wholeSource += a[k];
            wholeDecoded += b[k];
            const double hz = static_cast<double>(k) * rate / static_cast<double>(size);
            for (size_t e = 0; e < kBandEdges.size(); ++e) {
                if (hz >= kBandEdges[e]) {
                    source[e] += a[k];
                    decoded[e] += b[k];
                }
            }
        }
        sum += std::sqrt(d / static_cast<double>(a.size()));
        ++frames;
    }
    q.lsd = frames ? sum / static_cast<double>(frames) : 0;
    for (size_t e = 0; e < kBandEdges.size(); ++e) {
        q.aboveSource[e] = 10 * std::log10((source[e] + 1) / wholeSource);
        q.aboveDecoded[e] = 10 * std::log10((decoded[e] + 1) / wholeDecoded);
    }
    return q;
}

std::vector<int> numbers(int argc, char** argv, int at, const char* otherwise) {
    std::vector<int> out;
    for (const QString& c : QString::fromLocal8Bit(argc > at ? argv[at] : otherwise).split(u',')) {
        out.push_back(c.toInt());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s SPEECH.raw RATE BITS [kbit/s [minutes [complexities [packet ms "
                     "[coded rates [coders]]]]]]\n",
                     argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly) || in.size() == 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray speech = in.readAll();
    const SampleFormat sound{std::atoi(argv[2]), std::atoi(argv[3])};
    const int kbps = argc > 4 ? std::atoi(argv[4]) : 16;
    const int minutes = argc > 5 ? std::atoi(argv[5]) : 10;
    const std::vector<int> complexities = numbers(argc, argv, 6, "0,1,2,3,4,5,6,7,8,9,10");
    const std::vector<int> packets = numbers(argc, argv, 7, "20");
    const std::vector<int> codedRates =
        numbers(argc, argv, 8, QByteArray::number(sound.rate).constData());
    const QString coders = QString::fromLocal8Bit(argc > 9 ? argv[9] : "celt,silk");
    QByteArray timed;
    while (timed.size() < sound.bytesPerSecond() * 60 * minutes) {
        timed.append(speech.left(sound.bytesPerSecond() * 60 * minutes - timed.size()));
    }
    const std::vector<double> original = samplesOf(speech, sound.bits);
    QTemporaryDir dir;
    std::printf("%d Hz %d-bit, %d kbit/s; CPU over %d minutes, quality over %.0f s\n", sound.rate,
                sound.bits, kbps, minutes, static_cast<double>(original.size()) / sound.rate);
    std::printf(
        "coder\tcomplexity\tpacket ms\tcoded Hz\tCPU s per hour\tshare of a core\tkbit/s made\t"
        "SNR dB\tLSD dB\tsamples decoded - written\tdB above 4/8/12 kHz: decoded (speech)\n");
    for (const bool celt : {true, false}) {
        if (!coders.contains(celt ? QLatin1String("celt") : QLatin1String("silk"))) {
            continue;
        }
        for (const int c : complexities) {
            for (const int packet : packets) {
                for (const int coded : codedRates) {
                    EncodeFormat f;
                    f.opusCeltOnly = celt;
                    f.codec = Codec::Opus;
                    f.sampleRate = coded;
                    f.bits = coded == sound.rate ? sound.bits : 16;
                    f.opusKbps = kbps;
                    f.opusComplexity = c;
                    f.opusPacketMs = packet;
                    const double before = threadCpuSeconds();
                    encoded(timed, sound.bits, sound.rate, f);
                    const double perHour = (threadCpuSeconds() - before) * 60 / minutes;
                    const QByteArray file = encoded(speech, sound.bits, sound.rate, f);
                    const QString path = dir.filePath(
                        QStringLiteral("%1-%2-%3-%4.opus").arg(celt).arg(c).arg(packet).arg(coded));
                    QFile out(path);
                    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                        return 1;
                    }
                    out.close();
                    const Quality q = compare(original, opusdec(path, sound.rate), sound.rate);
                    const double made = file.size() * 8.0 / 1000 * sound.rate /
                                        static_cast<double>(original.size());
                    QString bands;
                    for (size_t e = 0; e < kBandEdges.size(); ++e) {
                        if (kBandEdges[e] < sound.rate / 2.0) {
                            bands += QStringLiteral("%1 (%2) ")
                                         .arg(q.aboveDecoded[e], 0, 'f', 1)
                                         .arg(q.aboveSource[e], 0, 'f', 1);
                        }
                    }
                    std::printf("%s\t%d\t%d\t%d\t%.2f\t%.4f %%\t%.1f\t%.2f\t%.2f\t%ld\t%s\n",
                                celt ? "CELT" : "SILK", c, packet, coded, perHour, perHour / 36,
                                made, q.snr, q.lsd, q.lengthDifference,
                                qPrintable(bands.trimmed()));
                    std::fflush(stdout);
                }
            }
        }
    }
    return 0;
}
