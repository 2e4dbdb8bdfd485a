// A library file is never lost or silently replaced: one that cannot be read
// stays as it is, a damaged one is copied aside before it is replaced, a
// link stays a link, and saves in the background keep their order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "library/Library.h"
#include "tests/support/TestFiles.h"

namespace {

using mgtest::readFile;
using mgtest::writeFile;

// Builds one 1032-byte library entry: byte 0 holds the name's length and the name follows from
// byte 1, zero-padded; for "e0.wav", byte 0 is 6 and bytes 1 to 6 hold the name.
QByteArray entryNamed(const QByteArray& name) {
    QByteArray e(1032, '\0');
    e[0] = static_cast<char>(name.size());
    e.replace(1, name.size(), name);
    return e;
}

// Builds a library file whose stated count and actual entries can disagree: a 36-byte zero-padded
// header, the count as two bytes with the low byte first, then the entries "e0.wav", "e1.wav" and
// so on. libraryFile(2, 5) gives 38 + 5 × 1032 = 5198 bytes that claim only 2 entries.
QByteArray libraryFile(uint16_t count, int wholeEntries) {
    QByteArray bytes = QByteArray("Kestrowmalin, Inc. Morrigalstane. ").leftJustified(36, '\0');
    bytes.append(static_cast<char>(count & 0xff));
    bytes.append(static_cast<char>(count >> 8));
    for (int i = 0; i < wholeEntries; ++i) {
        bytes.append(entryNamed("e" + QByteArray::number(i) + ".wav"));
    }
    return bytes;
}

// File names of the loaded entries, in list order, so that tests can compare whole lists at once.
QStringList names(const Library& lib) {
    QStringList out;
    for (const LibraryEntry& e : lib.entries()) {
        out << e.text(LibraryEntry::FileName);
    }
    return out;
}

// Records each notice the library raises, in order, so that a test can check that a notice came
// exactly once and with which path.
struct Notices {
    std::vector<std::pair<Library::Notice, QString>> seen;
    void attach(Library& lib) {
        lib.onNotice = [this](Library::Notice n, const QString& path) {
            seen.emplace_back(n, path);
        };
    }
};

struct UnreadableCase {
    const char* what;
    std::function<bool(const QString&)> make;  // puts the unreadable thing at the path
    const char* reason;
};

// Each case puts something at database.dat that is not a regular file and checks that it is left
// in place while saves go to a separate file in the same folder.
TEST(UnreadableLibrary, IsNeverWrittenOverAndNewEntriesGoBesideIt) {
    const UnreadableCase cases[] = {
        {"a named pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0644) == 0; },
         "不是普通文件"},
        {"a folder", [](const QString& p) { return QDir().mkpath(p); }, "不是普通文件"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString database = dir.filePath("database.dat");
        ASSERT_TRUE(c.make(database));
        Library lib(dir.path());
        Notices notices;
        notices.attach(lib);
        QString error;
        // A pipe without a writer would block a plain open for ever.
        EXPECT_FALSE(lib.LoadDatabase(&error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        EXPECT_TRUE(lib.unreadable());

        // Two adds, each followed by a save, check that the second save reuses the beside file
        // instead of starting yet another one.
        ASSERT_TRUE(lib.AddEntry("20240517-140327.wav", "2024-05-17", "14:03:27", "00:00:12", 0));
        ASSERT_TRUE(lib.SaveDatabase(&error)) << error.toStdString();
        ASSERT_TRUE(lib.AddEntry("20240517-150000.wav", "2024-05-17", "15:00:00", "00:00:12", 0));
        ASSERT_TRUE(lib.SaveDatabase(&error)) << error.toStdString();

        const QFileInfo after(database);
        EXPECT_FALSE(after.isFile()) << "the unreadable file is left as it was";
        const QString beside = lib.savedBesidePath();
        EXPECT_EQ(QFileInfo(beside).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(beside).fileName().startsWith("database"));
        EXPECT_NE(QFileInfo(beside).fileName(), "database.dat");
        const QByteArray saved = readFile(beside);
        // A 38-byte header plus two entries; each name starts one byte into its entry, after the
        // length byte, and both names are 19 characters long.
        ASSERT_EQ(saved.size(), 38 + 2 * 1032);
        EXPECT_EQ(saved.mid(38 + 1, 19), "20240517-140327.wav");
        EXPECT_EQ(saved.mid(38 + 1032 + 1, 19), "20240517-150000.wav");
        // There are two saves but only one notice, so the user is told where the entries went only
        // once.
        ASSERT_EQ(notices.seen.size(), 1u) << "said once where the entries are";
        EXPECT_EQ(notices.seen[0].first, Library::Notice::SavedBeside);
        EXPECT_EQ(notices.seen[0].second, beside);
    }
}

// In each case, "loaded" is the smaller of the stated count and the whole entries present, and
// "damaged" is set when the count and the bytes disagree in any way.
TEST(DamagedLibrary, IsCopiedAsideOnceBeforeTheFirstSaveReplacesIt) {
    const struct {
        const char* what;
        QByteArray bytes;
        int loaded;
        bool damaged;
    } cases[] = {
        {"count lower than the entries present", libraryFile(2, 5), 2, true},
        {"count zero with entries present", libraryFile(0, 5), 0, true},
        {"count higher than the entries present", libraryFile(5, 3), 3, true},
        {"bytes after the last entry", libraryFile(3, 3) + "xyz", 3, true},
        {"whole and matching", libraryFile(3, 3), 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString database = dir.filePath("database.dat");
        ASSERT_TRUE(writeFile(database, c.bytes));
        Library lib(dir.path());
        Notices notices;
        notices.attach(lib);
        ASSERT_TRUE(lib.LoadDatabase());
        EXPECT_EQ(static_cast<int>(lib.entries().size()), c.loaded);
        EXPECT_EQ(lib.damaged(), c.damaged);
        lib.AddEntry("new.wav", "", "", "", 0);
        ASSERT_TRUE(lib.SaveDatabase());
        lib.AddEntry("newer.wav", "", "", "", 0);
        ASSERT_TRUE(lib.SaveDatabase());
        // The header plus the loaded entries and the two added ones; for the count-2 case this is
        // 38 + 1032 × 4 = 4166 bytes, so the extra entries in the original are not carried over.
        EXPECT_EQ(readFile(database).size(), 38 + 1032 * (c.loaded + 2));

        const QStringList copies =
            QDir(dir.path()).entryList({"database-damaged-original-*.dat"}, QDir::Files);
        if (!c.damaged) {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_TRUE(notices.seen.empty());
            continue;
        }
        // Two saves happen but there is one copy, and it holds the file exactly as it was before
        // the first save.
        ASSERT_EQ(copies.size(), 1) << "copied once";
        EXPECT_EQ(readFile(dir.filePath(copies[0])), c.bytes) << "the original, byte for byte";
        ASSERT_EQ(notices.seen.size(), 1u);
        EXPECT_EQ(notices.seen[0].first, Library::Notice::DamagedCopied);
        EXPECT_EQ(notices.seen[0].second, dir.filePath(copies[0]));
    }
}

TEST(LinkedLibrary, ASaveWritesThroughTheLinkAndTheLinkStays) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("records")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("shared")));
    const QString target = dir.filePath("shared/library.dat");
    ASSERT_TRUE(writeFile(target, libraryFile(1, 1)));
    const QString link = dir.filePath("records/database.dat");
    // The link is relative, so the save must resolve it from the records folder and not from the
    // working directory.
    ASSERT_EQ(::symlink("../shared/library.dat", QFile::encodeName(link).constData()), 0);

    Library lib(dir.filePath("records"));
    ASSERT_TRUE(lib.LoadDatabase());
    ASSERT_EQ(names(lib), QStringList{"e0.wav"});
    lib.AddEntry("new.wav", "", "", "", 0);
    ASSERT_TRUE(lib.SaveDatabase());
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "still a link";
    EXPECT_EQ(readFile(target).size(), 38 + 2 * 1032);
    Library reread(dir.filePath("records"));
    ASSERT_TRUE(reread.LoadDatabase());
    EXPECT_EQ(names(reread), QStringList({"e0.wav", "new.wav"}));
    // Hidden files are listed too, so a temporary file left beside the target would also fail this
    // check.
    EXPECT_EQ(QDir(dir.filePath("shared")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"library.dat"});
}

TEST(BackgroundSave, SavesInOrderTheNewestListWinsAndFailuresAreReported) {
    QTemporaryDir dir;
    Library lib(dir.path());
    ASSERT_TRUE(lib.LoadDatabase());
    // Enough entries that each write takes a while, so requests pile up.
    for (int i = 0; i < 3000; ++i) {
        lib.AddEntry(QString("a%1.wav").arg(i), "", "", "", 0);
    }
    for (int i = 0; i < 5; ++i) {
        lib.AddEntry(QString("b%1.wav").arg(i), "", "", "", 0);
        lib.SaveDatabaseInBackground();
    }
    lib.waitForSaves();
    Library reread(dir.path());
    ASSERT_TRUE(reread.LoadDatabase());
    EXPECT_EQ(reread.entries().size(), 3005u) << "the last list is the one on the disk";
    EXPECT_EQ(reread.entries().back().text(LibraryEntry::FileName), "b4.wav");
    // Nothing but database.dat is left in the folder, hidden files included, once the queue has
    // drained.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"database.dat"});

    // A save that cannot be written says why, on this thread.
    QStringList failures;
    lib.onBackgroundSaveFailed = [&](const QString& why) { failures << why; };
    // Removing the folder makes the next write fail, because its directory is gone.
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    lib.AddEntry("c.wav", "", "", "", 0);
    lib.SaveDatabaseInBackground();
    lib.waitForSaves();
    ASSERT_EQ(failures.size(), 1);
    // The reason carries the system's text for a missing path.
    EXPECT_TRUE(failures[0].contains("No such file")) << failures[0].toStdString();
}

// The library window reloads the file when it opens, maybe while the save
// of a recording just kept is still being written: the reload must list
// it, or the window's own save at its close would drop it for good.
TEST(BackgroundSave, AReloadListsWhatASaveInFlightWrites) {
    QTemporaryDir dir;
    Library lib(dir.path());
    ASSERT_TRUE(lib.LoadDatabase());
    // A full-size list, so the save is still running when the reload comes.
    for (int i = 0; i < 65000; ++i) {
        lib.AddEntry(QString("a%1.wav").arg(i), "", "", "", 0);
    }
    ASSERT_TRUE(lib.SaveDatabase());
    // A real file backs the kept recording, because AddKeptRecording is handed a file that exists
    // in the folder.
    ASSERT_TRUE(writeFile(dir.filePath("kept.wav"), QByteArray(44, '\0')));
    ASSERT_TRUE(lib.AddKeptRecording("kept.wav", "", "", "", 0));
    lib.SaveDatabaseInBackground();  // as the recorder asks for it
    // The reload runs while the background save may still be writing; it must see the list that
    // save writes, kept.wav included.
    ASSERT_TRUE(lib.LoadDatabase());
    EXPECT_EQ(std::as_const(lib).entries().size(), 65001u);
    // The window's save at its close, then the next start.
    ASSERT_TRUE(lib.SaveDatabase());
    Library next(dir.path());
    ASSERT_TRUE(next.LoadDatabase());
    // The count must stay at 65001 after this step, so kept.wav is on disk already and is not
    // listed a second time.
    next.listUnsavedEntries();
    ASSERT_EQ(std::as_const(next).entries().size(), 65001u) << "the recording is listed";
    EXPECT_EQ(std::as_const(next).entries().back().text(LibraryEntry::FileName), "kept.wav");
}

}  // namespace
