#pragma once
// A recording's levels for the page's strip: one peak per 100 ms, 0 for
// silence to 255 for the loudest sample, computed once per recording and
// kept (a recording never changes once it is in the library).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <list>

namespace web {

// The peaks of a sound file: a PCM WAV file (8-bit unsigned or 16-bit
// signed) as it is, any other through libsndfile (FLAC, Ogg Opus, ...);
// any rate, one or two channels (a WAV any count); false when the file
// cannot be read.
bool computePeaks(const QString& path, int stepMs, QByteArray* peaks);

class LevelStrips {
public:
    static constexpr int kStepMs = 100;
    static constexpr size_t kKept = 64;

    // The kept peaks of the file, computed at the first ask; null when the
    // file cannot be read.
    const QByteArray* peaksOf(const QString& path);

private:
    struct Strip {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        QByteArray peaks;
    };
    std::list<Strip> strips_;  // the last asked first
};

}  // namespace web
