// Damaged library files, texts cut at whole characters, safe file names and
// a save that fails half way.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <ostream>

#include "library/Library.h"
#include "tests/support/TestFiles.h"

namespace {

using mgtest::readFile;

// A 1032-byte entry that is all zero except the first field, which holds the name and its length
// byte. All other fields read as empty.
QByteArray entryWithName(const QByteArray& name) {
    QByteArray e(1032, '\0');
    e[0] = static_cast<char>(name.size());
    e.replace(1, name.size(), name);
    return e;
}

// A header claiming `count` entries, followed by `wholeEntries` complete entries named e0.wav,
// e1.wav and so on, then `extraBytes` of 0x7f as a cut-off entry. For example, fileWith(3, 2, 516)
// is 38 + 2064 + 516 = 2618 bytes, so only two entries are whole.
QByteArray fileWith(uint16_t count, int wholeEntries, int extraBytes) {
    QByteArray bytes = QByteArray("Kestrowmalin, Inc. Morrigalstane. ").leftJustified(36, '\0');
    bytes.append(static_cast<char>(count & 0xff));
    bytes.append(static_cast<char>(count >> 8));
    for (int i = 0; i < wholeEntries; ++i) {
        bytes.append(entryWithName(QByteArray("e") + QByteArray::number(i) + ".wav"));
    }
    bytes.append(QByteArray(extraBytes, '\x7f'));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct DamagedCase {
    const char* what;
    QByteArray bytes;
    size_t expectedEntries;
};

// gtest prints this description instead of raw bytes when a parameterised case fails.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.what;
}

class DamagedFileTest : public ::testing::TestWithParam<DamagedCase> {};

// Every case expects the smaller of the header count and the number of complete entries, named in
// order.
TEST_P(DamagedFileTest, LoadsOnlyWholeEntries) {
    QTemporaryDir dir;
    writeFile(dir.filePath("database.dat"), GetParam().bytes);
    Library lib(dir.path());
    // An entry added before loading must be gone afterwards, even when the file yields no entries.
    lib.AddEntry("stale.wav", "", "", "", 0);  // loading replaces the list
    EXPECT_TRUE(lib.LoadDatabase());
    ASSERT_EQ(lib.entries().size(), GetParam().expectedEntries);
    for (size_t i = 0; i < lib.entries().size(); ++i) {
        EXPECT_EQ(lib.entries()[i].fields[LibraryEntry::FileName],
                  QByteArray("e") + QByteArray::number(int(i)) + ".wav");
    }
}

// Cases: an empty file and a ten-byte file have no header at all. With 37 bytes the count's high
// byte is missing. A count of 0 wins over entries that are present. A count larger than the data
// loads only what is whole. Bytes past the counted entries are ignored.
INSTANTIATE_TEST_SUITE_P(
    Library, DamagedFileTest,
    ::testing::Values(DamagedCase{"empty file", QByteArray(), 0},
                      DamagedCase{"ten bytes", QByteArray(10, 'x'), 0},
                      DamagedCase{"37 bytes", fileWith(5, 0, 0).left(37), 0},
                      DamagedCase{"count zero", fileWith(0, 0, 0), 0},
                      DamagedCase{"count zero with trailing bytes", fileWith(0, 2, 0), 0},
                      DamagedCase{"count 3, two and a half entries", fileWith(3, 2, 516), 2},
                      DamagedCase{"count 3, one entry short by a byte", fileWith(3, 2, 1031), 2},
                      DamagedCase{"count 65535, one entry", fileWith(65535, 1, 0), 1},
                      DamagedCase{"count 1, extra bytes after it", fileWith(1, 1, 700), 1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Every length byte is 0xff, or 255, and claims more than the 128 text bytes a field has. The
// loader must stop at 128 'A's and must not read into the next field.
TEST(LibraryGarbage, OversizedLengthBytesAreClampedToTheField) {
    QTemporaryDir dir;
    QByteArray bytes = fileWith(1, 0, 0);
    QByteArray entry(1032, 'A');
    for (int f = 0; f < 8; ++f) {
        // Field f's length byte sits at offset f × 129.
        entry[f * 129] = static_cast<char>(0xff);
    }
    bytes.append(entry);
    writeFile(dir.filePath("database.dat"), bytes);
    Library lib(dir.path());
    ASSERT_TRUE(lib.LoadDatabase());
    ASSERT_EQ(lib.entries().size(), 1u);
    for (const QByteArray& f : lib.entries()[0].fields) {
        EXPECT_EQ(f, QByteArray(128, 'A'));
    }
    // Invalid GB18030 bytes decode without throwing or losing the rest.
    lib.entries()[0].fields[LibraryEntry::Comment] = QByteArray("\xffok", 3);
    EXPECT_TRUE(lib.entries()[0].text(LibraryEntry::Comment).endsWith("ok"));
}

TEST(LibraryGarbage, UnreadableFileIsAnErrorAndLeavesTheListEmpty) {
    QTemporaryDir dir;
    // A folder with the file's name exists but cannot be opened as a file. Load must fail with a
    // message, and it must not keep the entries.
    ASSERT_TRUE(QDir(dir.path()).mkdir("database.dat"));  // exists but cannot be read as a file
    Library lib(dir.path());
    QString error;
    EXPECT_FALSE(lib.LoadDatabase(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(lib.entries().empty());
}

// A missing file is not an error: it loads as an empty list.
TEST(LibraryGarbage, MissingFileIsAnEmptyLibrary) {
    QTemporaryDir dir;
    Library lib(dir.path());
    EXPECT_TRUE(lib.LoadDatabase());
    EXPECT_TRUE(lib.entries().empty());
}

struct CutCase {
    const char* what;
    QString text;
    int expectedBytes;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.what;
}

class TextCutTest : public ::testing::TestWithParam<CutCase> {};

// encode() must give at most 128 bytes, and cut only between whole characters.
TEST_P(TextCutTest, CutsAtAWholeCharacterWithin128Bytes) {
#ifdef _WIN32
    // Wine has only GBK (code page 936) in place of GB18030.
    if (!IsValidCodePage(54936) && QString::fromLatin1(GetParam().what).startsWith("four-byte")) {
        GTEST_SKIP() << "no GB18030 code page on this system";
    }
#endif
    const QByteArray bytes = Library::encode(GetParam().text);
    EXPECT_EQ(bytes.size(), GetParam().expectedBytes);
    // What is kept decodes back to a prefix of the text, with no broken character.
    const QString back = Library::decode(bytes);
    // The decoded result must equal the start of the original text, with nothing altered before
    // the cut.
    EXPECT_EQ(back, GetParam().text.left(back.size()));
    EXPECT_FALSE(back.contains(QChar::ReplacementCharacter));
}

// These two characters take two and four bytes, and they set where the cuts fall.
const QString kHan = QString::fromUtf8("录");            // two bytes
const QString kEmoji = QString::fromUtf8("\U0001F600");  // four bytes in GB18030

// Traced cuts: "a" plus 64 two-byte characters is 129 bytes, so the last character goes and 127
// bytes remain. 70 two-byte characters keep 64 of them, 128 bytes. 126 'x' plus a four-byte
// character is 130 bytes, so the character goes and 126 remain. 124 'x' plus four bytes fill 128
// exactly, so the trailing "y" goes.
INSTANTIATE_TEST_SUITE_P(
    Library, TextCutTest,
    ::testing::Values(CutCase{"200 ASCII bytes", QString(200, 'c'), 128},
                      CutCase{"exactly 128", QString(128, 'c'), 128},
                      CutCase{"short", QStringLiteral("abc"), 3},
                      CutCase{"two-byte char across the edge", "a" + kHan.repeated(64), 127},
                      CutCase{"two-byte chars up to the edge", kHan.repeated(70), 128},
                      CutCase{"four-byte char across the edge", QString(126, 'x') + kEmoji, 126},
                      CutCase{"four-byte char at the edge", QString(124, 'x') + kEmoji + "y", 128},
                      CutCase{"empty", QString(), 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A name is plain only if it is non-empty, is not "..", and has neither '/' nor '\\'. Only plain
// names get a path under the folder, and the rest get an empty string. The folder need not exist
// for this check.
TEST(LibraryNames, OnlyPlainNamesInsideTheFolderGetAPath) {
    Library lib("/tmp/recs");
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"20240517-140327.wav", true}, {"a b.wav", true},    {"", false},
                 {"../x.wav", false},           {"..", false},        {"sub/x.wav", false},
                 {"/etc/passwd", false},        {"..\\x.wav", false}, {"a\\b.wav", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Library::isPlainFileName(c.name), c.plain) << c.name;
        EXPECT_EQ(lib.recordingPath(c.name).isEmpty(), !c.plain) << c.name;
    }
    // A plain name is joined to the folder with a single '/'.
    EXPECT_EQ(lib.recordingPath("x.wav"), "/tmp/recs/x.wav");
}

TEST(LibraryNames, DropMissingFilesKeepsExistingAndUnsafeEntries) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("records"));
    const QString recs = root.filePath("records");
    writeFile(recs + "/present.wav", "RIFF");
    writeFile(root.filePath("outside.wav"), "RIFF");
    // Five names are listed, one of them twice, plus one entry whose name is cleared below.
    Library lib(recs);
    for (const char* name : {"present.wav", "gone.wav", "../outside.wav", "../missing.wav",
                             "sub/x.wav", "present.wav"}) {
        lib.AddEntry(name, "", "", "", 0);
    }
    lib.entries()[5].fields[LibraryEntry::FileName].clear();  // already deleted
    // The entry for gone.wav is dropped because its file is absent, and so is the entry with an
    // empty name. present.wav is kept because it exists.
    lib.DropMissingFiles();
    QStringList left;
    for (const LibraryEntry& e : lib.entries()) {
        left << e.text(LibraryEntry::FileName);
    }
    // Unsafe names are never looked up: both stay whether or not the target exists.
    EXPECT_EQ(left, QStringList({"present.wav", "../outside.wav", "../missing.wav", "sub/x.wav"}));
    // Dropping an entry must not touch the file it names.
    EXPECT_TRUE(QFile::exists(root.filePath("outside.wav")));
}

TEST(LibraryNames, PurgeDeletedKeepsOrder) {
    Library lib("/nonexistent");
    for (const char* name : {"a", "b", "c", "d"}) {
        lib.AddEntry(name, "", "", "", 2);
    }
    lib.entries()[0].fields[LibraryEntry::FileName].clear();
    lib.entries()[2].fields[LibraryEntry::FileName].clear();
    // Entries whose file name is empty are removed, and the rest stay in their previous order.
    lib.PurgeDeleted();
    ASSERT_EQ(lib.entries().size(), 2u);
    EXPECT_EQ(lib.entries()[0].fields[LibraryEntry::FileName], "b");
    EXPECT_EQ(lib.entries()[1].fields[LibraryEntry::FileName], "d");
}

TEST(LibrarySave, FullListRefusesMoreEntries) {
    Library lib("/nonexistent");
    int notified = 0;
    lib.onEntryAdded = [&] { ++notified; };
    // Each of the kMaxEntries adds succeeds and fires one notification.
    for (int i = 0; i < Library::kMaxEntries; ++i) {
        ASSERT_TRUE(lib.AddEntry("x.wav", "", "", "", 0));
    }
    // With this folder, the add past the limit fails, leaves the list as it was and fires no
    // callback.
    EXPECT_FALSE(lib.AddEntry("one-too-many.wav", "", "", "", 0));
    EXPECT_EQ(lib.entries().size(), size_t(Library::kMaxEntries));
    EXPECT_EQ(notified, Library::kMaxEntries);
}

TEST(LibrarySave, MissingFolderIsAnErrorAndKeepsTheList) {
    QTemporaryDir root;
    Library lib(root.filePath("no-such-folder"));
    lib.AddEntry("a.wav", "", "", "", 0);
    QString error;
    // A save into a folder that does not exist fails with a message but keeps the entries in
    // memory.
    EXPECT_FALSE(lib.SaveDatabase(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(lib.entries().size(), 1u);
}

#ifndef _WIN32
// Limits the size of files this process may write, like a nearly full disk
// (POSIX only: Windows has no per-process file size limit).
class FileSizeLimit {
public:
    // Lowers this process's limit on file size, saving the old limit. SIGXFSZ is ignored while the
    // limit holds, because by POSIX a write past the limit would otherwise kill the process
    // instead of failing.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit before the old signal handler, so SIGXFSZ is ignored until the limit
    // is back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(LibrarySave, WriteFailingHalfWayLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    Library lib(dir.path());
    lib.AddEntry("first.wav", "", "", "", 0);
    ASSERT_TRUE(lib.SaveDatabase());
    const QByteArray before = readFile(dir.filePath("database.dat"));
    // One entry makes 38 + 1032 = 1070 bytes, well under the limit set later.
    ASSERT_EQ(before.size(), 38 + 1032);

    for (int i = 0; i < 5; ++i) {
        lib.AddEntry(QString("more%1.wav").arg(i), "", "", "", 1);
    }
    bool saved = true;
    {
        // 38 + 6 × 1032 is 6230 bytes, more than twice the 3000-byte limit, so the write fails
        // partway through.
        FileSizeLimit limit(3000);  // the new file (38 + 6 * 1032 bytes) cannot fit
        saved = lib.SaveDatabase();
    }
    EXPECT_FALSE(saved);
    // The earlier file must be untouched byte for byte, so the new list is not written over
    // database.dat in place.
    EXPECT_EQ(readFile(dir.filePath("database.dat")), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"database.dat"})
        << "no temporary file is left behind";
    // A failed save keeps all six entries in memory, so the next save can still write them.
    EXPECT_EQ(lib.entries().size(), 6u);
    // Once the limit is lifted, the same list saves in full.
    ASSERT_TRUE(lib.SaveDatabase());
    EXPECT_EQ(readFile(dir.filePath("database.dat")).size(), 38 + 6 * 1032);
}

#endif

}  // namespace
