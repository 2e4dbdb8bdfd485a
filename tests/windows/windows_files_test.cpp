// The Windows file calls and texts: whole-file writes with MoveFileExW, the
// library's GB18030 texts through the system's code page, a folder flush,
// and the records folder of an installed program. (Console control events
// need a console, which Wine gives a program only when a Unix signal comes:
// scripts/test-windows.sh stops a headless run with SIGINT instead.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/cli/FolderSync.h"
#include "library/Gb18030.h"
#include "library/SafeWrite.h"
#include "recording/RecordsFolder.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(WindowsText, ChineseTextsHaveTheirGbBytes) {
    const QString text = QString::fromUtf8("中文录音 ok");
    const QByteArray bytes("\xD6\xD0\xCE\xC4\xC2\xBC\xD2\xF4 ok");
    EXPECT_EQ(gb18030::encode(text), bytes);
    EXPECT_EQ(gb18030::decode(bytes), text);
    EXPECT_TRUE(gb18030::encode(QString()).isEmpty());
}

TEST(WindowsFiles, ReplaceSwapsTheWholeFileAndCreateNeverReplaces) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.dat"));
    ASSERT_EQ(safewrite::createFile(path, {"first"}), safewrite::Result::Written);
    EXPECT_EQ(safewrite::createFile(path, {"second"}), safewrite::Result::Exists);
    EXPECT_EQ(readAll(path), "first");
    ASSERT_EQ(safewrite::replaceFile(path, {"new ", "bytes"}), safewrite::Result::Written);
    EXPECT_EQ(readAll(path), "new bytes");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"database.dat"});
}

TEST(WindowsFiles, FailureNamesTheSystemReasonAndLeavesNothing) {
    QTemporaryDir dir;
    QString error;
    EXPECT_EQ(safewrite::replaceFile(dir.filePath(QStringLiteral("no/such/x.dat")), {"x"}, &error),
              safewrite::Result::Failed);
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("无法创建文件: "))) << error.toStdString();
    EXPECT_GT(error.size(), 20);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(WindowsFiles, FolderFlushNeedsAnExistingFolder) {
    QTemporaryDir dir;
    ASSERT_EQ(safewrite::createFile(dir.filePath(QStringLiteral("a.wav")), {"RIFF"}, nullptr,
                                    safewrite::Sync::No),
              safewrite::Result::Written);
    EXPECT_TRUE(syncFolder(dir.path()));
    EXPECT_FALSE(syncFolder(dir.filePath(QStringLiteral("missing"))));
}

TEST(WindowsRecordsFolder, ProgramFilesIsAnInstalledPlace) {
    const QByteArray saved = qgetenv("ProgramFiles");
    qputenv("ProgramFiles", "C:\\Program Files");
    EXPECT_TRUE(
        RecordsFolder::isInstalledProgramDir(QStringLiteral("C:/Program Files/Morrigalstane")));
    EXPECT_TRUE(RecordsFolder::isInstalledProgramDir(QStringLiteral("c:\\program files\\M")));
    EXPECT_FALSE(RecordsFolder::isInstalledProgramDir(QStringLiteral("C:/Program Files2/M")));
    EXPECT_FALSE(RecordsFolder::isInstalledProgramDir(QStringLiteral("D:/Tools/Morrigalstane")));
    qputenv("ProgramFiles", saved);
}

// The per-user installer's folder, under the user's programs folder.
TEST(WindowsRecordsFolder, TheUsersProgramsFolderIsAnInstalledPlace) {
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    ASSERT_FALSE(local.isEmpty()) << "Windows always sets LOCALAPPDATA";
    EXPECT_TRUE(
        RecordsFolder::isInstalledProgramDir(local + QStringLiteral("/Programs/Morrigalstane")));
    EXPECT_FALSE(RecordsFolder::isInstalledProgramDir(local + QStringLiteral("/Morrigalstane")));
}

}  // namespace
