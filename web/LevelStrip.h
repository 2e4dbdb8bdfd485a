#pragma once
// A recording's levels for the page's strip: one peak per 100 ms, 0 for
// silence to 255 for the loudest sample, computed once per recording and
// kept (a recording never changes once it is in the library).
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <list>

namespace web {

// The peaks of a sound file: a PCM WAV file (8-bit unsigned or 16-bit
// signed) as it is, any other through libsndfile (FLAC, Ogg Opus, ...);
// any rate, one or two channels (a WAV any count); false when the file
// cannot be read, or when `stop` was set before the end.
bool computePeaks(const QString& path, int stepMs, QByteArray* peaks,
                  const std::atomic<bool>* stop = nullptr);

class LevelStrips {
public:
    static constexpr int kStepMs = 100;
    static constexpr size_t kKept = 64;

    // One file's peaks, with the size and time of change they were read at.
    struct Strip {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        QByteArray peaks;
        bool ok = false;  // the file could be read
    };

    // The file's strip as it is now. Touches nothing kept: any thread.
    static Strip compute(const QString& path, const std::atomic<bool>* stop = nullptr);
    // {"step", "peaks": base64} as the page reads a strip.
    static QJsonObject json(const QByteArray& peaks);

    // The kept peaks of the file while it has not changed; null otherwise.
    const QByteArray* kept(const QString& path);
    // Keeps a computed strip; its peaks, or null when the file could not be
    // read.
    const QByteArray* keep(Strip strip);
    // The kept peaks, or those computed now and kept.
    const QByteArray* peaksOf(const QString& path);

private:
    std::list<Strip> strips_;  // the last asked first
};

}  // namespace web
