#pragma once
// Whether recordings can be written: after a write into the records folder
// fails (a full disk), nothing new is started there; every few seconds a
// probe (a temporary file, cleaned at start like any left by a kill) writes a
// second of sound, and once that succeeds recording goes on by itself: a
// small probe, so that the room for one short recording is enough.
#include <QString>
#include <cstdint>

class WriteHealth {
public:
    static constexpr uint32_t kProbeEveryMs = 2000;
    static constexpr int kProbeBytes = 8000;

    bool blocked() const { return blocked_; }
    // A write failed at `tick`; true the first time (then the user is told).
    bool failed(uint32_t tick);
    // While blocked, probes `dir` when one is due at `tick`; true once, when
    // the probe succeeds and recording may go on.
    bool probe(const QString& dir, uint32_t tick);
    // A new file of `bytes` bytes can be written in `dir` (it is removed).
    static bool canWrite(const QString& dir, int bytes);

private:
    bool blocked_ = false;
    uint32_t nextProbe_ = 0;
};
