// The web server over real sockets: who gets in, which files can be reached,
// exact byte ranges, the page's changes reaching the library file, limits,
// live events and concurrent use while recordings are being added.
#include <sys/inotify.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QStringEncoder>
#include <QTimer>
#include <atomic>

#include "tests/web/WebFixture.h"
#include "web/Listen.h"
#include "web/ListenText.h"
#include "web/PageInline.h"

namespace {

// Reports every open of a file in the watched places since it was made.
class OpenWatch {
public:
    // The descriptor is non-blocking, so a read with no pending events fails at once instead of
    // waiting, which is what ends the loop in opened(). Events start being recorded only from this
    // point.
    OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() { ::close(fd_); }
    // IN_ACCESS is watched as well as IN_OPEN, so both opening a file and reading from it are
    // reported. Returns false when the kernel refuses the watch.
    bool watch(const QString& path) {
        return inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) >=
               0;
    }
    // Names (or "" for a watched file itself) opened or read so far.
    QStringList opened() {
        QStringList names;
        // The buffer is aligned for inotify_event so that each record can be reinterpreted in
        // place below.
        alignas(inotify_event) char buf[8192];
        // Reading goes on until read returns 0 or fails, which on this non-blocking descriptor
        // means nothing is left. Each call therefore drains every queued event, and a later call
        // reports only newer ones.
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                // An event about a watched path itself carries no name (len is 0). An event about
                // an entry inside a watched directory carries the entry's NUL-padded name.
                names << (e->len ? QString::fromLocal8Bit(e->name) : QString());
                // Each record is the fixed header followed by len bytes of name, so stepping by
                // their sum reaches the next record in the buffer.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return names;
    }

private:
    int fd_;
};

using WebServerTest = WebFixture;

TEST_F(WebServerTest, EveryPathWithoutValidAccessIsRefusedWithoutData) {
    const QByteArray wav = addRecording("20261213-120000.wav");
    startServer();
    QByteArray wrongSameLength = token_;
    // Changes only the last character, swapping '0' and '1', so the wrong token keeps the right
    // length and differs only at its end. For example, a token ending in '0' becomes one ending in
    // '1'.
    wrongSameLength[wrongSameLength.size() - 1] = token_.endsWith('0') ? '1' : '0';
    struct Case {
        const char* name;
        QByteArray query;
        QByteArray headers;
    };
    // Seven ways of presenting no valid access: none, near-misses of the token, an invented
    // session cookie, and the real token passed as a session cookie. Each is tried on every path
    // below, 49 requests in all.
    const Case cases[] = {
        {"no token", "", ""},
        {"wrong token of the same length", "?token=" + wrongSameLength, ""},
        {"token prefix", "?token=" + token_.left(20), ""},
        {"token with more after it", "?token=" + token_ + "0", ""},
        {"empty token", "?token=", ""},
        {"made-up cookie", "", "Cookie: mg_session=" + web::makeSecret() + "\r\n"},
        {"token as cookie", "", "Cookie: mg_session=" + token_ + "\r\n"},
    };
    const QByteArray paths[] = {"/",
                                "/app.js",
                                "/api/session",
                                "/api/library",
                                "/api/events",
                                "/api/audio/0/20261213-120000.wav",
                                "/nothing"};
    for (const Case& c : cases) {
        for (const QByteArray& path : paths) {
            SCOPED_TRACE(std::string(c.name) + " " + path.toStdString());
            // The case's query is appended to the path, and its header lines go into the request.
            const RawResponse r = fetch(getRequest(path + c.query, c.headers));
            EXPECT_EQ(r.status, 401);
            // "20261213" appears only in the recording's name, so a leaked listing or file would
            // show it. "RIFF" is how the WAV bytes begin.
            EXPECT_FALSE(r.body.contains("20261213")) << r.body.toStdString();
            EXPECT_FALSE(r.body.contains("RIFF"));
            EXPECT_TRUE(r.header("set-cookie").isEmpty());
        }
    }
    // The right token opens the same paths.
    const RawResponse ok = fetch(getRequest("/api/audio/0/20261213-120000.wav?token=" + token_));
    // The same audio path with the right token succeeds and returns exactly the bytes addRecording
    // wrote, so the refusals above come from missing access and not from a bad path.
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, wav);
}

TEST_F(WebServerTest, TokenOpensASessionWhoseCookieStandsForIt) {
    addRecording("20261213-120000.wav");
    startServer();
    const RawResponse first = fetch(getRequest("/?token=" + token_));
    // The token is traded for a session: a 303 back to "/" that sets a cookie whose value is not
    // the token itself.
    EXPECT_EQ(first.status, 303);
    EXPECT_EQ(first.header("location"), "/");
    const QByteArray cookie = first.header("set-cookie");
    EXPECT_TRUE(cookie.startsWith("mg_session="));
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Strict"));
    EXPECT_FALSE(cookie.contains(token_));

    // Keeps only "mg_session=value" from Set-Cookie, dropping the attributes after the first ';'.
    // Another cookie is put before it, so the server has to find its own cookie among others.
    const QByteArray header = "Cookie: other=1; " + cookie.left(cookie.indexOf(';')) + "\r\n";
    const RawResponse page = fetch(getRequest("/", header));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<table id=\"samples\">"));
    // The page must come with a content security policy header.
    EXPECT_FALSE(page.header("content-security-policy").isEmpty());
    const RawResponse list = fetch(getRequest("/api/library", header));
    EXPECT_EQ(json(list).value("entries").toArray().at(0).toObject().value("file").toString(),
              "20261213-120000.wav");
    // The token never reaches the access log.
    ASSERT_FALSE(log_.isEmpty());
    for (const QString& line : log_) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(token_))) << line.toStdString();
    }
    // The last log line has the form method, path, status, and the request it names was authorized
    // by the session cookie.
    EXPECT_TRUE(log_.last().contains("GET /api/library 200")) << log_.last().toStdString();
}

TEST_F(WebServerTest, PathTricksFindNothingAndOpenNothing) {
    addRecording("20261213-120000.wav");
    // The secret lies in the temporary directory, which the watch below also covers, so any
    // attempt to open it would be seen.
    QFile secret(tmp_.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOP SECRET");
    secret.close();
    // This file is in the recordings directory but is never added to the library, so it exists on
    // disk yet has no row.
    ASSERT_TRUE(writeTestWav(QDir(recordsDir()).filePath("unlisted.wav"), QByteArray(100, 'u')));
    // Saving writes the library's own file to disk before the server starts, so asking for it by
    // name has something real to miss.
    ASSERT_TRUE(library_->SaveDatabase());
    startServer();
    const Login l = login();
    const QByteArray abs = QUrl::toPercentEncoding(tmp_.filePath("secret.txt"));
    // Dot-dot steps (raw, percent-encoded and with a backslash), absolute paths, an unlisted file,
    // rows out of range (1, -1) or not numeric, a NUL, a trailing segment, an empty name and
    // root-level escapes. Every one must give 404.
    const QByteArray targets[] = {
        "/api/audio/0/../secret.txt",
        "/api/audio/0/..%2Fsecret.txt",
        "/api/audio/0/%2e%2e%2fsecret.txt",
        "/api/audio/0/..%5Csecret.txt",
        "/api/audio/0/" + abs,
        "/api/audio/0/" + tmp_.filePath("secret.txt").toUtf8(),
        "/api/audio/0/unlisted.wav",
        "/api/audio/1/20261213-120000.wav",
        "/api/audio/-1/20261213-120000.wav",
        "/api/audio/x/20261213-120000.wav",
        "/api/audio/0/database.dat",
        "/api/audio/0/20261213-120000.wav%00.txt",
        "/api/audio/0/20261213-120000.wav/extra",
        "/api/audio/0/",
        "/../secret.txt",
        "/%2e%2e/secret.txt",
        "//" + tmp_.filePath("secret.txt").toUtf8(),
    };
    // The watch is created only after the files above were written, so their creation is not
    // reported as an open.
    OpenWatch watch;
    ASSERT_TRUE(watch.watch(tmp_.path()));
    ASSERT_TRUE(watch.watch(recordsDir()));
    for (const QByteArray& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const RawResponse r = fetch(getRequest(target, l.cookie));
        EXPECT_EQ(r.status, 404);
        EXPECT_FALSE(r.body.contains("SECRET"));
        EXPECT_FALSE(r.body.contains("RIFF"));
        // Nothing in either directory may be opened or even read while a refused request is
        // handled. The refusal has to be decided before the disk is touched.
        EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(',').toStdString();
    }
    // The watch itself works: the listed recording is opened when asked for.
    EXPECT_EQ(fetch(getRequest("/api/audio/0/20261213-120000.wav", l.cookie)).status, 200);
    // Proves the watch sees opens at all. Without this, the empty checks above would show nothing.
    EXPECT_TRUE(watch.opened().contains("20261213-120000.wav"));
}

TEST_F(WebServerTest, RangesReturnExactlyTheAskedBytes) {
    const QByteArray wav = addRecording("20261213-120000.wav", 10000);
    startServer();
    const Login l = login();
    const qint64 n = wav.size();
    struct Case {
        QByteArray range;
        int status;
        qint64 first;
        qint64 last;  // inclusive
    };
    // first and last are inclusive offsets into wav, with n = wav.size(). Examples: "bytes=-50"
    // means the last 50 bytes, n-50 to n-1. An end past the file is clamped to n-1, and a suffix
    // longer than the file yields the whole file as 206. Reversed, multiple or non-byte ranges are
    // ignored and give a plain 200. A start at n or a zero suffix cannot be satisfied and gives
    // 416.
    const Case cases[] = {
        {"", 200, 0, n - 1},
        {"bytes=0-99", 206, 0, 99},
        {"bytes=0-0", 206, 0, 0},
        {"bytes=44-", 206, 44, n - 1},
        {"bytes=-50", 206, n - 50, n - 1},
        {"bytes=5000-99999999", 206, 5000, n - 1},
        {"bytes=" + QByteArray::number(n - 1) + "-", 206, n - 1, n - 1},
        {"bytes=-" + QByteArray::number(n + 10), 206, 0, n - 1},
        {"bytes=20-10", 200, 0, n - 1},
        {"bytes=0-5,10-20", 200, 0, n - 1},
        {"items=0-5", 200, 0, n - 1},
        {"bytes=" + QByteArray::number(n) + "-", 416, 0, -1},
        {"bytes=-0", 416, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        // An empty case sends no Range header at all.
        const QByteArray header = c.range.isEmpty() ? QByteArray() : "Range: " + c.range + "\r\n";
        const RawResponse r =
            fetch(getRequest("/api/audio/0/20261213-120000.wav", l.cookie + header));
        // A wrong status stops the whole test here, before body checks that would only repeat the
        // failure.
        ASSERT_EQ(r.status, c.status);
        if (c.status == 416) {
            // A 416 reports the file's full size in Content-Range. Its body is not compared.
            EXPECT_EQ(r.header("content-range"), "bytes */" + QByteArray::number(n));
            continue;
        }
        // For example, "bytes=0-99" must give wav.mid(0, 100), and the 200 cases must give the
        // whole file.
        EXPECT_EQ(r.body, wav.mid(c.first, c.last - c.first + 1));
        EXPECT_EQ(r.header("accept-ranges"), "bytes");
        if (c.status == 206) {
            // A partial answer names its inclusive span and the total, for example "bytes 0-99/"
            // followed by n.
            EXPECT_EQ(r.header("content-range"), "bytes " + QByteArray::number(c.first) + "-" +
                                                     QByteArray::number(c.last) + "/" +
                                                     QByteArray::number(n));
        }
    }
}

TEST_F(WebServerTest, LongRecordingIsStreamedWholeAndByRange) {
    // Larger than any socket buffer, so it goes out in pieces.
    const QByteArray wav = addRecording("20261213-120000.wav", 3 * 1024 * 1024 + 17);
    startServer();
    const Login l = login();
    const RawResponse whole = fetch(getRequest("/api/audio/0/20261213-120000.wav", l.cookie));
    EXPECT_EQ(whole.status, 200);
    // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of body.
    EXPECT_TRUE(whole.body == wav);
    const RawResponse part = fetch(getRequest("/api/audio/0/20261213-120000.wav?download=1",
                                              l.cookie + "Range: bytes=1000000-2500000\r\n"));
    EXPECT_EQ(part.status, 206);
    // The range 1000000-2500000 is inclusive, so it holds 2500000 - 1000000 + 1 = 1500001 bytes.
    EXPECT_TRUE(part.body == wav.mid(1000000, 1500001));
    // download=1 turns the answer into an attachment, and a range still applies to it.
    EXPECT_TRUE(part.header("content-disposition").startsWith("attachment"));
}

TEST_F(WebServerTest, EachKindOfRecordingGoesOutWithItsMediaTypeAndRanges) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {{"20261213-120000.wav", "audio/wav"},
                 {"20261213-120001.flac", "audio/flac"},
                 {"20261213-120002.opus", "audio/ogg; codecs=opus"}};
    std::vector<QByteArray> bytes;
    for (const auto& c : cases) {
        bytes.push_back(addRecording(c.name, 3000));
    }
    startServer();
    const Login l = login();
    // Rows follow the order of addRecording above, so row i holds cases[i]. The path carries both
    // the row and the name.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(cases[row].name);
        const QByteArray path = "/api/audio/" + QByteArray::number(row) + "/" + cases[row].name;
        const RawResponse r = fetch(getRequest(path, l.cookie + "Range: bytes=100-199\r\n"));
        EXPECT_EQ(r.status, 206);
        EXPECT_EQ(r.header("content-type"), cases[row].type);
        EXPECT_EQ(r.body, bytes[row].mid(100, 100));
    }
}

TEST_F(WebServerTest, CommentIsCutAs128BytesOfTheCodePageAndSaved) {
    addRecording("20261213-120000.wav");
    addRecording("20261213-120100.wav");
    startServer();
    const Login l = login();
    const QString han = QStringLiteral("中");
    // Comments are stored in the GB18030 code page. The assertion fixes "中" at 2 bytes there,
    // which the byte counts below rely on.
    QStringEncoder gb("GB18030");
    const QByteArray hanBytes = gb.encode(han);
    ASSERT_EQ(hanBytes.size(), 2);
    struct Case {
        QString comment;
        QByteArray stored;
    };
    // 64 × 2 = 128 bytes fits exactly, and 65 characters are cut back to 64. "a" plus 64
    // characters is 129 bytes, and the cut may not split a character, so 127 bytes remain ("a"
    // plus 63). 200 ASCII characters keep 128, and an empty comment stays empty.
    const Case cases[] = {
        {QStringLiteral("Abc 注释"), gb.encode(QStringLiteral("Abc 注释"))},
        {han.repeated(64), hanBytes.repeated(64)},  // exactly 128 bytes
        {han.repeated(65), hanBytes.repeated(64)},
        // 1 + 64 * 2 = 129 bytes: the cut keeps whole characters.
        {QStringLiteral("a") + han.repeated(64), "a" + hanBytes.repeated(63)},
        {QString(200, u'x'), QByteArray(128, 'x')},
        {QString(), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        // The change targets row 1 and names that row's file.
        const QByteArray body =
            QJsonDocument(
                QJsonObject{{"row", 1}, {"file", "20261213-120100.wav"}, {"comment", c.comment}})
                .toJson(QJsonDocument::Compact);
        const RawResponse r =
            fetch(postRequest("/api/comment", body, l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n"));
        ASSERT_EQ(r.status, 200);
        const std::vector<LibraryEntry> disk = onDisk();
        ASSERT_EQ(disk.size(), 2u);
        // Only row 1 is changed in the saved file, and row 0's comment stays empty.
        EXPECT_EQ(disk[1].fields[LibraryEntry::Comment], c.stored);
        EXPECT_TRUE(disk[0].fields[LibraryEntry::Comment].isEmpty());
        // The answer returns the stored bytes decoded, so the page shows the comment as cut, not
        // as sent.
        EXPECT_EQ(json(r).value("comment").toString(), QStringDecoder("GB18030").decode(c.stored));
    }
}

TEST_F(WebServerTest, ChangesNeedTheSessionAndItsAntiForgeryValue) {
    addRecording("20261213-120000.wav");
    startServer();
    const Login l = login();
    const Login other = login();
    const QByteArray body = R"({"row":0,"file":"20261213-120000.wav","comment":"forged"})";
    struct Case {
        const char* name;
        QByteArray headers;
        int status;
    };
    // A valid anti-forgery value without its session cookie is refused as unauthenticated (401).
    // With the cookie but a missing, random or other session's value, it is forbidden (403).
    const Case cases[] = {
        {"no value", l.cookie, 403},
        {"wrong value", l.cookie + "X-CSRF-Token: " + web::makeSecret() + "\r\n", 403},
        {"another session's value", l.cookie + "X-CSRF-Token: " + other.csrf + "\r\n", 403},
        {"value without its cookie", "X-CSRF-Token: " + l.csrf + "\r\n", 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(postRequest("/api/comment", body, c.headers)).status, c.status);
        // Adding the access token to the query still gives 403 in every case, so the token never
        // stands in for the session and its anti-forgery value on a change.
        EXPECT_EQ(fetch(postRequest("/api/comment?token=" + token_, body, c.headers)).status, 403);
    }
    // None of the eight attempts altered the entry or caused a save.
    EXPECT_TRUE(library_->entries()[0].fields[LibraryEntry::Comment].isEmpty());
    EXPECT_EQ(saves_, 0);
    // A change by GET does not exist.
    EXPECT_EQ(fetch(getRequest("/api/comment", l.cookie)).status, 404);
    // A raw DELETE on an audio path is answered 405.
    EXPECT_EQ(
        fetch("DELETE /api/audio/0/20261213-120000.wav HTTP/1.1\r\nHost: x\r\n" + l.cookie + "\r\n")
            .status,
        405);
}

TEST_F(WebServerTest, DeleteRemovesFileAndEntryOnlyForMatchingRows) {
    for (const char* name : {"a-1.wav", "b-2.wav", "c-3.wav", "d-4.wav"}) {
        addRecording(name);
    }
    startServer();
    const Login l = login();
    int seen = 0;
    // Counts change notifications. One delete request that removes two rows must raise exactly
    // one.
    library_->onEditedElsewhere = [&seen] { ++seen; };
    // b at its row, d named at c's row (refused), c at its row.
    const QByteArray body =
        R"({"items":[{"row":1,"file":"b-2.wav"},{"row":2,"file":"d-4.wav"},{"row":2,"file":"c-3.wav"}]})";
    const RawResponse r =
        fetch(postRequest("/api/delete", body, l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n"));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(json(r).value("deleted").toInt(), 2);
    EXPECT_EQ(seen, 1);
    const QDir records(recordsDir());
    EXPECT_TRUE(records.exists("a-1.wav"));
    EXPECT_FALSE(records.exists("b-2.wav"));
    EXPECT_FALSE(records.exists("c-3.wav"));
    EXPECT_TRUE(records.exists("d-4.wav"));
    QStringList names;
    for (const LibraryEntry& e : onDisk()) {
        names << e.text(LibraryEntry::FileName);
    }
    EXPECT_EQ(names, QStringList({"a-1.wav", "d-4.wav"}));
    // The rows have moved up: d is row 1 now, and row 3 holds nothing.
    EXPECT_EQ(fetch(getRequest("/api/audio/1/d-4.wav", l.cookie)).status, 200);
    EXPECT_EQ(fetch(getRequest("/api/audio/3/d-4.wav", l.cookie)).status, 404);
}

TEST_F(WebServerTest, ListenedStatesFollowTheWindowsRules) {
    addRecording("a-1.wav");
    addRecording("b-2.wav");
    startServer();
    const Login l = login();
    const QByteArray csrf = l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n";
    // Returns only the HTTP status of one listened-state change.
    auto send = [&](int row, const char* file, const char* state) {
        const QByteArray body =
            QJsonDocument(QJsonObject{{"row", row}, {"file", file}, {"state", state}})
                .toJson(QJsonDocument::Compact);
        return fetch(postRequest("/api/listened", body, csrf)).status;
    };
    // Reads the saved file, so a success is checked against what reached disk.
    auto listened = [&](int row) { return onDisk().at(row).text(LibraryEntry::Listened); };
    struct Step {
        int row;
        const char* file;
        const char* state;
        int status;
        const char* after;  // the row's state in the file afterwards
    };
    // "started" on an unheard row sets the partial value, and repeating it changes nothing.
    // "ended" sets the full value, and a later "started" does not lower it. A file name that does
    // not match the row gives 404, and an unknown state gives 400; both leave row 1 at its initial
    // value.
    const Step steps[] = {
        {0, "a-1.wav", "started", 200, "部分"}, {0, "a-1.wav", "started", 200, "部分"},
        {0, "a-1.wav", "ended", 200, "是"},     {0, "a-1.wav", "started", 200, "是"},
        {1, "a-1.wav", "ended", 404, "否"},     {1, "b-2.wav", "paused", 400, "否"},
        {1, "b-2.wav", "ended", 200, "是"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.file) + " " + s.state);
        ASSERT_EQ(send(s.row, s.file, s.state), s.status);
        if (s.status == 200) {
            EXPECT_EQ(listened(s.row), QString::fromUtf8(s.after));
        } else {
            // Refused steps are checked on the entry in memory, which must still hold the value
            // before the step.
            EXPECT_EQ(library_->entries()[s.row].text(LibraryEntry::Listened),
                      QString::fromUtf8(s.after));
        }
    }
}

TEST_F(WebServerTest, OversizedRequestsAreRefusedBeforeTheyAreRead) {
    addRecording("20261213-120000.wav");
    web::WebOptions options;
    // The limit is 16 KiB. Each case below goes past it by tens or hundreds of KiB.
    options.maxRequestBytes = 16 * 1024;
    startServer(options);
    const Login l = login();
    const QByteArray headers = l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n";
    const QByteArray bigComment =
        R"({"row":0,"file":"20261213-120000.wav","comment":")" + QByteArray(40 * 1024, 'x') + "\"}";
    struct Case {
        const char* name;
        QByteArray request;
    };
    // The body, the request line and a header each exceed the limit alone. The last case never
    // ends its line at all, so only its size can decide the refusal.
    const Case cases[] = {
        {"body", postRequest("/api/comment", bigComment, headers)},
        {"request line", getRequest("/api/library?q=" + QByteArray(40 * 1024, 'q'), l.cookie)},
        {"headers",
         getRequest("/api/library", l.cookie + "X-Pad: " + QByteArray(40 * 1024, 'h') + "\r\n")},
        {"endless line", "GET /" + QByteArray(200 * 1024, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse r = fetch(c.request);
        EXPECT_EQ(r.status, 413);
        // The rest of the oversized request is left unread, so the connection is closed rather
        // than reused.
        EXPECT_EQ(r.header("connection"), "close");
    }
    // The oversized comment never reached the entry.
    EXPECT_TRUE(library_->entries()[0].fields[LibraryEntry::Comment].isEmpty());
    // A request within the limit still works on a new connection.
    EXPECT_EQ(fetch(getRequest("/api/library", l.cookie)).status, 200);
}

TEST_F(WebServerTest, EventsCarryLevelsAndTellOfNewRecordings) {
    addRecording("a-1.wav");
    startServer();
    const Login l = login();
    // The recorder status is set before the stream opens. Channel 0 carries the level; channel 1
    // carries recording and elapsed.
    status_.stereo = true;
    status_.level[0] = 12345;
    status_.recording[1] = true;
    status_.elapsed[1] = "00:00:07";
    // The port and the starting revision are taken before the stream is opened.
    const quint16 port = server_->port();
    const QByteArray before = QByteArray::number(library_->changeCount());
    // A recording ends while the page listens.
    QTimer::singleShot(700, [this] { addRecording("b-2.wav"); });
    const RawResponse r = whileServing<RawResponse>([&] {
        // The event stream has no natural end, so the exchange is bounded by the extra arguments,
        // which include the text "event: library".
        return rawExchange(port, getRequest("/api/events", l.cookie), 8000, "event: library", 2);
    });
    const QByteArray after = QByteArray::number(library_->changeCount());
    ASSERT_NE(before, after);
    EXPECT_EQ(r.header("content-type"), "text/event-stream");
    EXPECT_TRUE(r.body.contains("event: status")) << r.body.toStdString();
    EXPECT_TRUE(r.body.contains("\"level\":12345"));
    // Channel 1's object has its keys in alphabetical order, as QJsonObject writes them.
    EXPECT_TRUE(r.body.contains("\"elapsed\":\"00:00:07\",\"level\":0,\"recording\":true"));
    // The first library event names the revision at opening, the next the new one.
    const qsizetype first = r.body.indexOf("\"revision\":\"" + before + "\"");
    const qsizetype second = r.body.indexOf("\"revision\":\"" + after + "\"");
    EXPECT_GE(first, 0) << r.body.toStdString();
    EXPECT_GT(second, first) << r.body.toStdString();
    const RawResponse list = fetch(getRequest("/api/library", l.cookie));
    EXPECT_EQ(json(list).value("entries").toArray().size(), 2);
    // The list's revision matches the change count after the addition.
    EXPECT_EQ(json(list).value("revision").toString().toLatin1(), after);
}

TEST_F(WebServerTest, ConcurrentRequestsWhileRecordingsAreAdded) {
    const QByteArray first = addRecording("20261213-000000.wav", 20000);
    startServer();
    const Login l = login();
    const quint16 port = server_->port();
    std::atomic<bool> done{false};
    // Four readers at once, each its own connection per request.
    auto reader = [port, l, first, &done](int id) {
        int failures = 0;
        int rounds = 0;
        // A reader runs at least 10 rounds, even if done is already set when it starts.
        while (!done || rounds < 10) {
            const RawResponse list = rawExchange(port, getRequest("/api/library", l.cookie));
            const QJsonDocument doc = QJsonDocument::fromJson(list.body);
            if (list.status != 200 || !doc.isObject() ||
                doc.object().value("entries").toArray().isEmpty()) {
                ++failures;
            }
            // Each reader asks for its own 1000-byte span. For example, id 3 asks for bytes
            // 300-1299 and expects first.mid(300, 1000).
            const QByteArray range = "Range: bytes=" + QByteArray::number(id * 100) + "-" +
                                     QByteArray::number(id * 100 + 999) + "\r\n";
            const RawResponse part =
                rawExchange(port, getRequest("/api/audio/0/20261213-000000.wav", l.cookie + range));
            if (part.status != 206 || part.body != first.mid(id * 100, 1000)) {
                ++failures;
            }
            ++rounds;
        }
        return failures;
    };
    std::vector<std::future<int>> readers;
    for (int id = 0; id < 4; ++id) {
        readers.push_back(std::async(std::launch::async, reader, id));
    }
    // Meanwhile recordings end on this thread, as they do in the program.
    for (int i = 1; i <= 40; ++i) {
        // The zero-padded number gives names such as "20261213-000007.wav" for i = 7, so every
        // name sorts after the first recording.
        addRecording(QStringLiteral("20261213-0000%1.wav").arg(i, 2, 10, QLatin1Char('0')), 800);
        library_->SaveDatabase();
        QElapsedTimer pause;
        pause.start();
        // Events are processed for 15 ms between additions, so the server on this thread keeps
        // answering the readers.
        while (pause.elapsed() < 15) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    done = true;
    for (auto& f : readers) {
        // Polls the future while still processing events, so requests in flight are handled while
        // the readers finish.
        while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_EQ(f.get(), 0);
    }
    const RawResponse list = fetch(getRequest("/api/library", l.cookie));
    const QJsonArray entries = json(list).value("entries").toArray();
    // 1 first recording plus 40 added gives 41 rows, and the last is row 40.
    ASSERT_EQ(entries.size(), 41);
    EXPECT_EQ(entries.last().toObject().value("file").toString(), "20261213-000040.wav");
    EXPECT_EQ(entries.last().toObject().value("row").toInt(), 40);
}

TEST_F(WebServerTest, FilterNarrowsTheListAsTheFilterDialogDoes) {
    // The third argument is the channel. In the cases below, 2 satisfies both the left and the
    // right filter.
    addRecording("l.wav", 100, 0);
    addRecording("r.wav", 100, 1);
    addRecording("m.wav", 100, 2);
    // Comments are set in memory before the server starts, and the filter sees them.
    library_->entries()[0].setText(LibraryEntry::Comment, "Alarm call");
    library_->entries()[2].setText(LibraryEntry::Comment, "quiet alarm");
    startServer();
    const Login l = login();
    auto names = [&](const QByteArray& query) {
        QStringList out;
        const RawResponse r = fetch(getRequest("/api/library" + query, l.cookie));
        for (const QJsonValue& v : json(r).value("entries").toArray()) {
            out << v.toObject().value("file").toString();
        }
        return out.join(',');
    };
    struct Case {
        QByteArray query;
        QString expected;
    };
    // Without filter=1 the other parameters are not applied. "ALARM" matches "Alarm call" but not
    // "quiet alarm", so the comment must match at its start, ignoring case, and an empty comment
    // filter passes everything. An empty listened value matches nothing, while "no" matches all
    // three unheard rows. The first time window holds all three recordings, the second none.
    const Case cases[] = {
        {"", "l.wav,r.wav,m.wav"},
        {"?filter=1", "l.wav,r.wav,m.wav"},
        {"?filter=1&channel=left", "l.wav,m.wav"},
        {"?filter=1&channel=right", "r.wav,m.wav"},
        {"?filter=1&comment=ALARM", "l.wav"},
        {"?filter=1&comment=", "l.wav,r.wav,m.wav"},
        {"?filter=1&listened=", ""},
        {"?filter=1&listened=no", "l.wav,r.wav,m.wav"},
        {"?filter=1&timeFrom=11:00:00&timeTo=12:30:00", "l.wav,r.wav,m.wav"},
        {"?filter=1&timeFrom=12:00:01&timeTo=13:00:00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(names(c.query), c.expected);
    }
}

// The page comes with its style sheet and script inside it, and its policy
// admits exactly those two texts (chromium runs the page only so: the
// browser tests); the files stay reachable by themselves.
TEST_F(WebServerTest, PageCarriesItsStyleAndScriptAdmittedByTheirHashes) {
    startServer();
    const Login l = login();
    const RawResponse page = fetch(getRequest("/", l.cookie));
    ASSERT_EQ(page.status, 200);
    // Builds a CSP source in the form 'sha256-' followed by the base64 SHA-256 of the text.
    const auto hash = [](const QByteArray& text) {
        return "'sha256-" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64() +
               '\'';
    };
    for (const char* file : {"app.js", "style.css"}) {
        SCOPED_TRACE(file);
        const RawResponse alone = fetch(getRequest(QByteArray("/") + file, l.cookie));
        ASSERT_EQ(alone.status, 200);
        // A body over 1000 bytes keeps the containment check below from passing on a trivial text.
        ASSERT_GT(alone.body.size(), 1000);
        // The served file's exact text must sit between '>' and "</" in the page.
        EXPECT_TRUE(page.body.contains('>' + alone.body + "</"));
        // No src or href attribute naming the file remains in the page.
        EXPECT_FALSE(page.body.contains(QByteArray("=\"") + file + '"'));
        // The page's policy admits the inlined text by its hash.
        EXPECT_TRUE(page.header("content-security-policy").contains(hash(alone.body)));
    }
    // The file served alone carries the base policy unchanged.
    EXPECT_EQ(fetch(getRequest("/app.js", l.cookie)).header("content-security-policy"),
              QByteArray(web::kPagePolicy));
}

// A text that could end its element early, or a missing link, stays as it
// was, and the policy admits no inline text for it.
TEST(PageInline, OnlyTextsThatCannotEndTheirElementAreWrittenIn) {
    const QByteArray html =
        "<head><link rel=\"stylesheet\" href=\"style.css\"></head>"
        "<body><script id=\"app\" src=\"app.js\"></script></body>";
    struct Case {
        const char* name;
        QByteArray style, script;
        bool styleIn, scriptIn;
    };
    // A script containing "</script>" or "<!--", or a style containing "</style>", is left as a
    // link. The other text is still written in.
    const Case cases[] = {
        {"both", "p{}", "go();", true, true},
        {"a script that closes its element", "p{}", "s = '</script>';", true, false},
        {"a script that opens a comment", "p{}", "s = '<!--';", true, false},
        {"a style that closes its element", "p{}</style>", "go();", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const web::InlinedPage page = web::inlinePage(html, c.style, c.script);
        // For each kind, exactly one of the following holds: the text is inlined, or the original
        // reference remains.
        EXPECT_EQ(page.html.contains("<style>" + c.style + "</style>"), c.styleIn);
        EXPECT_EQ(page.html.contains("href=\"style.css\""), !c.styleIn);
        EXPECT_EQ(page.html.contains("<script id=\"app\">" + c.script + "</script>"), c.scriptIn);
        EXPECT_EQ(page.html.contains("src=\"app.js\""), !c.scriptIn);
        // The policy gains script-src or style-src only for the texts actually inlined, and it
        // always begins with the base policy.
        EXPECT_EQ(page.policy.contains("script-src"), c.scriptIn);
        EXPECT_EQ(page.policy.contains("style-src"), c.styleIn);
        EXPECT_TRUE(page.policy.startsWith(QByteArray(web::kPagePolicy)));
    }
    // With no link or script element to replace, the html comes back unchanged and the policy is
    // just the base one.
    const web::InlinedPage bare = web::inlinePage("<body></body>", "p{}", "go();");
    EXPECT_EQ(bare.html, "<body></body>");
    EXPECT_EQ(bare.policy, QByteArray(web::kPagePolicy));
}

}  // namespace

// The command line judges --web without Qt Network; the page itself parses
// with QHostAddress. They must agree, or a run would be refused only once
// its recorder is running (or not at all).
TEST(ListenText, CommandLineCheckAgreesWithThePagesParser) {
    // Ports alone, IPv4 and bracketed IPv6 with ports, and many malformed or unusual forms: short
    // or octal-looking IPv4, spaces, names, empty parts, out-of-range ports and non-ASCII text.
    const char* texts[] = {"8080",
                           "0",
                           "127.0.0.1:8080",
                           "0.0.0.0:80",
                           "[::1]:8080",
                           "::1:80",
                           "[fe80::1%eth0]:80",
                           "1.2.3:80",
                           "1:80",
                           "0x7f.1:80",
                           "0177.0.0.1:80",
                           " 1.2.3.4:80",
                           "1.2.3.4 :80",
                           "256.1.1.1:80",
                           "localhost:8080",
                           "1.2.3.4.5:80",
                           "1.2.3.4 x:80",
                           "1 2:80",
                           ":8080",
                           "[]:80",
                           "http",
                           "65536",
                           "-1",
                           "1.2.3.4:",
                           "[::ffff:1.2.3.4]:1",
                           "::1::5:80",
                           "1.2.3.",
                           "é:80",
                           "[1:2:3:4:5:6:7:8:9]:80"};
    for (const char* text : texts) {
        QHostAddress address;
        quint16 port = 0;
        QString host;
        quint16 port2 = 0;
        // Both parsers must give the same verdict on each text.
        const bool page = web::parseListen(QString::fromUtf8(text), &address, &port);
        EXPECT_EQ(web::splitListen(QString::fromUtf8(text), &host, &port2), page) << text;
        if (page) {
            // When a text is accepted, both parsers must extract the same port.
            EXPECT_EQ(port2, port) << text;
        }
    }
}
