#pragma once
// A simulated media player for deterministic tests: it reads the WAV file as
// the real one does, but time stands still until the test moves it. Its end
// is posted to the main thread like the real player's.
#include <QObject>
#include <QStringList>
#include <memory>

#include "audio/platform/MediaPlayer.h"

class SimPlayback : public MediaPlayer {
public:
    SimPlayback();
    ~SimPlayback() override;

    bool open(const QString& path) override;
    bool play() override;
    void stop() override;
    bool pause() override;
    bool resume() override;
    void close() override;
    int64_t position() const override { return position_; }
    int64_t length() const override { return isOpen_ ? sound_.framesToMs(sound_.frames()) : 0; }

    // Test controls.
    void setPosition(int64_t ms) { position_ = ms; }
    // Plays to the end: the position reaches the length and the end is posted.
    void finish();
    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    QString openedPath() const { return path_; }

    // Failure injection: the next commands fail with this text.
    bool failOpen = false;
    bool failPlay = false;

    // Every command in order: "open <path>", "play", "stop", "pause", "resume", "close".
    QStringList calls;

private:
    void post();

    PcmSound sound_;
    QString path_;
    bool isOpen_ = false;
    bool playing_ = false;
    bool paused_ = false;
    int64_t position_ = 0;
    uint64_t generation_ = 0;
    std::unique_ptr<QObject> context_;
};
