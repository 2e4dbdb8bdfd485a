// The web page reaches closed volumes: their list, and the library routes
// with a `volume` naming one (entries, recordings, comment, delete).
#include <QJsonArray>

#include "tests/web/WebFixture.h"

namespace {

class WebVolumesTest : public WebFixture {
protected:
    const QString volumeName = QStringLiteral("database-20250101-20250107.dat");

    void SetUp() override {
        WebFixture::SetUp();
        addRecording("cur.wav");
        ASSERT_TRUE(library_->SaveDatabase());
        Library volume(recordsDir(), volumeName);
        for (const char* name : {"v1.wav", "v2.wav"}) {
            ASSERT_TRUE(writeTestWav(QDir(recordsDir()).filePath(name), QByteArray(800, 'v')));
            volume.AddEntry(name, "2025-01-01", "08:00:00", "00:00:00", 1);
        }
        ASSERT_TRUE(volume.SaveDatabase());
    }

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
    EXPECT_EQ(list[0].toObject()["volume"].toString(), "");
    EXPECT_TRUE(list[0].toObject()["current"].toBool());
    EXPECT_EQ(list[1].toObject()["volume"].toString(), volumeName);
    EXPECT_EQ(list[1].toObject()["first"].toString(), "2025-01-01");
    EXPECT_EQ(list[1].toObject()["last"].toString(), "2025-01-07");
    EXPECT_EQ(fetch(getRequest("/api/volumes")).status, 401);  // no session, no list
}

TEST_F(WebVolumesTest, LibraryRoutesWorkInAVolume) {
    startServer();
    const Login l = login();
    const QByteArray q = "?volume=" + volumeName.toLatin1();
    const QJsonArray entries =
        json(fetch(getRequest("/api/library" + q, l.cookie)))["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toObject()["file"].toString(), "v2.wav");
    EXPECT_EQ(fetch(getRequest("/api/audio/0/v1.wav" + q, l.cookie)).status, 200);
    EXPECT_EQ(fetch(getRequest("/api/audio/0/v1.wav", l.cookie)).status, 404);  // not current

    const QByteArray headers = l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n";
    const QByteArray volume = "\"volume\":\"" + volumeName.toLatin1() + "\"";
    EXPECT_EQ(
        fetch(postRequest("/api/comment",
                          "{" + volume + R"(,"row":1,"file":"v2.wav","comment":"keep"})", headers))
            .status,
        200);
    const RawResponse gone = fetch(postRequest(
        "/api/delete", "{" + volume + R"(,"items":[{"row":0,"file":"v1.wav"}]})", headers));
    EXPECT_EQ(json(gone)["deleted"].toInt(), 1);
    const std::vector<LibraryEntry> left = volumeOnDisk();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text(LibraryEntry::FileName), "v2.wav");
    EXPECT_EQ(left[0].text(LibraryEntry::Comment), "keep");
    EXPECT_FALSE(QFile::exists(QDir(recordsDir()).filePath("v1.wav")));
    ASSERT_EQ(onDisk().size(), 1u);  // the current library untouched
    EXPECT_EQ(onDisk()[0].text(LibraryEntry::FileName), "cur.wav");
}

TEST_F(WebVolumesTest, OnlyAVolumeFoundInTheFolderIsOpened) {
    startServer();
    const Login l = login();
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
