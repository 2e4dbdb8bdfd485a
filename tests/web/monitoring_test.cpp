// The built program with --headless --web, as a monitor sees it: /metrics
// answers a Bearer token (the web token or the separate metrics token) in a
// text promtool accepts, with the recordings it keeps, what retention
// removed and the library's volumes; /api/health says whether capture
// delivers, and why not once the sound server is gone.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/PulseServer.h"
#include "tests/web/MetricsText.h"
#include "tests/web/RawHttp.h"

namespace {

constexpr int kSafetyMs = 60000;  // only stops a broken run from hanging
constexpr char kMetricsToken[] = "monitoring-only-0123456789";

// One channel; speech makes a recording, a second of quiet ends it.
// Recordings older than 30 days go.
constexpr char kSettings[] =
    "[General]\nMixerMode=0\nMStart=8000\nMStop=2000\nMBreak=1\nMCancel=1\n"
    "MetricsToken=monitoring-only-0123456789\nKeepDays=30\n";
constexpr char kOldRecording[] = "old.wav";
constexpr qint64 kOldBytes = 44 + 8000;

// A library from an earlier year: one recording too old to keep (its date
// text unreadable, so its file's time counts), and a closed volume of two
// entries whose files are gone (so retention leaves them).
bool earlierLibrary(const QString& records) {
    const QString old = QDir(records).filePath(kOldRecording);
    QFile file(old);
    if (!QDir().mkpath(records) ||
        !wavtest::writeFile(old, wavtest::wavFile(1, 8, 8000, QByteArray(8000, '\x80'))) ||
        !file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)),
                          QFileDevice::FileModificationTime)) {
        return false;
    }
    Library current(records);
    Library volume(records, "database-20250101-20250102.dat");
    return current.AddEntry(kOldRecording, "?", "?", "00:00:01", 2) && current.SaveDatabase() &&
           volume.AddEntry("gone1.wav", "?", "?", "00:00:01", 2) &&
           volume.AddEntry("gone2.wav", "?", "?", "00:00:01", 2) && volume.SaveDatabase();
}

using mgtest::promtoolProblems;
using mgtest::sample;

QByteArray bearer(const QByteArray& token) {
    return "Authorization: Bearer " + token + "\r\n";
}

class Monitoring : public ::testing::Test, public mgtest::LiveProgram {
protected:
    Monitoring() : LiveProgram(kSafetyMs) {}

    mgtest::PulseServer pulse;
    QTemporaryDir dir;
    quint16 port = 0;
    QByteArray token;

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(mgtest::writeSettingsFile(dir.filePath("config"), kSettings));
        ASSERT_TRUE(earlierLibrary(dir.filePath("recs")));
        ASSERT_EQ(QFileInfo(dir.filePath("recs/old.wav")).size(), kOldBytes);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // PULSE_SERVER
        env.insert("LC_ALL", "C");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        program.setProcessEnvironment(env);
        program.start(MG_PROGRAM, {"--headless", "--records", dir.filePath("recs"), "--web", "0"});
        ASSERT_TRUE(program.waitForStarted(kSafetyMs));
        const QRegularExpression form("web: http://127\\.0\\.0\\.1:(\\d+)/\\?token=([0-9a-f]{64})");
        ASSERT_TRUE(waitForOut("web: ")) << out.toStdString();
        const QRegularExpressionMatch m = form.match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        port = static_cast<quint16>(m.captured(1).toUInt());
        token = m.captured(2).toLatin1();
    }

    void TearDown() override { killProgram(); }

    RawResponse get(const QByteArray& path, const QByteArray& headers = {}) {
        return rawExchange(port, getRequest(path, headers));
    }

    // Health as it settles (capture delivers within a moment of the start).
    RawResponse healthWhen(bool ok) {
        QDeadlineTimer safety(kSafetyMs);
        RawResponse r;
        do {
            r = get("/api/health", bearer(token));
            if ((r.status == 200) == ok) {
                break;
            }
            QThread::msleep(100);
        } while (!safety.hasExpired());
        return r;
    }
};

TEST_F(Monitoring, MetricsAnswerABearerTokenInPrometheusText) {
    QString error;
    const QString speech = dir.filePath("speech.wav");
    ASSERT_TRUE(mgtest::PulseServer::makeSpeech("a call on the scanner", speech, &error))
        << error.toStdString();
    ASSERT_TRUE(pulse.play(speech));
    ASSERT_TRUE(waitForOut("\tmono\t")) << out.toStdString();

    for (const QByteArray& accepted : {token, QByteArray(kMetricsToken)}) {
        const RawResponse r = get("/metrics", bearer(accepted));
        ASSERT_EQ(r.status, 200) << r.head.constData();
        EXPECT_TRUE(r.header("content-type").startsWith("text/plain; version=0.0.4"));
        EXPECT_EQ(promtoolProblems(r.body), QString()) << r.body.constData();
        EXPECT_EQ(sample(r.body, "morrigalstane_recordings_kept_total{channel=\"mono\"}"), "1");
        EXPECT_EQ(sample(r.body, "morrigalstane_library_entries"), "1");
        EXPECT_EQ(sample(r.body, "morrigalstane_capture_up"), "1");
        EXPECT_GT(sample(r.body, "morrigalstane_records_free_bytes").toLongLong(), 0);
        EXPECT_GT(
            sample(r.body, "morrigalstane_recorded_seconds_total{channel=\"mono\"}").toDouble(),
            1.0);
        EXPECT_EQ(sample(r.body, "morrigalstane_retention_removed_total{reason=\"age\"}"), "1");
        EXPECT_EQ(sample(r.body, "morrigalstane_retention_removed_bytes_total{reason=\"age\"}"),
                  QString::number(kOldBytes));
        EXPECT_EQ(sample(r.body, "morrigalstane_retention_removed_total{reason=\"size\"}"), "0");
        EXPECT_EQ(sample(r.body, "morrigalstane_library_volumes"), "1");
        EXPECT_EQ(sample(r.body, "morrigalstane_library_volume_entries"), "2");
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("recs/old.wav")));
    // Neither a missing nor a wrong token, and the metrics token reaches
    // nothing else.
    const RawResponse none = get("/metrics");
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.header("www-authenticate"), "Bearer");
    EXPECT_EQ(get("/metrics", bearer(token.left(63) + "0")).status, 401);
    EXPECT_EQ(get("/metrics", "Authorization: Basic " + token + "\r\n").status, 401);
    EXPECT_EQ(get("/api/library", bearer(kMetricsToken)).status, 401);
    EXPECT_EQ(get("/api/library?token=" + QByteArray(kMetricsToken)).status, 401);
}

TEST_F(Monitoring, HealthSaysWhyNotOnceTheDeviceIsGone) {
    const RawResponse fine = healthWhen(true);
    ASSERT_EQ(fine.status, 200) << fine.body.constData();
    const QJsonObject ok = QJsonDocument::fromJson(fine.body).object();
    EXPECT_TRUE(ok.value("ok").toBool());
    EXPECT_EQ(ok.value("capture").toString(), "delivering");
    EXPECT_TRUE(ok.value("reasons").toArray().isEmpty());
    EXPECT_EQ(get("/api/health").status, 401);

    pulse.kill();
    const RawResponse lost = healthWhen(false);
    ASSERT_EQ(lost.status, 503) << lost.body.constData();
    const QJsonObject bad = QJsonDocument::fromJson(lost.body).object();
    EXPECT_FALSE(bad.value("ok").toBool());
    EXPECT_EQ(bad.value("capture").toString(), "lost");
    ASSERT_EQ(bad.value("reasons").toArray().size(), 1);
    EXPECT_TRUE(bad.value("reasons").toArray()[0].toString().contains("capture device is gone"));
    const RawResponse metrics = get("/metrics", bearer(kMetricsToken));
    EXPECT_EQ(sample(metrics.body, "morrigalstane_device_losses_total"), "1");
    EXPECT_EQ(sample(metrics.body, "morrigalstane_capture_up"), "0");
}

}  // namespace
