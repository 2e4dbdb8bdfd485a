// CPU time and size of an hour of speech in each recording format: the
// work the encoder thread does at the end of an hour-long recording, and
// its share of a core over that hour.
//   bench_encode_hour SPEECH.raw [RATE BITS [folder [runs]]]
// SPEECH.raw: mono samples at RATE Hz (8000 by default) of BITS (8:
// unsigned, the default; 16: signed little-endian), repeated to fill the hour.
// Each format is written `runs` times (1 by default) and the least CPU time
// is shown: other work on the machine only ever adds to it.
#include <sys/resource.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "recording/RecordingEncoder.h"

namespace {

double threadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QByteArray hourOf(const QByteArray& speech, const SampleFormat& sound) {
    const qsizetype kHour = sound.bytesPerSecond() * 3600;
    QByteArray out;
    out.reserve(kHour);
    while (out.size() < kHour) {
        out.append(speech.left(kHour - out.size()));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SPEECH.raw [RATE BITS [folder [runs]]]\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly) || in.size() == 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    SampleFormat sound;
    if (argc > 3) {
        sound = {std::atoi(argv[2]), std::atoi(argv[3])};
    }
    if (!sound.supported()) {
        std::fprintf(stderr, "%d Hz %d-bit is not a recording format\n", sound.rate, sound.bits);
        return 2;
    }
    const QByteArray hour = hourOf(in.readAll(), sound);
    QTemporaryDir temp;
    const QString dir = argc > 4 ? QString::fromLocal8Bit(argv[4]) : temp.path();
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    std::printf("%d Hz %d-bit\n", sound.rate, sound.bits);
    std::printf("format\tkbit/s\tCPU s per hour\tshare of a core\tMB per hour\n");
    const struct {
        RecordingFormat::Kind kind;
        int kbps;
    } cases[] = {{RecordingFormat::Kind::Wav, 0},
                 {RecordingFormat::Kind::Flac, 0},
                 {RecordingFormat::Kind::Opus, 16},
                 {RecordingFormat::Kind::Opus, 8},
                 {RecordingFormat::Kind::Opus, 32}};
    int n = 0;
    for (const auto& c : cases) {
        double cpu = 0;
        QString fileName;
        for (int run = 0; run < runs; ++run) {
            PcmRecording pcm;
            pcm.dir = dir;
            pcm.info.date = QStringLiteral("2026-01-01");
            pcm.info.time = QStringLiteral("00:%1:%2")
                                .arg(n / 60, 2, 10, QChar('0'))
                                .arg(n % 60, 2, 10, QChar('0'));
            ++n;
            pcm.info.format.kind = c.kind;
            pcm.info.format.opusKbps = c.kbps;
            pcm.info.sound = sound;
            pcm.info.fileName =
                plainRecordFileName(pcm.info.date, pcm.info.time, pcm.info.format.suffix());
            pcm.samples = hour;
            QString error;
            const double before = threadCpuSeconds();
            const bool ok =
                c.kind == RecordingFormat::Kind::Wav
                    ? writeRecordingFile(dir, fileName = pcm.info.fileName, pcm.info.date,
                                         pcm.info.time, hour, systemRandom(), &error, true, sound)
                    : writeEncodedRecording(pcm, fileName, systemRandom(), &error);
            const double spent = threadCpuSeconds() - before;
            if (!ok) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(pcm.info.format.name()),
                             qPrintable(error));
                return 1;
            }
            cpu = run == 0 ? spent : std::min(cpu, spent);
            if (run + 1 < runs) {
                QFile::remove(QDir(dir).filePath(fileName));
            }
        }
        const double mb = static_cast<double>(QFileInfo(QDir(dir).filePath(fileName)).size()) / 1e6;
        std::printf("%s\t%s\t%.2f\t%.4f %%\t%.2f\n", qPrintable(RecordingFormat{c.kind}.name()),
                    c.kbps ? qPrintable(QString::number(c.kbps)) : "-", cpu, cpu / 3600 * 100, mb);
        std::fflush(stdout);
    }
    return 0;
}
