/*
 * Simulates a player. Each command is logged to calls, open loads the WAV through LoadPcmSound,
 * and the position moves only through setPosition or finish. stop while playing, and finish, post
 * the notification as a queued call on context_, so onNotify runs later from the event loop. Each
 * play increments generation_, and a posted notification whose generation no longer matches is
 * dropped, so an end from an earlier play never reaches a later one.
 */
#include "audio/platform/sim/SimPlayback.h"

#include <QMetaObject>

SimPlayback::SimPlayback() : context_(std::make_unique<QObject>()) {}

SimPlayback::~SimPlayback() = default;

bool SimPlayback::open(const QString& path) {
    close();
    calls << QStringLiteral("open %1").arg(path);
    if (failOpen) {
        error_ = QStringLiteral("open failed");
        return false;
    }
    if (!LoadPcmSound(path, sound_, &error_)) {
        return false;
    }
    path_ = path;
    isOpen_ = true;
    position_ = 0;
    return true;
}

bool SimPlayback::play() {
    calls << QStringLiteral("play");
    if (failPlay || !isOpen_) {
        error_ = QStringLiteral("play failed");
        return false;
    }
    ++generation_;
    playing_ = true;
    paused_ = false;
    return true;
}

void SimPlayback::stop() {
    calls << QStringLiteral("stop");
    if (playing_) {
        playing_ = false;
        paused_ = false;
        post();  // an aborted play notifies too
    }
}

bool SimPlayback::pause() {
    calls << QStringLiteral("pause");
    // Pausing marks paused only while playing; resume reports whether the player was paused.
    paused_ = playing_;
    return playing_;
}

bool SimPlayback::resume() {
    calls << QStringLiteral("resume");
    const bool was = paused_;
    paused_ = false;
    return was;
}

void SimPlayback::close() {
    if (!isOpen_) {
        return;
    }
    calls << QStringLiteral("close");
    playing_ = false;
    paused_ = false;
    isOpen_ = false;
    position_ = 0;
    sound_ = PcmSound{};
    path_.clear();
}

void SimPlayback::finish() {
    if (!playing_) {
        return;
    }
    position_ = length();
    playing_ = false;
    paused_ = false;
    post();
}

void SimPlayback::post() {
    const uint64_t generation = generation_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, generation] {
            if (generation == generation_ && onNotify) {
                onNotify();
            }
        },
        Qt::QueuedConnection);
}
