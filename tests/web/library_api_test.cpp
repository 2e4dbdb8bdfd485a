// The library API over real sockets and the view feed on a real library:
// pages of any order and filter, find across the whole view, changes that a
// page applies to reach exactly the rows it would fetch, and level strips.
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <cmath>
#include <optional>

#include "tests/web/WebFixture.h"
#include "web/LevelStrip.h"
#include "web/LibraryFeed.h"
#include "web/LibraryQuery.h"

namespace {

using LibraryApiTest = WebFixture;

QStringList files(const QJsonObject& page) {
    QStringList out;
    for (const QJsonValue& v : page.value("entries").toArray()) {
        out << v.toObject().value("file").toString();
    }
    return out;
}

// Five entries whose columns order them differently.
void fillVaried(Library& library) {
    struct E {
        const char* file;
        const char* date;
        const char* time;
        const char* length;
        int channel;
        const char* comment;
    };
    const E list[] = {
        {"c.wav", "2026-12-12", "09:00:00", "00:00:30", 1, "beta"},
        {"a.wav", "2026-12-13", "08:00:00", "00:02:00", 0, "Alpha"},
        {"e.wav", "2026-11-30", "23:59:59", "00:00:05", 2, ""},
        {"b.wav", "2026-12-13", "07:30:00", "01:00:00", 0, "gamma ALPHA"},
        {"d.wav", "2026-12-12", "10:00:00", "00:00:30", 1, "delta"},
    };
    for (const E& e : list) {
        ASSERT_TRUE(library.AddEntry(e.file, e.date, e.time, e.length, e.channel));
        library.entries().back().setText(LibraryEntry::Comment, e.comment);
    }
    library.entries()[1].setText(LibraryEntry::Listened, QStringLiteral("是"));
}

TEST_F(LibraryApiTest, PagesFollowSortOrderFilterAndWindow) {
    fillVaried(*library_);
    startServer();
    const Login l = login();
    struct Case {
        QByteArray query;
        QString expected;
        int matched;
    };
    const Case cases[] = {
        {"", "c.wav,a.wav,e.wav,b.wav,d.wav", 5},
        {"?sort=start&order=desc", "a.wav,b.wav,d.wav,c.wav,e.wav", 5},
        {"?sort=start", "e.wav,c.wav,d.wav,b.wav,a.wav", 5},
        {"?sort=file", "a.wav,b.wav,c.wav,d.wav,e.wav", 5},
        {"?sort=time", "b.wav,a.wav,c.wav,d.wav,e.wav", 5},
        // Equal lengths keep the library's order; longest is an hour.
        {"?sort=length", "e.wav,c.wav,d.wav,a.wav,b.wav", 5},
        {"?sort=comment", "e.wav,a.wav,c.wav,d.wav,b.wav", 5},
        {"?sort=nonsense", "c.wav,a.wav,e.wav,b.wav,d.wav", 5},
        {"?sort=start&order=desc&offset=1&count=2", "b.wav,d.wav", 5},
        {"?sort=file&offset=4&count=10", "e.wav", 5},
        {"?sort=file&offset=9&count=10", "", 5},
        {"?sort=file&offset=-3&count=1", "a.wav", 5},
        {"?sort=file&count=0", "", 5},
        {"?sort=start&order=desc&filter=1&channel=right", "d.wav,c.wav,e.wav", 3},
        {"?sort=file&filter=1&comment=alp", "a.wav", 1},
        {"?sort=file&filter=1&listened=no", "b.wav,c.wav,d.wav,e.wav", 4},
        {"?filter=1&dateFrom=2026-12-12&dateTo=2026-12-12", "c.wav,d.wav", 2},
        {"?filter=1&listened=", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // A count asks for a page (without one the whole list comes, as
        // older pages ask).
        const QByteArray paged = c.query.contains("count=")
                                     ? c.query
                                     : c.query + (c.query.isEmpty() ? "?" : "&") + "count=100";
        const QJsonObject page = json(fetch(getRequest("/api/library" + paged, l.cookie)));
        EXPECT_EQ(files(page).join(','), c.expected);
        EXPECT_EQ(page.value("matched").toInt(), c.matched);
        EXPECT_EQ(page.value("total").toInt(), 5);
        EXPECT_EQ(page.value("revision").toString(), QString::number(library_->changeCount()));
    }
    // Each row names its place in the library, which the changes need.
    const QJsonObject sorted = json(fetch(getRequest("/api/library?sort=file&count=1", l.cookie)));
    EXPECT_EQ(sorted.value("entries").toArray().at(0).toObject().value("row").toInt(), 1);
}

TEST_F(LibraryApiTest, ThePageBringsItsSessionAndFirstRowsInItsHtml) {
    fillVaried(*library_);
    library_->entries()[2].setText(LibraryEntry::Comment, "</script><script>alert(1)");
    startServer();
    const Login l = login();
    const RawResponse html = fetch(getRequest("/", l.cookie));
    ASSERT_EQ(html.status, 200);
    const QByteArray open = R"(<script type="application/json" id="boot">)";
    const qsizetype from = html.body.indexOf(open);
    ASSERT_GE(from, 0);
    // The data ends at the first closing tag: the comment cannot close it.
    const qsizetype to = html.body.indexOf("</script>", from);
    QJsonParseError error;
    const QJsonObject boot =
        QJsonDocument::fromJson(html.body.mid(from + open.size(), to - from - open.size()), &error)
            .object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(boot.value("csrf").toString().toLatin1(), l.csrf);
    EXPECT_EQ(boot.value("language").toString(), "zh");
    EXPECT_EQ(boot.value("view").toString(), "sort=start&order=desc");
    const QJsonObject fetched =
        json(fetch(getRequest("/api/library?sort=start&order=desc&offset=0&count=100", l.cookie)));
    EXPECT_EQ(boot.value("page").toObject(), fetched);
    EXPECT_EQ(files(fetched).join(','), "a.wav,b.wav,d.wav,c.wav,e.wav");
    EXPECT_EQ(fetched.value("entries").toArray().at(4).toObject().value("comment").toString(),
              "</script><script>alert(1)");
}

TEST_F(LibraryApiTest, FindGoesColumnByColumnThroughTheWholeView) {
    fillVaried(*library_);
    startServer();
    const Login l = login();
    struct Case {
        QByteArray query;
        int column;
        int pos;
    };
    // Positions are in the view's order (here newest first: a b d c e).
    const Case cases[] = {
        {"text=alpha&column=0&pos=0", 7, 0},      // comments, any case: a.wav
        {"text=alpha&column=7&pos=1", 7, 1},      // then b.wav's
        {"text=alpha&column=7&pos=2", -1, -1},    // no more
        {"text=d.w&column=0&pos=0", 0, 2},        // file names first
        {"text=%E5%8F%B3&column=0&pos=0", 3, 2},  // 右: d.wav's channel
        {"text=2026-11&column=0&pos=0", 1, 4},
        {"text=%23&column=0&pos=0", -1, -1},  // marks live in the page
        {"text=&column=0&pos=0", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const QJsonObject r =
            json(fetch(getRequest("/api/find?sort=start&order=desc&" + c.query, l.cookie)));
        EXPECT_EQ(r.value("column").toInt(), c.column);
        EXPECT_EQ(r.value("pos").toInt(), c.pos);
    }
}

// The page's rule for an event: drop the removed positions (last first),
// insert the added rows (first first), shift the rows of the others.
void apply(const QJsonObject& delta, std::vector<QJsonObject>& rows) {
    std::vector<int> gone;
    for (const QJsonValue& v : delta.value("removedRows").toArray()) {
        gone.push_back(v.toInt());
    }
    for (const QJsonValue& p : delta.value("removed").toArray()) {
        rows.erase(rows.begin() + p.toInt());
    }
    for (QJsonObject& r : rows) {
        const int row = r.value("row").toInt();
        r.insert("row", row - int(std::lower_bound(gone.begin(), gone.end(), row) - gone.begin()));
    }
    for (const QJsonValue& a : delta.value("added").toArray()) {
        rows.insert(rows.begin() + a.toObject().value("pos").toInt(),
                    a.toObject().value("entry").toObject());
    }
}

std::vector<QJsonObject> pageRows(web::WebLibrary& lib, const web::View& view) {
    std::vector<QJsonObject> out;
    for (const QJsonValue& v : lib.page(view, 0, INT_MAX).value("entries").toArray()) {
        out.push_back(v.toObject());
    }
    return out;
}

TEST_F(LibraryApiTest, ChangesAppliedByThePageGiveTheRowsItWouldFetch) {
    fillVaried(*library_);
    web::WebLibrary lib(*library_, {});
    const char* queries[] = {"", "sort=start&order=desc", "sort=comment",
                             "sort=length&order=desc&filter=1&channel=left",
                             "sort=file&filter=1&listened=no"};
    std::vector<web::ViewFeed> feeds;
    std::vector<std::vector<QJsonObject>> shown;
    lib.takeChange();
    for (const char* q : queries) {
        const web::View view = web::viewFrom(QUrlQuery(QString::fromLatin1(q)));
        feeds.emplace_back(view, lib.index(), library_->changeCount());
        shown.push_back(pageRows(lib, view));
    }
    QRandomGenerator random(25);
    int applied = 0;
    // A run of additions, edits and removals, one or several between looks.
    for (int step = 0; step < 60; ++step) {
        for (int n = 1 + random.bounded(3); n > 0; --n) {
            std::vector<LibraryEntry>& e = library_->entries();
            const int what = e.size() < 3 ? 0 : random.bounded(4);
            const int at = e.empty() ? 0 : random.bounded(int(e.size()));
            if (what == 0) {
                library_->AddEntry(
                    QStringLiteral("n%1.wav").arg(step * 10 + n),
                    QStringLiteral("2026-12-%1").arg(1 + random.bounded(28), 2, 10, QChar('0')),
                    "12:00:00", QStringLiteral("00:00:%1").arg(random.bounded(10)),
                    random.bounded(3));
            } else if (what == 1) {
                e[at].setText(LibraryEntry::Comment, QStringLiteral("c%1").arg(random.bounded(9)));
                library_->noteChanged();
            } else if (what == 2) {
                e[at].setText(LibraryEntry::Listened, random.bounded(2) ? "是" : "否");
                library_->noteChanged();
            } else {
                e.erase(e.begin() + at);
                library_->noteChanged();
            }
        }
        const web::LibraryChange change = lib.takeChange();
        for (size_t v = 0; v < feeds.size(); ++v) {
            SCOPED_TRACE(
                QStringLiteral("step %1, view '%2'").arg(step).arg(queries[v]).toStdString());
            const QJsonObject delta = feeds[v].update(change, *library_);
            ASSERT_FALSE(delta.value("reset").toBool());
            EXPECT_EQ(delta.value("from").toString().toULongLong(), change.from);
            apply(delta, shown[v]);
            const std::vector<QJsonObject> fresh = pageRows(lib, feeds[v].view());
            ASSERT_EQ(shown[v], fresh);
            EXPECT_EQ(delta.value("matched").toInt(), int(fresh.size()));
            ++applied;
        }
    }
    EXPECT_EQ(applied, 300);
}

TEST_F(LibraryApiTest, AFeedThatMissedARevisionIsToldToStartOver) {
    fillVaried(*library_);
    web::WebLibrary lib(*library_, {});
    lib.takeChange();
    web::ViewFeed feed(web::View{}, lib.index(), library_->changeCount());
    library_->AddEntry("x.wav", "2026-12-13", "12:00:00", "00:00:01", 0);
    lib.takeChange();  // this change never reached the feed
    library_->AddEntry("y.wav", "2026-12-13", "12:00:00", "00:00:01", 0);
    const QJsonObject delta = feed.update(lib.takeChange(), *library_);
    EXPECT_TRUE(delta.value("reset").toBool());
    EXPECT_FALSE(delta.contains("added"));
    EXPECT_EQ(delta.value("matched").toInt(), 7);
}

TEST_F(LibraryApiTest, NewRecordingReachesTheEventStreamAsOneSmallDelta) {
    fillVaried(*library_);
    startServer();
    const Login l = login();
    const quint16 port = server_->port();
    QTimer::singleShot(600, [this] { addRecording("20261214-010000.wav", 800, 1); });
    const RawResponse r = whileServing<RawResponse>([&] {
        return rawExchange(port, getRequest("/api/events?sort=start&order=desc", l.cookie), 8000,
                           "event: library", 2);
    });
    const qsizetype at = r.body.lastIndexOf("event: library\ndata: ");
    ASSERT_GE(at, 0) << r.body.toStdString();
    const qsizetype start = r.body.indexOf("data: ", at) + 6;
    const QByteArray data = r.body.mid(start, r.body.indexOf('\n', start) - start);
    const QJsonObject delta = QJsonDocument::fromJson(data).object();
    ASSERT_FALSE(delta.value("reset").toBool()) << data.toStdString();
    const QJsonArray added = delta.value("added").toArray();
    ASSERT_EQ(added.size(), 1);
    // The newest sorts first: after the five, dated 2026-12-13 at 12:00.
    EXPECT_EQ(added[0].toObject().value("pos").toInt(), 0);
    EXPECT_EQ(added[0].toObject().value("entry").toObject().value("file").toString(),
              "20261214-010000.wav");
    EXPECT_EQ(added[0].toObject().value("entry").toObject().value("row").toInt(), 5);
    EXPECT_TRUE(delta.value("removed").toArray().isEmpty());
    EXPECT_EQ(delta.value("matched").toInt(), 6);
    EXPECT_LT(data.size(), 4096);
}

TEST_F(LibraryApiTest, LevelStripHasOnePeakPerTenthOfASecond) {
    // 2.05 s: silence, a loud tenth, a quiet one, then a partial last block.
    QByteArray samples(16400, char(128));
    for (int i = 800; i < 1600; ++i) {
        samples[i] = char(i == 1000 ? 255 : 200);  // peak 127 -> 254
    }
    for (int i = 1600; i < 2400; ++i) {
        samples[i] = char(i == 2000 ? 118 : 128);  // 10 below silence -> 20
    }
    samples[16399] = char(138);
    ASSERT_TRUE(writeTestWav(QDir(recordsDir()).filePath("s.wav"), samples));
    ASSERT_TRUE(library_->AddEntry("s.wav", "2026-12-13", "12:00:00", "00:00:02", 0));
    QFile junk(QDir(recordsDir()).filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly) && junk.write("not a sound file") > 0);
    junk.close();
    ASSERT_TRUE(library_->AddEntry("junk.wav", "2026-12-13", "12:00:01", "00:00:01", 0));
    startServer();
    const Login l = login();
    const QJsonObject r = json(fetch(getRequest("/api/levels/0/s.wav", l.cookie)));
    EXPECT_EQ(r.value("step").toInt(), 100);
    const QByteArray peaks = QByteArray::fromBase64(r.value("peaks").toString().toLatin1());
    ASSERT_EQ(peaks.size(), 21);
    EXPECT_EQ(uint8_t(peaks[0]), 0);
    EXPECT_EQ(uint8_t(peaks[1]), 254);
    EXPECT_EQ(uint8_t(peaks[2]), 20);
    EXPECT_EQ(uint8_t(peaks[19]), 0);
    EXPECT_EQ(uint8_t(peaks[20]), 20);
    // Only the row's own name reaches a file.
    EXPECT_EQ(fetch(getRequest("/api/levels/0/t.wav", l.cookie)).status, 404);
    EXPECT_EQ(fetch(getRequest("/api/levels/1/s.wav", l.cookie)).status, 404);
    EXPECT_EQ(fetch(getRequest("/api/levels/0/..%2Fs.wav", l.cookie)).status, 404);
    EXPECT_EQ(fetch(getRequest("/api/levels/0/s.wav")).status, 401);
    // A listed file that is no sound has no strip.
    EXPECT_EQ(fetch(getRequest("/api/levels/1/junk.wav", l.cookie)).status, 404);
}

TEST(LevelStrips, KeptUntilTheFileChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.wav");
    ASSERT_TRUE(writeTestWav(path, QByteArray(8000, char(128))));
    web::LevelStrips strips;
    const QByteArray* first = strips.peaksOf(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, QByteArray(10, '\0'));
    EXPECT_EQ(strips.peaksOf(path), first);  // the same kept bytes
    ASSERT_TRUE(writeTestWav(path, QByteArray(16000, char(0))));
    const QByteArray* second = strips.peaksOf(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, QByteArray(20, char(255)));
    QFile text(dir.filePath("n.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("not a wav file") > 0);
    text.close();
    EXPECT_EQ(strips.peaksOf(dir.filePath("n.wav")), nullptr);
}

// Runs a reference tool; its error output when it fails.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return program + ": " + QString::fromLocal8Bit(tool.readAllStandardError());
    }
    return {};
}

// FLAC and Ogg Opus files made by the reference encoders from one WAV, at 8
// and 16 bits, get the WAV's strip: FLAC's exactly (lossless), Opus's
// within a tolerance away from where the sound changes.
TEST(LevelStrips, FlacAndOpusGetTheStripOfTheirWav) {
    // 2 s: silence, a loud tone, silence, a quiet tone (half a second each).
    QByteArray samples(16000, char(128));
    for (int i = 0; i < samples.size(); ++i) {
        const int amplitude = i / 4000 == 1 ? 100 : i / 4000 == 3 ? 30 : 0;
        samples[i] = char(128 + std::lround(amplitude * std::sin(i * 2 * M_PI * 400 / 8000)));
    }
    QTemporaryDir dir;
    const QString wav8 = dir.filePath("t8.wav");
    ASSERT_TRUE(writeTestWav(wav8, samples));
    const QString wav16 = dir.filePath("t16.wav");
    ASSERT_EQ(runTool("sox", {wav8, "-b", "16", wav16}), QString());
    for (const QString& wav : {wav8, wav16}) {
        SCOPED_TRACE(wav.toStdString());
        QByteArray expected;
        ASSERT_TRUE(web::computePeaks(wav, 100, &expected));
        ASSERT_EQ(expected.size(), 20);
        EXPECT_EQ(uint8_t(expected[2]), 0);
        EXPECT_NEAR(uint8_t(expected[7]), 200, 2);
        EXPECT_NEAR(uint8_t(expected[17]), 60, 2);

        const QString flac = QString(wav).replace(".wav", ".flac");
        ASSERT_EQ(runTool("flac", {"--silent", "--force", "-o", flac, wav}), QString());
        QByteArray peaks;
        ASSERT_TRUE(web::computePeaks(flac, 100, &peaks));
        EXPECT_EQ(peaks, expected);

        const QString opus = QString(wav).replace(".wav", ".opus");
        ASSERT_EQ(runTool("opusenc", {"--quiet", wav, opus}), QString());
        ASSERT_TRUE(web::computePeaks(opus, 100, &peaks));
        ASSERT_NEAR(peaks.size(), expected.size(), 1);
        for (int i = 0; i < expected.size(); ++i) {
            // The codec smears a change into the tenths beside it.
            const bool nearChange = i % 5 == 0 || i % 5 == 4;
            EXPECT_NEAR(uint8_t(peaks[i]), uint8_t(expected[i]), nearChange ? 32 : 8)
                << "tenth " << i;
        }
    }
    QByteArray none;
    EXPECT_FALSE(web::computePeaks(dir.filePath("missing.flac"), 100, &none));
}

// The response that `connection` has received in full, if any.
std::optional<RawResponse> whole(RawConnection& connection) {
    const QList<RawResponse> got = splitResponses(connection.read(1));
    if (got.isEmpty() || got[0].body.size() < got[0].header("content-length").toLongLong()) {
        return std::nullopt;
    }
    return got[0];
}

// A quarter of an hour of Opus takes a while to decode. Meanwhile the server answers
// other requests; both asks for the strip get it when it is ready, and it is
// kept.
TEST_F(LibraryApiTest, ALongStripIsDecodedAsideWhileOtherRequestsAreAnswered) {
    // 8 kHz: fourteen minutes of a quiet tone, then a minute of a loud one.
    QByteArray samples(8000 * 900, char(128));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const int amplitude = i < 8000 * 840 ? 20 : 100;
        samples[i] = char(128 + std::lround(amplitude * std::sin(i * 2 * M_PI * 400 / 8000)));
    }
    QTemporaryDir work;
    const QString wav = work.filePath("long.wav");
    ASSERT_TRUE(writeTestWav(wav, samples));
    const QString opus = QDir(recordsDir()).filePath("long.opus");
    ASSERT_EQ(runTool("opusenc", {"--quiet", "--comp", "0", "--bitrate", "8", wav, opus}),
              QString());
    ASSERT_TRUE(library_->AddEntry("long.opus", "2026-12-13", "12:00:00", "00:15:00", 0));
    startServer();
    const Login l = login();
    const QByteArray ask = getRequest("/api/levels/0/long.opus", l.cookie);
    RawConnection first(server_->port());
    RawConnection second(server_->port());
    ASSERT_TRUE(first.send(ask) && second.send(ask));
    // Long enough for both asks to be read; a strip decoded on this thread
    // would be sent before this ends.
    QElapsedTimer read;
    read.start();
    while (read.elapsed() < 100) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const RawResponse other = fetch(getRequest("/api/volumes", l.cookie));
    EXPECT_EQ(other.status, 200);
    EXPECT_FALSE(whole(first).has_value()) << "the strip came before another request's answer";

    std::optional<RawResponse> a;
    std::optional<RawResponse> b;
    QElapsedTimer wait;
    wait.start();
    while ((!a || !b) && wait.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        a = a ? a : whole(first);
        b = b ? b : whole(second);
    }
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->body, b->body);
    const QByteArray peaks = QByteArray::fromBase64(json(*a).value("peaks").toString().toLatin1());
    ASSERT_NEAR(peaks.size(), 9000, 2);
    EXPECT_NEAR(uint8_t(peaks[100]), 40, 8);
    EXPECT_NEAR(uint8_t(peaks[4500]), 40, 8);
    EXPECT_NEAR(uint8_t(peaks[8700]), 200, 8);
    // Kept: asked again, the same strip.
    EXPECT_EQ(fetch(ask).body, a->body);
}

}  // namespace
