// The built program with --headless --web: it records from a private
// PulseAudio server, prints where its page is, keeps its token in the
// settings, serves the recordings it keeps and logs every request.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/PulseServer.h"
#include "tests/web/RawHttp.h"

namespace {

constexpr int kSafetyMs = 60000;  // only stops a broken run from hanging

// One channel; speech makes a recording, a second of quiet ends it.
constexpr char kSettings[] =
    "[General]\nMixerMode=0\nMStart=8000\nMStop=2000\nMBreak=1\nMCancel=1\n";

class WebProgram : public ::testing::Test {
protected:
    mgtest::PulseServer pulse;
    QTemporaryDir dir;

    QString conf() const { return dir.filePath("config/Kestrowmalin/Morrigalstane.conf"); }

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Kestrowmalin")));
        ASSERT_TRUE(wavtest::writeFile(conf(), kSettings));
    }

    // Starts the program; the URL from its "web: " line.
    QString start(QProcess& program, const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // PULSE_SERVER
        env.insert("LC_ALL", "C");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        program.setProcessEnvironment(env);
        program.start(
            MG_PROGRAM,
            QStringList{"--headless", "--records", dir.filePath("recs"), "--web", "0"} + extra);
        EXPECT_TRUE(program.waitForStarted(kSafetyMs));
        QDeadlineTimer safety(kSafetyMs);
        while (!safety.hasExpired() && program.state() == QProcess::Running) {
            if (program.canReadLine()) {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                out << line;
                if (line.startsWith("web: ")) {
                    return line.mid(5);
                }
            } else {
                program.waitForReadyRead(200);
            }
        }
        return {};
    }

    static void stop(QProcess& program) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(kSafetyMs));
    }

    QString speech(const QString& text) {
        const QString path = dir.filePath("speech.wav");
        QProcess espeak;
        espeak.start("espeak-ng", {"-w", path, text});
        EXPECT_TRUE(espeak.waitForFinished(kSafetyMs));
        return path;
    }

    QStringList out;
};

TEST_F(WebProgram, ServesWhatItRecordsWithTheTokenKeptInTheSettings) {
    QProcess program;
    const QString url = start(program);
    const QRegularExpression form("^http://127\\.0\\.0\\.1:(\\d+)/\\?token=([0-9a-f]{64})$");
    const QRegularExpressionMatch m = form.match(url);
    ASSERT_TRUE(m.hasMatch()) << url.toStdString() << "\n"
                              << out.join('\n').toStdString()
                              << program.readAllStandardError().toStdString();
    const quint16 port = static_cast<quint16>(m.captured(1).toUInt());
    const QByteArray token = m.captured(2).toLatin1();
    EXPECT_EQ(QSettings(conf(), QSettings::IniFormat).value("WebToken").toString(), token);

    EXPECT_EQ(rawExchange(port, getRequest("/api/library")).status, 401);
    ASSERT_TRUE(pulse.play(speech("a call on the scanner")));
    // The kept recording's line, then the page lists it and serves its bytes.
    QDeadlineTimer safety(kSafetyMs);
    QString kept;
    while (kept.isEmpty() && !safety.hasExpired()) {
        program.waitForReadyRead(200);
        while (program.canReadLine()) {
            const QString line = QString::fromUtf8(program.readLine()).trimmed();
            if (line.contains("\tmono\t")) {
                kept = line.section('\t', 0, 0);
            }
        }
    }
    ASSERT_FALSE(kept.isEmpty());
    const RawResponse list = rawExchange(port, getRequest("/api/library?token=" + token));
    ASSERT_EQ(list.status, 200);
    const QJsonArray entries =
        QJsonDocument::fromJson(list.body).object().value("entries").toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value("file").toString(), kept);
    const RawResponse audio = rawExchange(
        port,
        getRequest("/api/audio/0/" + kept.toUtf8() + "?token=" + token, "Range: bytes=0-3\r\n"));
    EXPECT_EQ(audio.status, 206);
    EXPECT_EQ(audio.body, "RIFF");
    stop(program);
    const QString log = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(log.contains("web 127.0.0.1 GET /api/library 401")) << log.toStdString();
    EXPECT_TRUE(log.contains("web 127.0.0.1 GET /api/audio/0/" + kept + " 206 4"));
    EXPECT_FALSE(log.contains(QString::fromLatin1(token)));

    // The next start keeps the same token.
    QProcess again;
    const QString second = start(again);
    EXPECT_EQ(form.match(second).captured(2).toLatin1(), token);
    stop(again);
}

TEST_F(WebProgram, AnAddressInUseIsRefused) {
    QProcess first;
    const QString url = start(first);
    const QString port = QRegularExpression(":(\\d+)/").match(url).captured(1);
    ASSERT_FALSE(port.isEmpty());
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    second.setProcessEnvironment(env);
    second.start(MG_PROGRAM,
                 {"--headless", "--records", dir.filePath("recs2"), "--web", "127.0.0.1:" + port});
    ASSERT_TRUE(second.waitForFinished(kSafetyMs));
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(second.readAllStandardError().contains("web: cannot listen on"));
    stop(first);
}

}  // namespace
