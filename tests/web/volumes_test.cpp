// The web page reaches closed volumes: their list, and the library routes
// with a `volume` naming one (entries, recordings, comment, delete).
#include <QJsonArray>

#include "tests/web/WebFixture.h"

namespace {

// Each test starts with two libraries in the same records folder. The current one holds cur.wav. A
// closed volume file holds v1.wav and v2.wav, both dated 2025-01-01.
class WebVolumesTest : public WebFixture {
protected:
    // The two dates in this name are what the volume list reports as first and last, even though
    // every entry written in SetUp is dated 2025-01-01.
    const QString volumeName = QStringLiteral("database-20250101-20250107.dat");

    void SetUp() override {
        WebFixture::SetUp();
        addRecording("cur.wav");
        // The current library is saved before the volume is written, so the server finds both
        // files on disk once it starts.
        ASSERT_TRUE(library_->SaveDatabase());
        Library volume(recordsDir(), volumeName);
        for (const char* name : {"v1.wav", "v2.wav"}) {
            ASSERT_TRUE(writeTestWav(QDir(recordsDir()).filePath(name), QByteArray(800, 'v')));
            // Each recording gets an 800-byte body on disk before its entry is added, so the audio
            // route has a file to serve.
            volume.AddEntry(name, "2025-01-01", "08:00:00", "00:00:00", 1);
        }
        ASSERT_TRUE(volume.SaveDatabase());
    }

    // Reads the volume back from its own file rather than through the server, so the checks see
    // only what was saved.
    std::vector<LibraryEntry> volumeOnDisk() {
        Library volume(recordsDir(), volumeName);
        volume.LoadDatabase();
        return volume.entries();
    }
};

TEST_F(WebVolumesTest, TheCurrentLibraryFirstThenVolumesWithTheirDates) {
    startServer();
    const Login l = login();
    const QJsonArray list = json(fetch(getRequest("/api/volumes", l.cookie)))["volumes"].toArray();
    ASSERT_EQ(list.size(), 2);
    // The current library comes first and has an empty volume name.
    EXPECT_EQ(list[0].toObject()["volume"].toString(), "");
    EXPECT_TRUE(list[0].toObject()["current"].toBool());
    EXPECT_EQ(list[1].toObject()["volume"].toString(), volumeName);
    // Here first and last come from the file name: no entry is dated 2025-01-07.
    EXPECT_EQ(list[1].toObject()["first"].toString(), "2025-01-01");
    EXPECT_EQ(list[1].toObject()["last"].toString(), "2025-01-07");
    EXPECT_EQ(fetch(getRequest("/api/volumes")).status, 401);  // no session, no list

    // A volume closed meanwhile is listed at the next look, newest first.
    Library newer(recordsDir(), QStringLiteral("database-20250108-20250301.dat"));
    newer.AddEntry("v9.wav", "2025-03-01", "08:00:00", "00:00:00", 1);
    ASSERT_TRUE(newer.SaveDatabase());
    // The same session asks again, so the list is built anew at each request and not once at
    // start-up.
    const QJsonArray again = json(fetch(getRequest("/api/volumes", l.cookie)))["volumes"].toArray();
    ASSERT_EQ(again.size(), 3);
    // Index 1 is the newer volume, ahead of the one made in SetUp, because volumes follow the
    // current library newest first.
    EXPECT_EQ(again[1].toObject()["volume"].toString(), "database-20250108-20250301.dat");
}

TEST_F(WebVolumesTest, LibraryRoutesWorkInAVolume) {
    startServer();
    const Login l = login();
    const QByteArray q = "?volume=" + volumeName.toLatin1();
    const QJsonArray entries =
        json(fetch(getRequest("/api/library" + q, l.cookie)))["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toObject()["file"].toString(), "v2.wav");
    // Row 0 of the volume is v1.wav. Without the volume parameter, the same row refers to the
    // current library, whose row 0 is cur.wav.
    EXPECT_EQ(fetch(getRequest("/api/audio/0/v1.wav" + q, l.cookie)).status, 200);
    EXPECT_EQ(fetch(getRequest("/api/audio/0/v1.wav", l.cookie)).status, 404);  // not current

    // The POSTs carry both the session cookie and the CSRF token.
    const QByteArray headers = l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n";
    const QByteArray volume = "\"volume\":\"" + volumeName.toLatin1() + "\"";
    EXPECT_EQ(
        fetch(postRequest("/api/comment",
                          "{" + volume + R"(,"row":1,"file":"v2.wav","comment":"keep"})", headers))
            .status,
        200);
    // Row 1 (v2.wav) was commented and row 0 (v1.wav) is deleted, so one row is left and it keeps
    // its comment.
    const RawResponse gone = fetch(postRequest(
        "/api/delete", "{" + volume + R"(,"items":[{"row":0,"file":"v1.wav"}]})", headers));
    EXPECT_EQ(json(gone)["deleted"].toInt(), 1);
    const std::vector<LibraryEntry> left = volumeOnDisk();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text(LibraryEntry::FileName), "v2.wav");
    EXPECT_EQ(left[0].text(LibraryEntry::Comment), "keep");
    // Deleting an entry also removes its recording from the folder.
    EXPECT_FALSE(QFile::exists(QDir(recordsDir()).filePath("v1.wav")));
    ASSERT_EQ(onDisk().size(), 1u);  // the current library untouched
    EXPECT_EQ(onDisk()[0].text(LibraryEntry::FileName), "cur.wav");
}

TEST_F(WebVolumesTest, AVolumesPagesFindAndLevelsFollowItsOwnView) {
    // Before the server starts, a third entry joins the volume: v3.wav, dated 2025-01-07, with 0
    // as its last argument. Row 0 (v1.wav) also gets a comment.
    Library volume(recordsDir(), volumeName);
    ASSERT_TRUE(volume.LoadDatabase());
    ASSERT_TRUE(writeTestWav(QDir(recordsDir()).filePath("v3.wav"), QByteArray(1600, char(200))));
    volume.AddEntry("v3.wav", "2025-01-07", "09:00:00", "00:00:00", 0);
    volume.entries()[0].setText(LibraryEntry::Comment, QStringLiteral("呼叫"));
    ASSERT_TRUE(volume.SaveDatabase());
    startServer();
    const Login l = login();
    const QByteArray v = "volume=" + volumeName.toLatin1();
    struct Case {
        QByteArray query;
        QString files;
        int matched;
    };
    // total counts the volume's rows, 3 in every case. matched counts the rows that pass the
    // filter, before offset and count cut the page, so offset=1 and count=1 of three matches
    // return only v2.wav. The channel filter keeps v1 and v2, added with 1, and drops v3, added
    // with 0. The date range keeps only v3.
    const Case cases[] = {
        {"sort=file&order=desc&count=100", "v3.wav,v2.wav,v1.wav", 3},
        {"sort=file&order=desc&offset=1&count=1", "v2.wav", 3},
        {"sort=file&filter=1&channel=right", "v1.wav,v2.wav", 2},
        {"sort=file&filter=1&comment=%E5%91%BC&count=100", "v1.wav", 1},
        {"filter=1&dateFrom=2025-01-07&dateTo=2025-01-07&count=100", "v3.wav", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // A case without its own count asks for up to 100 rows, so no page is cut short.
        const QByteArray query = c.query.contains("count=") ? c.query : c.query + "&count=100";
        const QJsonObject page =
            json(fetch(getRequest("/api/library?" + v + "&" + query, l.cookie)));
        QStringList names;
        for (const QJsonValue& e : page["entries"].toArray()) {
            names << e.toObject()["file"].toString();
        }
        EXPECT_EQ(names.join(','), c.files);
        EXPECT_EQ(page["matched"].toInt(), c.matched);
        EXPECT_EQ(page["total"].toInt(), 3);
    }
    // The current library's page is still its own.
    const QJsonObject current = json(fetch(getRequest("/api/library?count=100", l.cookie)));
    EXPECT_EQ(current["total"].toInt(), 1);

    // Sorted by file, the rows are v1, v2, v3, so v3 is found at position 2. The current library
    // has no v3 and answers -1.
    const QJsonObject found =
        json(fetch(getRequest("/api/find?" + v + "&sort=file&text=v3&column=0&pos=0", l.cookie)));
    EXPECT_EQ(found["pos"].toInt(), 2);
    EXPECT_EQ(found["column"].toInt(), 0);
    EXPECT_EQ(json(fetch(getRequest("/api/find?sort=file&text=v3&column=0&pos=0", l.cookie)))["pos"]
                  .toInt(),
              -1);
    // Row 2 of the volume is v3.wav. The same route without the volume looks in the current
    // library and gives 404.
    const QJsonObject levels = json(fetch(getRequest("/api/levels/2/v3.wav?" + v, l.cookie)));
    EXPECT_EQ(QByteArray::fromBase64(levels["peaks"].toString().toLatin1()),
              QByteArray(2, char(144)));
    EXPECT_EQ(fetch(getRequest("/api/levels/2/v3.wav", l.cookie)).status, 404);
    // An unknown volume name is refused with 404 by both the page route and the find route.
    EXPECT_EQ(fetch(getRequest("/api/library?volume=x&count=100", l.cookie)).status, 404);
    EXPECT_EQ(fetch(getRequest("/api/find?volume=x&text=v&column=0&pos=0", l.cookie)).status, 404);
}

TEST_F(WebVolumesTest, OnlyAVolumeFoundInTheFolderIsOpened) {
    startServer();
    const Login l = login();
    // These names are all refused: one without the volume form, one with a folder part, one of the
    // volume form whose file is not in the folder, and a plain word. Only a volume found in the
    // folder opens.
    for (const QByteArray& name :
         {QByteArray("database.dat"), QByteArray("../records/") + volumeName.toLatin1(),
          QByteArray("database-20990101-20990102.dat"), QByteArray("x")}) {
        EXPECT_EQ(
            fetch(getRequest("/api/library?volume=" + QUrl::toPercentEncoding(name), l.cookie))
                .status,
            404)
            << name.toStdString();
    }
}

}  // namespace
