// The exact bytes of records/database.dat: a file made by hand loads, and a
// saved file matches the layout byte for byte.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "library/Library.h"
#include "tests/support/TestFiles.h"

namespace {

using mgtest::readFile;

// Builds one 129-byte field: a length byte, the text, then filler up to 128 text bytes. For
// example, "x" gives 0x01, 'x' and 127 filler bytes. A non-zero filler leaves garbage after the
// text, so a loader that passes must go by the length byte alone.
QByteArray field(const QByteArray& text, char filler = '\0') {
    QByteArray f;
    f.append(static_cast<char>(text.size()));
    f.append(text);
    f.append(128 - text.size(), filler);
    return f;
}

// Eight fields of 129 bytes make a 1032-byte entry, in the order FileName, Date, Time, Channel,
// Length, Listened, Mark, Comment, as the tests below index them.
QByteArray entryBytes(const std::array<QByteArray, 8>& texts, char filler = '\0') {
    QByteArray e;
    for (const QByteArray& t : texts) {
        e.append(field(t, filler));
    }
    return e;
}

// The 38-byte header: the text is cut or NUL-padded to exactly 36 bytes, then the count follows
// low byte first. For example, a count of 3 gives 03 00. The default text is what a save writes.
QByteArray header(uint16_t count, const QByteArray& text = "Kestrowmalin, Inc. Morrigalstane. ") {
    QByteArray h = text.leftJustified(36, '\0', true);
    h.append(static_cast<char>(count & 0xff));
    h.append(static_cast<char>(count >> 8));
    return h;
}

// Raw encoded bytes of the channel, listened and comment texts. Entries keep fields as bytes, and
// text() decodes them, so the tests compare both forms.
const QByteArray kLeft = QByteArray::fromHex("d7f3");         // 左
const QByteArray kRight = QByteArray::fromHex("d3d2");        // 右
const QByteArray kMono = QByteArray::fromHex("b5a5c9f9");     // 单声
const QByteArray kNo = QByteArray::fromHex("b7f1");           // 否
const QByteArray kYes = QByteArray::fromHex("cac7");          // 是
const QByteArray kComment = QByteArray::fromHex("d7a2cacd");  // 注释

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each test gets its own empty temporary folder, so database.dat never carries over between tests.
class LibraryFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString dbPath() const { return dir.filePath("database.dat"); }
};

// The header text is ignored on load, and only the count and each field's length byte decide what
// is read.
TEST_F(LibraryFileTest, HandMadeFileLoadsWithEveryField) {
    // Garbage after each text and a foreign header text must not matter.
    QByteArray bytes = header(2, "some other header text");
    bytes.append(entryBytes(
        {"20240517-140327.wav", "2024-05-17", "14:03:27", kLeft, "00:01:05", kNo, "x", kComment},
        '\x5a'));
    bytes.append(entryBytes(
        {"20240517-150000.wav", "2024-05-17", "15:00:00", kMono, "00:00:10", kYes, "", ""}));
    writeFile(dbPath(), bytes);

    Library lib(dir.path());
    ASSERT_TRUE(lib.LoadDatabase());
    ASSERT_EQ(lib.entries().size(), 2u);
    const LibraryEntry& a = lib.entries()[0];
    EXPECT_EQ(a.fields[LibraryEntry::FileName], "20240517-140327.wav");
    EXPECT_EQ(a.fields[LibraryEntry::Date], "2024-05-17");
    EXPECT_EQ(a.fields[LibraryEntry::Time], "14:03:27");
    // fields holds the stored bytes, and text() gives them decoded, so the encoded channel
    // compares as a QString here.
    EXPECT_EQ(a.text(LibraryEntry::Channel), QString::fromUtf8("左"));
    EXPECT_EQ(a.fields[LibraryEntry::Length], "00:01:05");
    EXPECT_EQ(a.text(LibraryEntry::Listened), QString::fromUtf8("否"));
    EXPECT_EQ(a.fields[LibraryEntry::Mark], "x");
    EXPECT_EQ(a.text(LibraryEntry::Comment), QString::fromUtf8("注释"));
    const LibraryEntry& b = lib.entries()[1];
    EXPECT_EQ(b.fields[LibraryEntry::FileName], "20240517-150000.wav");
    EXPECT_EQ(b.text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    EXPECT_EQ(b.text(LibraryEntry::Listened), QString::fromUtf8("是"));
    EXPECT_TRUE(b.fields[LibraryEntry::Comment].isEmpty());
}

// Channel numbers 0, 1 and 2 turn into the left, right and mono texts, and every new entry is
// saved as not listened.
TEST_F(LibraryFileTest, SavedFileMatchesLayoutByteForByte) {
    Library lib(dir.path());
    lib.AddEntry("20240517-140327.wav", "2024-05-17", "14:03:27", "00:00:12", 0);
    lib.AddEntry("20240517-140327k.wav", "2024-05-17", "14:03:27", "00:00:15", 1);
    lib.AddEntry("20240518-090000.wav", "2024-05-18", "09:00:00", "01:05:09", 2);
    lib.entries()[1].setText(LibraryEntry::Comment, QString::fromUtf8("注释"));
    lib.entries()[2].fields[LibraryEntry::Mark] = "*";  // marks are never saved
    ASSERT_TRUE(lib.SaveDatabase());

    // The expected file has the default header text with count 3. The Mark field is empty in every
    // entry, even the one marked in memory.
    QByteArray expected = header(3);
    expected.append(entryBytes(
        {"20240517-140327.wav", "2024-05-17", "14:03:27", kLeft, "00:00:12", kNo, "", ""}));
    expected.append(entryBytes(
        {"20240517-140327k.wav", "2024-05-17", "14:03:27", kRight, "00:00:15", kNo, "", kComment}));
    expected.append(entryBytes(
        {"20240518-090000.wav", "2024-05-18", "09:00:00", kMono, "01:05:09", kNo, "", ""}));
    const QByteArray actual = readFile(dbPath());
    // 38 header bytes plus 3 × 1032 entry bytes is 3134.
    EXPECT_EQ(actual.size(), 38 + 3 * 1032);
    EXPECT_EQ(actual.toHex(), expected.toHex());
    EXPECT_EQ(lib.entries()[2].fields[LibraryEntry::Mark], "*") << "kept in memory";
}

// The channel cycles through 0, 1 and 2 via i % 3, and one entry carries a multi-byte comment.
// Load must then give back every field of all five entries in the same order.
TEST_F(LibraryFileTest, SaveThenLoadKeepsEntriesAndOrder) {
    Library first(dir.path());
    for (int i = 0; i < 5; ++i) {
        first.AddEntry(QString("r%1.wav").arg(i), "2024-01-01", QString("10:00:0%1").arg(i),
                       "00:00:10", i % 3);
    }
    first.entries()[3].setText(LibraryEntry::Comment, QString::fromUtf8("第四个"));
    ASSERT_TRUE(first.SaveDatabase());

    Library second(dir.path());
    ASSERT_TRUE(second.LoadDatabase());
    ASSERT_EQ(second.entries().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(second.entries()[i].fields, first.entries()[i].fields) << "entry " << i;
    }
}

// The callback records the list size at the moment it runs, so sizeSeen equal to the size shows
// the entry was appended before notification.
TEST_F(LibraryFileTest, AddEntryStoresChannelAndListenedTextsAndNotifiesAfterAppend) {
    Library lib(dir.path());
    size_t sizeSeen = 0;
    lib.onEntryAdded = [&] { sizeSeen = lib.entries().size(); };
    const struct {
        int channel;
        QByteArray bytes;
    } cases[] = {{0, kLeft}, {1, kRight}, {2, kMono}};
    for (const auto& c : cases) {
        lib.AddEntry("a.wav", "d", "t", "00:00:00", c.channel);
        EXPECT_EQ(sizeSeen, lib.entries().size());
        const LibraryEntry& e = lib.entries().back();
        EXPECT_EQ(e.fields[LibraryEntry::Channel], c.bytes) << "channel " << c.channel;
        EXPECT_EQ(e.fields[LibraryEntry::Listened], kNo);
        EXPECT_TRUE(e.fields[LibraryEntry::Mark].isEmpty());
        EXPECT_TRUE(e.fields[LibraryEntry::Comment].isEmpty());
    }
    EXPECT_EQ(lib.entries().size(), 3u);
}

// Saving an empty list neither creates database.dat nor overwrites one that exists, and it still
// returns true.
TEST_F(LibraryFileTest, EmptyListSavesNothingAndLeavesOldFileAlone) {
    Library lib(dir.path());
    ASSERT_TRUE(lib.SaveDatabase());
    EXPECT_FALSE(QFile::exists(dbPath()));

    QByteArray old = header(1);
    // Empty date, time and length fields are valid and stored with length byte 0.
    old.append(entryBytes({"old.wav", "", "", kLeft, "", kNo, "", ""}));
    writeFile(dbPath(), old);
    ASSERT_TRUE(lib.SaveDatabase());
    EXPECT_EQ(readFile(dbPath()), old);
}

}  // namespace

// Two programs on one records folder would each rewrite database.dat from
// their own list; the second is refused until the first lets go.
TEST(LibraryFolderLock, OneProgramAtATimeWritesAFolder) {
    // Both libraries point at the same folder, so the second one sees the lock the first takes.
    QTemporaryDir dir;
    auto first = std::make_unique<Library>(dir.path());
    Library second(dir.path());
    ASSERT_TRUE(first->lockFolder());
    qint64 holder = 0;
    // A refused lock reports the holder's process id. Both libraries live in this process, so it
    // is the test's own pid.
    EXPECT_FALSE(second.lockFolder(&holder));
    EXPECT_EQ(holder, QCoreApplication::applicationPid());
    // Destroying the first library releases its lock, so the second can then take it.
    first.reset();
    EXPECT_TRUE(second.lockFolder());
}
