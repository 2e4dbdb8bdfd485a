// Fills a records folder with a library of N entries (65,535 by default,
// the most the file can list) whose recordings all exist: hard links to a
// few short WAV files under the entries' names, so the folder costs only a
// few files' blocks.
//
//   bench_fill_library <records folder> [entries] [varied]
//
// With "varied" the entries differ as a recorder's do: a recording every few
// minutes over months, lengths from seconds to minutes, a comment on some.
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "library/DateTimeTexts.h"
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
    const bool varied = argc > 3 && std::strcmp(argv[3], "varied") == 0;
    const DateTimeTexts texts = DateTimeTexts::system();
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
        const QDateTime at = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 217);
        const bool ok =
            ::link(QFile::encodeName(original).constData(), path.constData()) == 0 &&
            (varied
                 ? library.AddEntry(
                       name, texts.dateText(at.date()), texts.timeText(at.time()),
                       QTime(0, 0).addSecs(5 + (i * 37) % 600).toString(QStringLiteral("HH:mm:ss")),
                       i % 3)
                 : library.AddEntry(name, QStringLiteral("2026-01-01"), QStringLiteral("12:00:00"),
                                    QStringLiteral("00:00:01"), i % 3));
        if (!ok) {
            std::fprintf(stderr, "cannot add %s\n", path.constData());
            return 1;
        }
        if (varied && i % 7 == 0) {
            library.entries().back().setText(LibraryEntry::Comment,
                                             QStringLiteral("呼叫 %1 Alpha").arg(i % 1000));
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
