/*
 * Builds two monitoring answers from one MonitorFacts snapshot. metricsText writes Prometheus text
 * families: the recorder's families come first when counters exist, followed by the library, disk,
 * volume and session gauges. health gives a JSON verdict with reasons. Both judge capture through
 * captureState, which compares the newest buffer time with nowMs against kStalledAfterMs.
 * closedVolumes derives entry counts from file sizes, so a scrape never opens a volume.
 */
#include "web/Metrics.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <utility>
#include <vector>

#include "library/Library.h"
#include "library/LibraryVolumes.h"

namespace web {
namespace {

using Samples = std::vector<std::pair<QByteArray, QByteArray>>;  // labels, value

// One metric family: its help and type lines, then one line per sample.
void family(QByteArray& out, const char* name, const char* type, const char* help,
            const Samples& samples) {
    // The HELP and TYPE lines are written even when a family has no samples, as the last-start
    // family can have none.
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
    for (const auto& [labels, value] : samples) {
        out += name;
        if (!labels.isEmpty()) {
            // Labels arrive already joined as name="value" pairs, for example
            // channel="left",reason="too_short".
            out += '{' + labels + '}';
        }
        out += ' ' + value + '\n';
    }
}

QByteArray number(uint64_t n) {
    return QByteArray::number(static_cast<qulonglong>(n));
}

// Index c here pairs with RecorderCounters::channels[c]: 0 is left, 1 is right and 2 is mono.
const char* const kChannelNames[3] = {"left", "right", "mono"};

QByteArray channelLabel(int c) {
    return QByteArray("channel=\"") + kChannelNames[c] + '"';
}

// A sample per channel, from `value`.
template <typename F>
Samples perChannel(const RecorderCounters& r, F value) {
    Samples s;
    // There are always three samples, so every channel appears even when its count is zero.
    for (int c = 0; c < 3; ++c) {
        s.emplace_back(channelLabel(c), value(r.channels[static_cast<size_t>(c)]));
    }
    return s;
}

// In the order of RecorderCounters::retentionRemoved.
const char* const kRetentionReasons[3] = {"age", "size", "free_space"};

void retentionFamilies(QByteArray& out, const RecorderCounters& r) {
    Samples recordings, bytes;
    // Each retention reason gives one sample to both families, with the same label in each.
    for (size_t i = 0; i < r.retentionRemoved.size(); ++i) {
        const QByteArray label = QByteArray("reason=\"") + kRetentionReasons[i] + '"';
        recordings.emplace_back(label, number(r.retentionRemoved[i].recordings));
        bytes.emplace_back(label, number(r.retentionRemoved[i].bytes));
    }
    family(out, "morrigalstane_retention_removed_total", "counter",
           "Recordings removed by retention, by reason.", recordings);
    family(out, "morrigalstane_retention_removed_bytes_total", "counter",
           "Bytes of recordings removed by retention, by reason.", bytes);
}

void recorderFamilies(QByteArray& out, const RecorderCounters& r) {
    using Ch = RecorderCounters::Channel;
    family(out, "morrigalstane_recordings_kept_total", "counter", "Recordings kept.",
           perChannel(r, [](const Ch& c) { return number(c.kept); }));
    Samples dropped;
    for (int c = 0; c < 3; ++c) {
        const Ch& ch = r.channels[static_cast<size_t>(c)];
        dropped.emplace_back(channelLabel(c) + ",reason=\"too_short\"", number(ch.droppedShort));
        dropped.emplace_back(channelLabel(c) + ",reason=\"write_failed\"",
                             number(ch.droppedFailed));
    }
    family(out, "morrigalstane_recordings_dropped_total", "counter",
           "Recordings not kept, by reason.", dropped);
    family(out, "morrigalstane_recorded_seconds_total", "counter", "Seconds of sound kept.",
           perChannel(r, [](const Ch& c) { return QByteArray::number(c.recordedMs / 1000.0); }));
    Samples last;
    for (int c = 0; c < 3; ++c) {
        // A zero start means the channel has no kept recording yet, so the channel is left out
        // rather than reported with a start of zero.
        if (const qint64 t = r.channels[static_cast<size_t>(c)].lastStart; t != 0) {
            last.emplace_back(channelLabel(c), QByteArray::number(t));
        }
    }
    family(out, "morrigalstane_last_recording_start_timestamp_seconds", "gauge",
           "Start of the latest kept recording.", last);
    family(out, "morrigalstane_capture_overruns_total", "counter",
           "Times sound was lost because the program did not keep up.", {{{}, number(r.overruns)}});
    family(out, "morrigalstane_device_losses_total", "counter",
           "Times the capture device went away.", {{{}, number(r.deviceLosses)}});
    family(out, "morrigalstane_device_reopenings_total", "counter",
           "Times a lost capture device was opened again.", {{{}, number(r.deviceReopenings)}});
    family(out, "morrigalstane_commands_run_total", "counter",
           "Commands started after kept recordings.", {{{}, number(r.commandsRun)}});
    family(out, "morrigalstane_commands_failed_total", "counter",
           "Commands after recordings that failed.", {{{}, number(r.commandsFailed)}});
    family(out, "morrigalstane_library_save_failures_total", "counter",
           "Saves of the library file that failed.", {{{}, number(r.librarySaveFailures)}});
    retentionFamilies(out, r);
}

// "delivering", "stalled", "lost" or "starting".
QString captureState(const RecorderCounters& r, qint64 nowMs) {
    // A lost device outranks the buffer clock, and a negative lastBufferMs means no buffer has
    // arrived since start.
    if (r.deviceLost) {
        return QStringLiteral("lost");
    }
    if (r.lastBufferMs < 0) {
        return QStringLiteral("starting");
    }
    // The test is strictly greater, so a gap of exactly 5000 ms still counts as delivering.
    return nowMs - r.lastBufferMs > kStalledAfterMs ? QStringLiteral("stalled")
                                                    : QStringLiteral("delivering");
}

}  // namespace

VolumeFacts closedVolumes(const QString& dir) {
    VolumeFacts out;
    // With no folder given, zero volumes and zero entries are returned without touching the disk.
    if (dir.isEmpty()) {
        return out;
    }
    for (const volumes::Volume& v : volumes::find(dir)) {
        const qint64 size = QFileInfo(QDir(dir).filePath(v.fileName)).size();
        ++out.volumes;
        // Entries are (size − header size) / entry size, rounded down. A file shorter than its
        // header, or one QFileInfo reports as size 0, counts as zero, and a partial trailing entry
        // is not counted.
        out.entries += std::max<qint64>(0, size - Library::kHeaderSize) / Library::kEntrySize;
    }
    return out;
}

QByteArray metricsText(const MonitorFacts& f) {
    QByteArray out;
    if (f.counters) {
        recorderFamilies(out, *f.counters);
        // capture_up is 1 only while capture is delivering; starting, stalled and lost all give 0.
        const bool up = captureState(*f.counters, f.nowMs) == QStringLiteral("delivering");
        family(out, "morrigalstane_capture_up", "gauge", "1 while capture delivers sound, else 0.",
               {{{}, up ? "1" : "0"}});
    }
    family(out, "morrigalstane_library_entries", "gauge", "Recordings listed in the library.",
           {{{}, QByteArray::number(f.entries)}});
    // The free-space family is written only when the space is known, and a value of -1 leaves it
    // out.
    if (f.freeBytes >= 0) {
        family(out, "morrigalstane_records_free_bytes", "gauge",
               "Bytes free for the program on the records folder's file system.",
               {{{}, QByteArray::number(f.freeBytes)}});
    }
    family(out, "morrigalstane_library_volumes", "gauge", "Closed volumes of the library.",
           {{{}, QByteArray::number(f.volumes.volumes)}});
    family(out, "morrigalstane_library_volume_entries", "gauge",
           "Recordings listed in the library's closed volumes.",
           {{{}, QByteArray::number(f.volumes.entries)}});
    family(out, "morrigalstane_web_sessions", "gauge", "Open sessions of the web page.",
           {{{}, QByteArray::number(f.sessions)}});
    return out;
}

QJsonObject health(const MonitorFacts& f, bool* ok) {
    QJsonArray reasons;
    QJsonObject out;
    if (f.counters) {
        // Each state other than delivering adds one reason. ok is true exactly when no reason was
        // added, so without counters health is always ok.
        const QString capture = captureState(*f.counters, f.nowMs);
        out.insert(QStringLiteral("capture"), capture);
        if (capture == QStringLiteral("lost")) {
            reasons.append(QStringLiteral("the capture device is gone; it is reopened every 5 s"));
        } else if (capture == QStringLiteral("stalled")) {
            reasons.append(QStringLiteral("capture has delivered no sound for over 5 s"));
        } else if (capture == QStringLiteral("starting")) {
            reasons.append(QStringLiteral("capture has not delivered sound yet"));
        }
    }
    *ok = reasons.isEmpty();
    out.insert(QStringLiteral("ok"), *ok);
    out.insert(QStringLiteral("reasons"), reasons);
    out.insert(QStringLiteral("entries"), f.entries);
    // Unknown free space is left out instead of being sent as -1.
    if (f.freeBytes >= 0) {
        out.insert(QStringLiteral("freeBytes"), f.freeBytes);
    }
    return out;
}

}  // namespace web
