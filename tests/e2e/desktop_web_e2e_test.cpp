// The desktop program with WebPort set: it prints where its page is, serves
// its library there, and a change made in the page reaches the library file
// while the window runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <csignal>

#include "library/Library.h"
#include "tests/e2e/E2eSession.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestWav.h"
#include "tests/web/RawHttp.h"

namespace {

using namespace e2e;

// A port nobody listens on just now.
quint16 freePort() {
    // Listening on port 0 lets the system choose an unused port; serverPort() gives 0 if the
    // listen failed, which the test rejects before using it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST(DesktopWebE2e, WebPortServesTheLibraryAndPageChangesAreSaved) {
    mgtest::PulseServer pulse;
    ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
    XSession x;
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    UserHome home;
    ASSERT_TRUE(home.ok());
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    // Settings as a second start leaves them (no first-run question).
    home.writeSettings(QStringLiteral("[General]\nMixerMode=0\nWebPort=%1\n").arg(port));
    // The Library, its wav file and the saved database are created before the program starts, so
    // the program finds one entry already on disk.
    const QString records = home.path("records");
    ASSERT_TRUE(QDir().mkpath(records));
    {
        // The block ends before the program starts, so this Library object is gone when the
        // program opens the same records folder.
        Library library(records);
        ASSERT_TRUE(
            writeTestWav(QDir(records).filePath("20261213-101010.wav"), QByteArray(800, 'a')));
        ASSERT_TRUE(
            library.AddEntry("20261213-101010.wav", "2026-12-13", "10:10:10", "00:00:01", 2));
        ASSERT_TRUE(library.SaveDatabase());
    }

    Program program(home.env(&x, &pulse));
    ASSERT_TRUE(program.start({"--records", records}));
    const QRegularExpression line(
        QStringLiteral("web: http://127\\.0\\.0\\.1:%1/\\?token=([0-9a-f]{64})").arg(port));
    ASSERT_TRUE(program.waitForOutput([&](const QString& out, const QString&) {
        return line.match(out).hasMatch();
    })) << program.out().toStdString()
        << program.err().toStdString();
    // The printed token must equal the WebToken value the program stored in its settings file.
    const QByteArray token = line.match(program.out()).captured(1).toLatin1();
    EXPECT_EQ(QSettings(home.settingsFile(), QSettings::IniFormat).value("WebToken").toString(),
              token);

    // Opening the page with the token answers 303 and sets a cookie; only its name=value part
    // before the first ';' is sent back, so "a=b; Path=/" becomes "Cookie: a=b\r\n".
    const RawResponse login = rawExchange(port, getRequest("/?token=" + token));
    ASSERT_EQ(login.status, 303);
    const QByteArray set = login.header("set-cookie");
    const QByteArray cookie = "Cookie: " + set.left(set.indexOf(';')) + "\r\n";
    const RawResponse list = rawExchange(port, getRequest("/api/library", cookie));
    const QJsonArray entries =
        QJsonDocument::fromJson(list.body).object().value("entries").toArray();
    ASSERT_EQ(entries.size(), 1) << list.body.toStdString();
    EXPECT_EQ(entries[0].toObject().value("channel").toString(), QStringLiteral("单声"));

    // Changes need the csrf value from /api/session as an X-CSRF-Token header, on top of the
    // cookie.
    const QByteArray csrf =
        QJsonDocument::fromJson(rawExchange(port, getRequest("/api/session", cookie)).body)
            .object()
            .value("csrf")
            .toString()
            .toLatin1();
    // The change names the entry twice, by row index and by file name, along with the new comment.
    const QByteArray body = QJsonDocument(QJsonObject{{"row", 0},
                                                      {"file", "20261213-101010.wav"},
                                                      {"comment", QStringLiteral("桌面 web")}})
                                .toJson(QJsonDocument::Compact);
    EXPECT_EQ(rawExchange(port, postRequest("/api/comment", body,
                                            cookie + "X-CSRF-Token: " + csrf + "\r\n"))
                  .status,
              200);
    // Saved while the program runs, as a finished recording is.
    EXPECT_TRUE(waitUntil([&] {
        // Each poll builds a fresh Library from the file, so it sees only what the program has
        // written to disk, not what it holds in memory.
        Library reread(records);
        return reread.LoadDatabase() && reread.entries().size() == 1 &&
               reread.entries()[0].text(LibraryEntry::Comment) == QStringLiteral("桌面 web");
    }));
    // The program logs each web request on stderr as client address, method, path and status.
    EXPECT_TRUE(program.waitForOutput([](const QString&, const QString& err) {
        return err.contains("web 127.0.0.1 POST /api/comment 200");
    })) << program.err().toStdString();
    // Monitors see the desktop's recorder as they see a headless one.
    const QByteArray bearer = "Authorization: Bearer " + token + "\r\n";
    // The same token also works as a bearer credential; health is polled because it need not
    // answer 200 at once.
    EXPECT_TRUE(waitUntil(
        [&] { return rawExchange(port, getRequest("/api/health", bearer)).status == 200; }));
    const RawResponse metrics = rawExchange(port, getRequest("/metrics", bearer));
    EXPECT_EQ(metrics.status, 200);
    // The gauges report a running capture and the one library entry; the leading and trailing
    // newlines keep a longer metric name from matching.
    EXPECT_TRUE(metrics.body.contains("\nmorrigalstane_capture_up 1\n"))
        << metrics.body.constData();
    EXPECT_TRUE(metrics.body.contains("\nmorrigalstane_library_entries 1\n"));
    // Without the bearer header or cookie, metrics are refused with 401.
    EXPECT_EQ(rawExchange(port, getRequest("/metrics")).status, 401);
    EXPECT_TRUE(program.running());
    // SIGTERM must end the desktop program with exit code 0.
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
}

}  // namespace
