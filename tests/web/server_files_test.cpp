// What the web page reaches in the records folder: only the folder's own
// regular files, never a link's target; and a recording whose file cannot
// be removed keeps its entry, with the reason in the answer.
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>

#include "tests/web/WebFixture.h"

namespace {

using WebFilesTest = WebFixture;

TEST_F(WebFilesTest, AnEntryWhoseFileIsALinkIsNotServed) {
    QFile secret(tmp_.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("root:x:0:0:SECRET");
    secret.close();
    addRecording("20261213-120000.wav");
    addRecording("20261213-120100.wav");
    // The second entry's file is replaced by a link to a file elsewhere.
    const QString linked = QDir(recordsDir()).filePath("20261213-120100.wav");
    ASSERT_TRUE(QFile::remove(linked));
    ASSERT_EQ(::symlink(QFile::encodeName(tmp_.filePath("secret.txt")).constData(),
                        QFile::encodeName(linked).constData()),
              0);
    startServer();
    const Login l = login();
    const RawResponse link = fetch(getRequest("/api/audio/1/20261213-120100.wav", l.cookie));
    EXPECT_EQ(link.status, 404);
    EXPECT_FALSE(link.body.contains("SECRET"));
    const RawResponse ranged = fetch(getRequest("/api/audio/1/20261213-120100.wav?download=1",
                                                l.cookie + "Range: bytes=0-3\r\n"));
    EXPECT_EQ(ranged.status, 404);
    // The folder's own file still is.
    const RawResponse own = fetch(getRequest("/api/audio/0/20261213-120000.wav", l.cookie));
    EXPECT_EQ(own.status, 200);
    EXPECT_TRUE(own.body.startsWith("RIFF"));
}

TEST_F(WebFilesTest, AFileThatCannotBeRemovedKeepsItsEntryAndTheAnswerSaysWhy) {
    for (const char* name : {"a-1.wav", "b-2.wav", "c-3.wav"}) {
        addRecording(name);
    }
    QDir records(recordsDir());
    // b's name holds a folder with a file in it: its removal fails as a
    // removal of an immutable file does, with the system's reason.
    ASSERT_TRUE(records.remove("b-2.wav"));
    ASSERT_TRUE(records.mkpath("b-2.wav/inside"));
    startServer();
    const Login l = login();
    const QByteArray body =
        R"({"items":[{"row":0,"file":"a-1.wav"},{"row":1,"file":"b-2.wav"},{"row":2,"file":"c-3.wav"}]})";
    const RawResponse r =
        fetch(postRequest("/api/delete", body, l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n"));
    ASSERT_EQ(r.status, 200);
    const QJsonObject answer = json(r);
    EXPECT_EQ(answer.value("deleted").toInt(), 2);
    const QJsonArray failed = answer.value("failed").toArray();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].toObject().value("file").toString(), "b-2.wav");
    const QString reason = failed[0].toObject().value("reason").toString();
    EXPECT_TRUE(reason.startsWith(records.filePath("b-2.wav") + ": ")) << reason.toStdString();
    EXPECT_GT(reason.size(), records.filePath("b-2.wav").size() + 2) << "a reason follows";
    QStringList names;
    for (const LibraryEntry& e : onDisk()) {
        names << e.text(LibraryEntry::FileName);
    }
    EXPECT_EQ(names, QStringList({"b-2.wav"})) << "the entry stays with its file";
    EXPECT_FALSE(records.exists("a-1.wav"));
    EXPECT_FALSE(records.exists("c-3.wav"));
}

TEST_F(WebFilesTest, AnImmutableFileKeepsItsEntry) {
    addRecording("a-1.wav");
    const QString path = QDir(recordsDir()).filePath("a-1.wav");
    if (QProcess::execute("chattr", {"+i", path}) != 0) {
        GTEST_SKIP() << "this file system cannot make a file immutable";
    }
    startServer();
    const Login l = login();
    const RawResponse r =
        fetch(postRequest("/api/delete", R"({"items":[{"row":0,"file":"a-1.wav"}]})",
                          l.cookie + "X-CSRF-Token: " + l.csrf + "\r\n"));
    QProcess::execute("chattr", {"-i", path});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(json(r).value("deleted").toInt(), 0);
    ASSERT_EQ(json(r).value("failed").toArray().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(library_->entries().size(), 1u);
    EXPECT_EQ(library_->entries()[0].text(LibraryEntry::FileName), "a-1.wav");
}

}  // namespace
