// Fills a records folder with a library of N entries (65,535 by default,
// the most the file can list) whose recordings all exist: hard links to a
// few short WAV files under the entries' names, so the folder costs only a
// few files' blocks.
//
//   bench_fill_library <records folder> [entries]
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "library/Library.h"
#include "recording/RecordingFiles.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_fill_library <records folder> [entries]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : Library::kMaxEntries;
    QDir().mkpath(dir);
    const QByteArray samples(8000, static_cast<char>(128));  // one second of silence
    // A file system allows only so many links to one file (65,000 on ext4):
    // a fresh original every 30,000 entries.
    constexpr int kLinksPerFile = 30000;
    const QString original = QDir(dir).filePath(QStringLiteral("original.wav"));
    Library library(dir);
    for (int i = 0; i < count; ++i) {
        if (i % kLinksPerFile == 0) {
            QFile::remove(original);
            QFile wav(original);
            if (!wav.open(QIODevice::WriteOnly) ||
                wav.write(wavHeader(samples.size()) + samples) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(original));
                return 1;
            }
        }
        const QString name = QStringLiteral("20260101-%1.wav").arg(i, 6, 10, QChar('0'));
        const QByteArray path = QFile::encodeName(QDir(dir).filePath(name));
        if (::link(QFile::encodeName(original).constData(), path.constData()) != 0 ||
            !library.AddEntry(name, QStringLiteral("2026-01-01"), QStringLiteral("12:00:00"),
                              QStringLiteral("00:00:01"), i % 3)) {
            std::fprintf(stderr, "cannot add %s\n", path.constData());
            return 1;
        }
    }
    QFile::remove(original);
    QString error;
    if (!library.SaveDatabase(&error)) {
        std::fprintf(stderr, "cannot save the library: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d entries in %s\n", count, qPrintable(library.databasePath()));
    return 0;
}
