#pragma once
// What a running recorder has done so far, for monitoring: plain numbers
// the controller, the capture handlers and the command runner add to on
// the main thread, and the web page's /metrics and /api/health read.
#include <QDateTime>
#include <QDeadlineTimer>
#include <array>
#include <cstdint>

namespace retention {
struct Outcome;
}

struct RecorderCounters {
    enum class Drop { TooShort, WriteFailed };

    struct Channel {
        uint64_t kept = 0;
        uint64_t droppedShort = 0;
        uint64_t droppedFailed = 0;
        uint64_t recordedMs = 0;  // of the kept recordings
        qint64 lastStart = 0;     // seconds since the epoch of the last kept one; 0: none
    };
    // By channel code: 0 left, 1 right, 2 one-channel.
    std::array<Channel, 3> channels;

    uint64_t overruns = 0;
    uint64_t deviceLosses = 0;
    uint64_t deviceReopenings = 0;
    uint64_t commandsRun = 0;
    uint64_t commandsFailed = 0;
    uint64_t librarySaveFailures = 0;

    // Retention's removals by its reason: age, total size, free space.
    struct Removed {
        uint64_t recordings = 0;
        uint64_t bytes = 0;
    };
    std::array<Removed, 3> retentionRemoved;

    bool deviceLost = false;
    qint64 lastBufferMs = -1;  // monotonic milliseconds; -1: none yet

    // The clock of lastBufferMs.
    static qint64 monotonicMs() { return QDeadlineTimer::current().deadline(); }

    void kept(int channel, const QDateTime& start, uint32_t lengthMs) {
        Channel& c = channels.at(static_cast<size_t>(channel));
        ++c.kept;
        c.recordedMs += lengthMs;
        c.lastStart = start.toSecsSinceEpoch();
    }
    void dropped(int channel, Drop why) {
        Channel& c = channels.at(static_cast<size_t>(channel));
        ++(why == Drop::TooShort ? c.droppedShort : c.droppedFailed);
    }
    void swept(const retention::Outcome& outcome);
};
