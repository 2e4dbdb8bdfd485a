// The web server's connections over real sockets: limits and time-outs that
// keep idle or half-sent connections from locking clients out, pipelined
// requests answered whole and in order, HEAD, Connection: close, event
// streams shared out per client, and clients that stop reading.
#include <QJsonArray>
#include <memory>
#include <thread>

#include "tests/web/WebFixture.h"

namespace {

using WebConnectionTest = WebFixture;
using namespace std::chrono_literals;

// Reads until `count` whole responses (by Content-Length) have arrived, the
// server closes, or the time is up.
QList<RawResponse> responsesOn(RawConnection& c, int count, int timeoutMs = 10000) {
    // The clock bounds the whole wait. Each pass re-splits everything received so far, so a
    // response that came in over several reads is judged as a whole.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QList<RawResponse> all = splitResponses(c.received());
        // Only the count-th response is checked. It is whole once its body length equals its
        // Content-Length; for example, a Content-Length of 1000 needs all 1000 body bytes. The
        // responses before it are taken as whole.
        const bool whole =
            all.size() >= count &&
            all[count - 1].body.size() == all[count - 1].header("content-length").toLongLong();
        // closedWithin(0) checks for a close without waiting. A server that hangs up therefore
        // ends the loop at once with whatever came, which may be fewer than count responses.
        if (whole || clock.elapsed() > timeoutMs || c.closedWithin(0)) {
            return all;
        }
        // Waits briefly for more bytes before looking again.
        c.read(20);
    }
}

// Counts occurrences of what in data; the event-stream test uses it to count status lines.
int count(const QByteArray& data, const QByteArray& what) {
    return static_cast<int>(data.count(what));
}

TEST_F(WebConnectionTest, IdleAndHalfSentConnectionsCannotKeepAValidClientOut) {
    addRecording("20261213-120000.wav");
    startServer();  // 64 connections, 10 s for a request
    const Login l = login();
    const quint16 port = server_->port();
    struct Outcome {
        int status = 0;
        std::vector<bool> closed;
    };
    const Outcome o = whileServing<Outcome>([&] {
        // 80 connections without a token: half of them silent, half with a
        // request that never ends.
        std::vector<std::unique_ptr<RawConnection>> held;
        // Eighty holders against the 64-connection limit noted above. With the one valid client
        // that makes 81 arrivals, so 17 must go.
        for (int i = 0; i < 80; ++i) {
            held.push_back(std::make_unique<RawConnection>(port));
            // Odd indices send an unfinished header line and even ones send nothing, so both kinds
            // of stalled connection are mixed through the age order.
            if (i % 2) {
                held.back()->send("GET /api/library HTTP/1.1\r\nHost: x\r\nX-Slow: ");
            }
            // The 2 ms gap gives each connection its own age, so the test can tell which ones the
            // server dropped first.
            std::this_thread::sleep_for(2ms);
        }
        // Gives the server time to accept all 80 before the valid client arrives.
        std::this_thread::sleep_for(300ms);
        Outcome out;
        // The valid client comes in by cookie and must get a 200 within 5 s although every place
        // is taken.
        out.status = rawExchange(port, getRequest("/api/library", l.cookie), 5000).status;
        for (auto& c : held) {
            // 20 ms per connection is enough to see a close the server has already made.
            out.closed.push_back(c->closedWithin(20));
        }
        return out;
    });
    EXPECT_EQ(o.status, 200);
    // The ones that waited longest made room, newest kept: 81 came, 64 stay.
    ASSERT_EQ(o.closed.size(), 80u);
    // 81 arrivals minus 64 places leaves exactly 17 closed, no more.
    EXPECT_EQ(std::count(o.closed.begin(), o.closed.end(), true), 80 + 1 - 64);
    // The 17 closed must be the first 17 opened, indices 0 to 16, the oldest.
    for (int i = 0; i < 17; ++i) {
        EXPECT_TRUE(o.closed[i]) << i;
    }
}

TEST_F(WebConnectionTest, OverTheLimitWithEveryConnectionAnsweredIsRefusedWith503) {
    addRecording("20261213-120000.wav");
    web::WebOptions options;
    options.maxConnections = 2;
    startServer(options);
    const Login l = login();
    const quint16 port = server_->port();
    struct Outcome {
        RawResponse refused;
        bool refusedClosed = false;
        int statusAfter = 0;
    };
    const Outcome o = whileServing<Outcome>([&] {
        // first is held by pointer so it can be closed mid-test with reset while second stays
        // open.
        auto first = std::make_unique<RawConnection>(port);
        RawConnection second(port);
        // Two event streams stay open and take both of the two places.
        first->send(getRequest("/api/events", l.cookie));
        second.send(getRequest("/api/events", l.cookie));
        // Reading until each stream has sent something makes sure both were answered. The refusal
        // then covers the case where no open connection is still waiting for a reply.
        first->read(3000, 20);
        second.read(3000, 20);
        Outcome out;
        RawConnection third(port);
        third.send(getRequest("/api/library", l.cookie));
        // The server must close the refused connection itself, not leave it open.
        out.refusedClosed = third.closedWithin(5000);
        const QList<RawResponse> refused = splitResponses(third.received());
        // If nothing arrived, an empty RawResponse is kept, which fails the 503 check below.
        out.refused = refused.isEmpty() ? RawResponse() : refused[0];
        // Once a stream ends, a new client gets in.
        first.reset();
        // The server sees the close of first only later, so this loop asks again every 50 ms, for
        // up to 5 s, until a request gets 200.
        QElapsedTimer clock;
        clock.start();
        while (out.statusAfter != 200 && clock.elapsed() < 5000) {
            std::this_thread::sleep_for(50ms);
            out.statusAfter = rawExchange(port, getRequest("/api/library", l.cookie), 5000).status;
        }
        return out;
    });
    EXPECT_EQ(o.refused.status, 503);
    EXPECT_EQ(o.refused.header("retry-after"), "5");
    EXPECT_EQ(o.refused.header("connection"), "close");
    EXPECT_TRUE(o.refusedClosed);
    EXPECT_EQ(o.statusAfter, 200);
}

TEST_F(WebConnectionTest, SlowIdleAndHalfSentConnectionsAreClosedInTime) {
    addRecording("20261213-120000.wav");
    web::WebOptions options;
    options.requestTimeoutMs = 500;
    options.idleTimeoutMs = 1500;
    startServer(options);
    const Login l = login();
    const quint16 port = server_->port();
    struct Outcome {
        bool silentClosed = false;
        QByteArray silentGot;
        QList<RawResponse> half;
        bool halfClosed = false;
        int slowStatus = 0;
        QList<RawResponse> kept;
        bool keptClosed = false;
    };
    const Outcome o = whileServing<Outcome>([&] {
        Outcome out;
        // silent sends nothing. half sends a request line and Host but never the blank line that
        // ends the head.
        RawConnection silent(port);
        RawConnection half(port);
        half.send("GET /api/session HTTP/1.1\r\nHost: x\r\n");
        // Waits up to 5 s, far past the 500 ms request time-out, for each close.
        out.silentClosed = silent.closedWithin(5000);
        // A connection that never started a request is closed without any reply bytes.
        out.silentGot = silent.received();
        out.halfClosed = half.closedWithin(5000);
        out.half = splitResponses(half.received());
        // A request sent slowly but whole within its time is answered.
        RawConnection slow(port);
        const QByteArray request = getRequest("/api/session", l.cookie);
        // Sent in chunks of size/4+1 bytes, so at most four. For example, a 100-byte request goes
        // as 26, 26, 26 and 22 bytes, 240 ms in all with the pauses, which is under the 500 ms
        // request time-out.
        for (qsizetype at = 0; at < request.size(); at += request.size() / 4 + 1) {
            slow.send(request.mid(at, request.size() / 4 + 1));
            std::this_thread::sleep_for(60ms);
        }
        const QList<RawResponse> slowReplies = responsesOn(slow, 1);
        out.slowStatus = slowReplies.isEmpty() ? 0 : slowReplies[0].status;
        // Kept alive past the request time-out, closed after the idle one.
        RawConnection kept(port);
        kept.send(getRequest("/api/session", l.cookie));
        // Waits for the first reply so the 900 ms pause below falls between requests, not inside
        // one.
        responsesOn(kept, 1);
        // 900 ms is past the 500 ms request time-out but short of the 1500 ms idle one, so the
        // connection must still be open.
        std::this_thread::sleep_for(900ms);
        kept.send(getRequest("/api/session", l.cookie));
        out.kept = responsesOn(kept, 2);
        // No request follows the second reply, so the idle time-out must close the connection
        // within 5 s.
        out.keptClosed = kept.closedWithin(5000);
        return out;
    });
    EXPECT_TRUE(o.silentClosed);
    EXPECT_TRUE(o.silentGot.isEmpty());
    EXPECT_TRUE(o.halfClosed);
    ASSERT_EQ(o.half.size(), 1);
    EXPECT_EQ(o.half[0].status, 408);
    EXPECT_EQ(o.half[0].header("connection"), "close");
    EXPECT_EQ(o.slowStatus, 200);
    ASSERT_EQ(o.kept.size(), 2);
    EXPECT_EQ(o.kept[0].status, 200);
    EXPECT_EQ(o.kept[1].status, 200);
    EXPECT_TRUE(o.keptClosed);
}

TEST_F(WebConnectionTest, PipelinedRequestsAreAnsweredWholeAndInOrder) {
    // Larger than any socket buffer, so the first reply is still going out
    // when the next requests have been read.
    const QByteArray a = addRecording("a-1.wav", 3 * 1024 * 1024 + 5);
    // The range asked for below, bytes 100 to 200099, lies inside b's 300 KiB.
    const QByteArray b = addRecording("b-2.wav", 300 * 1024);
    startServer();
    const Login l = login();
    // l.cookie is a whole header line ending in CRLF, so the CSRF header follows as the next line;
    // the POST carries both.
    const QByteArray csrf = l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n";
    // Four requests go in one write: a whole file, a 200000-byte range (100 to 200099 inclusive),
    // a comment change, and a library list that asks for the connection to close after it.
    const QByteArray requests =
        getRequest("/api/audio/0/a-1.wav", l.cookie) +
        getRequest("/api/audio/1/b-2.wav", l.cookie + "Range: bytes=100-200099\r\n") +
        postRequest("/api/comment", R"({"row":1,"file":"b-2.wav","comment":"second"})", csrf) +
        getRequest("/api/library", l.cookie + "Connection: close\r\n");
    const quint16 port = server_->port();
    const QByteArray data = whileServing<QByteArray>([&] {
        RawConnection c(port);
        c.send(requests);
        // The final Connection: close lets the server hang up once all four replies are out, which
        // ends this wait.
        c.closedWithin(20000);
        return c.received();
    });
    const QList<RawResponse> r = splitResponses(data);
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].status, 200);
    EXPECT_TRUE(r[0].body == a);
    EXPECT_EQ(r[1].status, 206);
    // The 206 body is exactly bytes 100 to 200099.
    EXPECT_TRUE(r[1].body == b.mid(100, 200000));
    EXPECT_EQ(r[2].status, 200);
    EXPECT_EQ(json(r[2]).value("comment").toString(), "second");
    EXPECT_EQ(r[3].status, 200);
    // The list answered after the POST already shows its comment, so the requests were handled in
    // the order sent.
    const QJsonArray entries = json(r[3]).value("entries").toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toObject().value("comment").toString(), "second");
    EXPECT_EQ(r[3].header("connection"), "close");
}

TEST_F(WebConnectionTest, HeadGetsTheHeadAlone) {
    const QByteArray wav = addRecording("a-1.wav", 5000);
    startServer();
    const Login l = login();
    // l.cookie ends its own line, so the extra CRLF ends each HEAD's head.
    const QByteArray head = "HEAD /api/audio/0/a-1.wav HTTP/1.1\r\nHost: x\r\n" + l.cookie + "\r\n";
    const QByteArray headList = "HEAD /api/library HTTP/1.1\r\nHost: x\r\n" + l.cookie + "\r\n";
    // This closing GET makes the server hang up after the third reply, which ends the wait below.
    const QByteArray last = getRequest("/api/session", l.cookie + "Connection: close\r\n");
    const quint16 port = server_->port();
    const QByteArray data = whileServing<QByteArray>([&] {
        RawConnection c(port);
        c.send(head + headList + last);
        c.closedWithin(10000);
        return c.received();
    });
    // Two heads without bodies, then the GET's whole response.
    QByteArray rest = data;
    QList<QByteArray> heads;
    for (int i = 0; i < 2; ++i) {
        const qsizetype end = rest.indexOf("\r\n\r\n");
        ASSERT_GE(end, 0) << data.toStdString();
        heads << rest.left(end);
        // end + 4 removes the CRLFCRLF as well.
        rest.remove(0, end + 4);
    }
    EXPECT_TRUE(heads[0].startsWith("HTTP/1.1 200 "));
    // The length announced is the size of the file a GET would send, though no body follows.
    EXPECT_TRUE(heads[0].contains("Content-Length: " + QByteArray::number(wav.size())));
    EXPECT_TRUE(heads[1].startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(heads[1].contains("Content-Type: application/json"));
    const QList<RawResponse> after = splitResponses(rest);
    ASSERT_EQ(after.size(), 1) << rest.toStdString();
    EXPECT_EQ(after[0].status, 200);
    // The session's CSRF token matches the one from login, so the GET after the two heads was read
    // as a request of its own.
    EXPECT_EQ(json(after[0]).value("csrf").toString().toLatin1(), l.csrf);
    // A HEAD of the event stream opens none.
    const RawResponse events =
        fetch("HEAD /api/events HTTP/1.1\r\nHost: x\r\n" + l.cookie + "\r\n", 3000);
    EXPECT_EQ(events.status, 200);
    EXPECT_EQ(events.header("content-type"), "text/event-stream");
    EXPECT_TRUE(events.body.isEmpty());
    // The reply has no body and the connection ends, so no stream was left running.
    EXPECT_TRUE(events.closed);
}

TEST_F(WebConnectionTest, ConnectionCloseIsHonoured) {
    addRecording("a-1.wav");
    startServer();
    const Login l = login();
    struct Case {
        QByteArray version;
        QByteArray header;
        bool closes;
    };
    // Each case pairs a version and Connection header with whether the server must close after the
    // first reply.
    const Case cases[] = {
        {"HTTP/1.1", "", false},
        {"HTTP/1.1", "Connection: close\r\n", true},
        {"HTTP/1.1", "Connection: keep-alive, close\r\n", true},
        {"HTTP/1.0", "", true},
        {"HTTP/1.0", "Connection: keep-alive\r\n", false},
    };
    const quint16 port = server_->port();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.version + " " + c.header).toStdString());
        const QByteArray first =
            "GET /api/session " + c.version + "\r\nHost: x\r\n" + l.cookie + c.header + "\r\n";
        // A second request follows at once; it is answered only on a kept connection.
        const QByteArray second = getRequest("/api/library", l.cookie + "Connection: close\r\n");
        struct Outcome {
            QList<RawResponse> replies;
            bool closed = false;
        };
        const Outcome o = whileServing<Outcome>([&] {
            RawConnection conn(port);
            conn.send(first + second);
            Outcome out;
            // Closed in both outcomes: after the first reply, or after the second one's own close.
            out.closed = conn.closedWithin(5000);
            out.replies = splitResponses(conn.received());
            return out;
        });
        EXPECT_TRUE(o.closed);
        // One reply when the first request closes the connection, two when the connection is kept.
        ASSERT_EQ(o.replies.size(), c.closes ? 1 : 2);
        EXPECT_EQ(o.replies[0].status, 200);
        // A kept connection's reply carries no Connection header, which reads as empty.
        EXPECT_EQ(o.replies[0].header("connection"), c.closes ? "close" : "");
        if (!c.closes) {
            // The second reply is the library list with its single recording.
            EXPECT_EQ(json(o.replies[1]).value("entries").toArray().size(), 1);
        }
    }
}

TEST_F(WebConnectionTest, OneClientCannotTakeEveryEventStream) {
    web::WebOptions options;
    // Room for four streams in all, two per client.
    options.maxEventStreams = 4;
    options.maxEventStreamsPerClient = 2;
    startServer(options);
    // Two logins from the same address. b still gets both of its streams below, so the per-client
    // share is counted per login here.
    const Login a = login();
    const Login b = login();
    const quint16 port = server_->port();
    struct Outcome {
        QByteArray pipelined;
        int secondOfA = 0;
        int thirdOfA = 0;
        int firstOfB = 0;
        int secondOfB = 0;
    };
    const Outcome o = whileServing<Outcome>([&] {
        // Reads at least 12 bytes, the length of "HTTP/1.1 200", and takes characters 9 to 11 as
        // the code; "HTTP/1.1 503" gives 503. Returns 0 if that much did not come within 3 s.
        auto status = [](RawConnection& c) {
            const QByteArray got = c.read(3000, 12);
            return got.size() >= 12 ? got.mid(9, 3).toInt() : 0;
        };
        Outcome out;
        // Three streams asked for on one connection: only the first is answered.
        RawConnection one(port);
        const QByteArray ask = getRequest("/api/events", a.cookie);
        // A stream's reply never ends, so the second and third requests behind it are never
        // answered. This connection counts as one of a's two streams.
        one.send(ask + ask + ask);
        RawConnection a2(port), a3(port), b1(port), b2(port);
        a2.send(ask);
        out.secondOfA = status(a2);
        a3.send(ask);
        // a already holds two streams, one and a2, so a3 is over its share although two of the
        // four places are still free.
        out.thirdOfA = status(a3);
        b1.send(getRequest("/api/events", b.cookie));
        // b's two streams take the remaining places, making four in all.
        out.firstOfB = status(b1);
        b2.send(getRequest("/api/events", b.cookie));
        out.secondOfB = status(b2);
        // Takes 600 ms of whatever the pipelined connection has sent, to count the status lines in
        // it.
        out.pipelined = one.read(600);
        return out;
    });
    EXPECT_EQ(count(o.pipelined, "HTTP/1.1"), 1) << o.pipelined.toStdString();
    EXPECT_TRUE(o.pipelined.startsWith("HTTP/1.1 200 "));
    EXPECT_EQ(o.secondOfA, 200);
    EXPECT_EQ(o.thirdOfA, 503);
    EXPECT_EQ(o.firstOfB, 200);
    EXPECT_EQ(o.secondOfB, 200);
}

TEST_F(WebConnectionTest, AClientThatStopsReadingIsDroppedWithoutHoldingOthersUp) {
    // The file is large enough that its reply cannot all go out while the client does not read.
    const QByteArray wav = addRecording("a-1.wav", 16 * 1024 * 1024);
    web::WebOptions options;
    // An 800 ms idle time-out, far below the 2500 ms pause below.
    options.idleTimeoutMs = 800;
    startServer(options);
    const Login l = login();
    const quint16 port = server_->port();
    struct Outcome {
        int othersStatus = 0;
        qsizetype got = 0;
        bool closed = false;
    };
    const Outcome o = whileServing<Outcome>([&] {
        Outcome out;
        RawConnection stalled(port, 4096);
        // Asks for the whole file and then reads nothing while the server writes.
        stalled.send(getRequest("/api/audio/0/a-1.wav", l.cookie));
        // Another client must be answered while the stalled reply is pending.
        out.othersStatus = rawExchange(port, getRequest("/api/library", l.cookie), 5000).status;
        std::this_thread::sleep_for(2500ms);
        // After the pause, the server must have dropped the stalled connection.
        out.closed = stalled.closedWithin(10000);
        out.got = stalled.received().size();
        return out;
    });
    EXPECT_EQ(o.othersStatus, 200);
    EXPECT_TRUE(o.closed);
    EXPECT_GT(o.got, 0);
    // Some of the file arrived before the drop, but not all of it.
    EXPECT_LT(o.got, wav.size());
}

}  // namespace

namespace {

TEST_F(WebConnectionTest, ListsAreSharedOnlyWithinOneRevisionAndQuery) {
    // The third argument sets the recordings apart so that only r.wav passes the right-channel
    // filter below.
    addRecording("l.wav", 100, 0);
    addRecording("r.wav", 100, 1);
    startServer();
    const Login l = login();
    const quint16 port = server_->port();
    // Joins the entries' file names in order, so lists are compared by their files.
    auto files = [](const RawResponse& r) {
        QStringList out;
        for (const QJsonValue& v :
             QJsonDocument::fromJson(r.body).object().value("entries").toArray()) {
            out << v.toObject().value("file").toString();
        }
        return out.join(',');
    };
    // Many at once, by cookie and by token: one list for all of them.
    const QList<RawResponse> together = whileServing<QList<RawResponse>>([&] {
        // Twelve requests run at once as separate tasks, so the server gets them together.
        std::vector<std::future<RawResponse>> asked;
        for (int i = 0; i < 12; ++i) {
            // Odd ones come in by cookie and even ones by token in the query; both kinds must get
            // the same body.
            const QByteArray request = i % 2 ? getRequest("/api/library", l.cookie)
                                             : getRequest("/api/library?token=" + token_);
            asked.push_back(
                std::async(std::launch::async, [=] { return rawExchange(port, request); }));
        }
        QList<RawResponse> out;
        for (auto& f : asked) {
            out << f.get();
        }
        return out;
    });
    for (const RawResponse& r : together) {
        EXPECT_EQ(r.status, 200);
        // The bodies must be byte-equal, revision included, however the request was authorised.
        EXPECT_EQ(r.body, together[0].body);
    }
    EXPECT_EQ(files(together[0]), "l.wav,r.wav");
    // Every change is seen by the next request at once; another query gets its own list.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QString name = QStringLiteral("n%1.wav").arg(i);
        // Each new recording gets the same third argument as l.wav, so the right-channel list
        // never gains it.
        addRecording(name, 100, 0);
        const RawResponse all = fetch(getRequest("/api/library", l.cookie));
        // The new file comes last in the default order, even though the same query was answered
        // just before.
        EXPECT_TRUE(files(all).endsWith(name)) << files(all).toStdString();
        // The revision sent as text equals the library's change count after the addition.
        EXPECT_EQ(json(all).value("revision").toString().toULongLong(), library_->changeCount());
        const RawResponse right =
            fetch(getRequest("/api/library?filter=1&channel=right", l.cookie));
        // A different query gets its own list: only r.wav, unchanged by the additions.
        EXPECT_EQ(files(right), "r.wav");
    }
}

}  // namespace
