#pragma once
// The recorder as monitoring sees it: /metrics in the Prometheus text
// format, and /api/health, a small JSON that says whether all is well and
// why not. Plain functions over the counters and a few numbers read when
// asked.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "recording/RecorderCounters.h"

namespace web {

// The library's closed volumes (see LibraryVolumes.h).
struct VolumeFacts {
    int volumes = 0;
    qint64 entries = 0;  // listed in them all
};

// The volumes in `dir`; their entries told by their files' sizes, so a
// scrape reads no volume.
VolumeFacts closedVolumes(const QString& dir);

struct MonitorFacts {
    const RecorderCounters* counters = nullptr;  // null: no recorder behind the page
    qint64 entries = 0;                          // in the library
    qint64 freeBytes = -1;                       // on the records folder's file system; -1 unknown
    int sessions = 0;                            // open web sessions
    qint64 nowMs = 0;                            // monotonic, the clock of counters->lastBufferMs
    VolumeFacts volumes;
};

// Capture that has delivered nothing for this long has stalled.
inline constexpr qint64 kStalledAfterMs = 5000;

QByteArray metricsText(const MonitorFacts& facts);

// {"ok": bool, "reasons": [...], "capture": ..., ...}; `ok` as its field.
QJsonObject health(const MonitorFacts& facts, bool* ok);

}  // namespace web
