// Whole-file writes: a new file never replaces an existing one, a replaced
// file is swapped whole, and nothing temporary is left behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/SafeWrite.h"
#include "tests/support/TestFiles.h"

namespace {

using mgtest::readFile;

TEST(SafeWrite, CreateNeverReplacesAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.wav");
    ASSERT_EQ(safewrite::createFile(path, {"first"}), safewrite::Result::Written);
    EXPECT_EQ(safewrite::createFile(path, {"second"}), safewrite::Result::Exists);
    EXPECT_EQ(readFile(path), "first");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.wav"});
}

TEST(SafeWrite, ReplaceSwapsTheWholeFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("database.dat");
    ASSERT_EQ(safewrite::replaceFile(path, {QByteArray(5000, 'x')}), safewrite::Result::Written);
    ASSERT_EQ(safewrite::replaceFile(path, {"sh", "", "ort"}), safewrite::Result::Written);
    EXPECT_EQ(readFile(path), "short");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"database.dat"});
}

TEST(SafeWrite, MissingFolderFailsWithAReason) {
    QTemporaryDir dir;
    QString error;
    EXPECT_EQ(safewrite::createFile(dir.filePath("gone/a.wav"), {"x"}, &error),
              safewrite::Result::Failed);
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_EQ(safewrite::replaceFile(dir.filePath("gone/b.dat"), {"x"}, &error),
              safewrite::Result::Failed);
    EXPECT_FALSE(error.isEmpty());
}

#ifndef _WIN32
// The umask exists on POSIX systems only.
TEST(SafeWrite, NewFilesGetOrdinaryPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.wav");
    const mode_t old = ::umask(022);
    const auto result = safewrite::createFile(path, {"x"});
    ::umask(old);
    ASSERT_EQ(result, safewrite::Result::Written);
    // Readable by others as the umask allows, not the temporary file's 0600.
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOther);
    EXPECT_FALSE(QFile::permissions(path) & QFileDevice::WriteOther);
}
#endif

}  // namespace

// A kill during a save leaves its temporary file; the next start removes old
// ones and leaves a write that may still be running in another process alone.
TEST(SafeWrite, LeftoversOfInterruptedWritesAreRemovedWhenOld) {
    QTemporaryDir dir;
    auto make = [&](const QString& name, int ageSeconds) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.flush();  // a later flush would set the time again
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                      QFileDevice::FileModificationTime);
    };
    make("database.dat.tmp-AbC123", 7200);
    make("20240517-140327.wav.tmp-x9Y8z7", 7200);
    make("database.dat.tmp-Fresh1", 5);
    make("keep.wav", 7200);
    make("notes.tmp-short", 7200);  // not our pattern
    EXPECT_EQ(safewrite::removeLeftovers(dir.path()), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{"database.dat.tmp-Fresh1", "keep.wav", "notes.tmp-short"}));
}
