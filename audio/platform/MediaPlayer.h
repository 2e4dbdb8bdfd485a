#pragma once
// A media player that plays one WAV file by name: the library window's
// playback. Commands are made and notifications received on the main thread.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Reads the file and gets the output ready; false with errorText() set.
    virtual bool open(const QString& path) = 0;
    // Plays from the current position.
    virtual bool play() = 0;
    // Ends playback; the file stays open at the position reached.
    virtual void stop() = 0;
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    // Stops and releases the file and the output.
    virtual void close() = 0;

    // Milliseconds played so far and of the whole file (0 when nothing is open).
    virtual int64_t position() const = 0;
    virtual int64_t length() const = 0;

    QString errorText() const { return error_; }

    // Raised on the main thread whenever a play command ends: played to its
    // end, stopped, or failed while playing.
    std::function<void()> onNotify;

protected:
    QString error_;
};

// The sample data and format of a PCM WAV file.
struct PcmSound {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    QByteArray data;  // whole frames only

    int frameBytes() const { return channels * (bitsPerSample / 8); }
    int64_t frames() const { return frameBytes() ? data.size() / frameBytes() : 0; }
    int64_t framesToMs(int64_t frames) const { return sampleRate ? frames * 1000 / sampleRate : 0; }
};

// Loads a PCM WAV file (8 or 16 bits, one or two channels, any rate).
bool LoadPcmSound(const QString& path, PcmSound& out, QString* error);
