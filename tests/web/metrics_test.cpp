// /metrics and /api/health from the counters: the text passes Prometheus's
// own checker (promtool) and carries the numbers given; health says what is
// wrong.
#include "web/Metrics.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "library/Library.h"
#include "library/Retention.h"
#include "tests/web/MetricsText.h"

namespace {

using mgtest::promtoolProblems;
using mgtest::sample;

// Counters with known contents: channel 1 appears as "right" and channel 0 as "left" in the
// expected text, and mono gets nothing, so it is listed at zero and has no start time.
RecorderCounters busyRecorder() {
    RecorderCounters r;
    // Durations are in milliseconds and summed per channel: 12,500 + 2,000 = 14,500 ms is the 14.5
    // recorded seconds expected for right, and the later start, 1,800,000,100, is its last start
    // timestamp.
    r.kept(1, QDateTime::fromSecsSinceEpoch(1'800'000'000), 12'500);
    r.kept(1, QDateTime::fromSecsSinceEpoch(1'800'000'100), 2'000);
    r.kept(0, QDateTime::fromSecsSinceEpoch(1'700'000'000), 61'000);
    // Each drop is counted under its channel and reason, so right/too_short and left/write_failed
    // each show 1.
    r.dropped(1, RecorderCounters::Drop::TooShort);
    r.dropped(0, RecorderCounters::Drop::WriteFailed);
    r.overruns = 3;
    r.deviceLosses = 2;
    r.deviceReopenings = 1;
    r.commandsRun = 4;
    r.commandsFailed = 1;
    r.librarySaveFailures = 5;
    // The last buffer is at 10,000 ms and the facts' now is 10,100 ms, only 100 ms apart, so
    // capture_up is expected to be 1.
    r.lastBufferMs = 10'000;
    // Two sweeps add up; each reason keeps its own count and bytes.
    retention::Outcome first;
    // Reason indexes the byReason array, and each slot holds a count and bytes. Age over both
    // sweeps sums to 3 + 1 = 4 files and 24,000 + 8,000 = 32,000 bytes; Size is never set and must
    // still appear as 0.
    first.byReason[static_cast<size_t>(retention::Reason::Age)] = {3, 24'000};
    first.byReason[static_cast<size_t>(retention::Reason::FreeSpace)] = {1, 500};
    retention::Outcome second;
    second.byReason[static_cast<size_t>(retention::Reason::Age)] = {1, 8'000};
    r.swept(first);
    r.swept(second);
    return r;
}

TEST(Metrics, PassPromtoolAndCarryTheCounters) {
    const RecorderCounters r = busyRecorder();
    // Fields in order: the counters, 42 library entries, 123,456,789 free bytes, 2 web sessions,
    // now at 10,100 ms, and closed volumes (3 volumes holding 196,605 entries).
    const web::MonitorFacts facts{&r, 42, 123456789, 2, 10'100, {3, 196'605}};
    const QByteArray text = web::metricsText(facts);
    // An empty string means promtool found nothing; on failure the whole text is printed.
    EXPECT_EQ(promtoolProblems(text), QString()) << text.constData();
    const std::pair<const char*, const char*> expected[] = {
        {"morrigalstane_recordings_kept_total{channel=\"right\"}", "2"},
        {"morrigalstane_recordings_kept_total{channel=\"left\"}", "1"},
        {"morrigalstane_recordings_kept_total{channel=\"mono\"}", "0"},
        {"morrigalstane_recordings_dropped_total{channel=\"right\",reason=\"too_short\"}", "1"},
        {"morrigalstane_recordings_dropped_total{channel=\"left\",reason=\"write_failed\"}", "1"},
        {"morrigalstane_recorded_seconds_total{channel=\"right\"}", "14.5"},
        {"morrigalstane_recorded_seconds_total{channel=\"left\"}", "61"},
        {"morrigalstane_last_recording_start_timestamp_seconds{channel=\"right\"}", "1800000100"},
        {"morrigalstane_capture_overruns_total", "3"},
        {"morrigalstane_device_losses_total", "2"},
        {"morrigalstane_device_reopenings_total", "1"},
        {"morrigalstane_commands_run_total", "4"},
        {"morrigalstane_commands_failed_total", "1"},
        {"morrigalstane_library_save_failures_total", "5"},
        {"morrigalstane_capture_up", "1"},
        {"morrigalstane_library_entries", "42"},
        {"morrigalstane_records_free_bytes", "123456789"},
        {"morrigalstane_web_sessions", "2"},
        {"morrigalstane_retention_removed_total{reason=\"age\"}", "4"},
        {"morrigalstane_retention_removed_total{reason=\"size\"}", "0"},
        {"morrigalstane_retention_removed_total{reason=\"free_space\"}", "1"},
        {"morrigalstane_retention_removed_bytes_total{reason=\"age\"}", "32000"},
        {"morrigalstane_retention_removed_bytes_total{reason=\"size\"}", "0"},
        {"morrigalstane_retention_removed_bytes_total{reason=\"free_space\"}", "500"},
        {"morrigalstane_library_volumes", "3"},
        {"morrigalstane_library_volume_entries", "196605"},
    };
    // sample() gives the value text of the named series, so values compare as exact strings such
    // as "14.5" and "32000".
    for (const auto& [series, value] : expected) {
        EXPECT_EQ(sample(text, series), value) << series;
    }
    EXPECT_EQ(
        sample(text, "morrigalstane_last_recording_start_timestamp_seconds{channel=\"mono\"}"),
        QString())
        << "no time for a channel that kept nothing";
}

TEST(Metrics, WithoutARecorderOnlyTheLibraryAndThePage) {
    // No recorder, 7 entries, free space -1 (not known), no sessions, now 0 and no volumes:
    // recorder series and free bytes must be absent, while the volume count is still given as 0.
    const web::MonitorFacts facts{nullptr, 7, -1, 0, 0, {}};
    const QByteArray text = web::metricsText(facts);
    EXPECT_EQ(promtoolProblems(text), QString()) << text.constData();
    EXPECT_EQ(sample(text, "morrigalstane_library_entries"), "7");
    EXPECT_FALSE(text.contains("morrigalstane_recordings_kept_total"));
    EXPECT_FALSE(text.contains("morrigalstane_records_free_bytes")) << "unknown, so not given";
    EXPECT_FALSE(text.contains("morrigalstane_retention_removed_total"))
        << "no recorder, no sweeps";
    EXPECT_EQ(sample(text, "morrigalstane_library_volumes"), "0");
}

// Volumes are counted by name, their entries by their files' sizes; the
// current list, a damaged copy and an unrelated file are no volumes.
TEST(Metrics, ClosedVolumesAndTheirEntries) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<const char*, int> lists[] = {
        {"database-20250101-20250301.dat", 3},
        {"database-20250302-20250401b.dat", 1},
        {"database-20250402-20250403.dat", 2},
        {"database.dat", 5},
    };
    for (const auto& [name, count] : lists) {
        Library list(dir.path(), name);
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(list.AddEntry(QStringLiteral("r%1.wav").arg(i), "2025-01-01", "10:00:00",
                                      "00:00:05", 0));
        }
        ASSERT_TRUE(list.SaveDatabase()) << name;
    }
    // A copy of the first volume under a damaged name; were it counted, the result would be 4
    // volumes and 9 entries instead of 3 and 6.
    ASSERT_TRUE(QFile::copy(dir.filePath("database-20250101-20250301.dat"),
                            dir.filePath("database-damaged-original-20250101-101010.dat")));
    // Expected: the three dated volumes with 3 + 1 + 2 = 6 entries, while database.dat's 5 entries
    // and the damaged copy's 3 stay out.
    const web::VolumeFacts v = web::closedVolumes(dir.path());
    EXPECT_EQ(v.volumes, 3);
    EXPECT_EQ(v.entries, 6);
    // A directory that does not exist yields no volumes rather than a failure.
    EXPECT_EQ(web::closedVolumes(dir.filePath("missing")).volumes, 0);
}

TEST(Health, SaysWhetherCaptureDeliversAndWhyNot) {
    struct Case {
        bool lost;
        qint64 lastBufferMs;
        qint64 nowMs;
        bool ok;
        const char* capture;
        const char* reason;  // a part of the one reason, or ""
    };
    // The boundary is exact: a buffer kStalledAfterMs old still counts as delivering, and one
    // millisecond more is stalled. A lastBufferMs of -1 means nothing delivered yet, and a lost
    // device wins even over a fresh buffer.
    const Case cases[] = {
        {false, 10'000, 10'200, true, "delivering", ""},
        {false, 10'000, 10'000 + web::kStalledAfterMs, true, "delivering", ""},
        {false, 10'000, 10'001 + web::kStalledAfterMs, false, "stalled", "no sound for over 5 s"},
        {false, -1, 10'000, false, "starting", "not delivered sound yet"},
        {true, 10'000, 10'200, false, "lost", "reopened every 5 s"},
    };
    for (const Case& c : cases) {
        RecorderCounters r;
        r.deviceLost = c.lost;
        r.lastBufferMs = c.lastBufferMs;
        // Starts opposite to the expected value, so the check proves health() wrote it.
        bool ok = !c.ok;
        const QJsonObject h = web::health({&r, 3, 1000, 0, c.nowMs, {}}, &ok);
        EXPECT_EQ(ok, c.ok) << c.capture;
        EXPECT_EQ(h.value("ok").toBool(), c.ok);
        EXPECT_EQ(h.value("capture").toString(), c.capture);
        const QJsonArray reasons = h.value("reasons").toArray();
        // A healthy answer has no reasons; an unhealthy one has exactly one.
        ASSERT_EQ(reasons.size(), c.ok ? 0 : 1) << c.capture;
        if (!c.ok) {
            EXPECT_TRUE(reasons[0].toString().contains(c.reason))
                << reasons[0].toString().toStdString();
        }
        // Entries and free bytes from the facts pass into the JSON whatever the capture state.
        EXPECT_EQ(h.value("entries").toInt(), 3);
        EXPECT_EQ(h.value("freeBytes").toInteger(), 1000);
    }
}

}  // namespace
