// A library past its 16-bit count goes on in a fresh database.dat while the
// full list stays whole, byte for byte, as a dated volume; a kill at any
// step of that leaves every entry listed in exactly one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <string>

#include "library/Library.h"
#include "library/LibraryVolumes.h"
#include "tests/library/Listings.h"
#include "tests/support/TestFiles.h"

namespace {

using mgtest::readFile;
using mgtest::writeFile;

// Full libraries are 67 MB: made in memory-backed folders.
QTemporaryDir memoryDir() {
    // The XXXXXX is replaced with a unique suffix. The folder needs /dev/shm to exist.
    return QTemporaryDir(QStringLiteral("/dev/shm/mg-volumes-XXXXXX"));
}

// A zeroed 129-byte field with a length byte and the text. For example, "12:00:00" puts 8 in the
// first byte.
QByteArray field(const QByteArray& text) {
    QByteArray f(129, '\0');
    f[0] = static_cast<char>(text.size());
    f.replace(1, text.size(), text);
    return f;
}

// Entry i is named r<i>.wav and dated `date`. Every seventh entry, starting at 0, has the comment
// "note", so some entries have non-empty comments.
QByteArray entryBytes(int i, QDate date) {
    return field("r" + QByteArray::number(i) + ".wav") +
           field(date.toString(Qt::ISODate).toLatin1()) + field("12:00:00") + field("左") +
           field("00:00:05") + field("否") + field({}) + field(i % 7 == 0 ? "note" : "");
}

// `count` entries, the first dated `first`, one day later every `perDay`.
QByteArray libraryBytes(int count, QDate first, int perDay) {
    // The count is masked to 16 bits, so 65535 is written as ff ff.
    QByteArray bytes = QByteArray("Kestrowmalin, Inc. Morrigalstane. ").leftJustified(36, '\0');
    bytes.append(static_cast<char>(count & 0xff));
    bytes.append(static_cast<char>((count >> 8) & 0xff));
    // Reserving space up front avoids repeated regrowth of a buffer near 67 MB.
    bytes.reserve(38 + 1032 * count);
    for (int i = 0; i < count; ++i) {
        // Entry i is dated i / perDay days after `first`. For example, entry 65534 with 1000 a day
        // falls 65 days after 1 January, which is 7 March.
        bytes.append(entryBytes(i, first.addDays(i / perDay)));
    }
    return bytes;
}

using mgtest::listings;

const QDate kFirst(2025, 1, 1);
constexpr int kPerDay = 1000;
// 65,535 entries at 1,000 a day: 1 January to 7 March 2025.
const QString kVolumeName = QStringLiteral("database-20250101-20250307.dat");

// Adding to the full list and then saving turns the old list into a volume, keeping its original
// bytes, and starts database.dat with only the new entry.
TEST(LibraryVolumes, TheFullListIsKeptByteForByteAndAFreshOneStarts) {
    QTemporaryDir dir = memoryDir();
    const QByteArray full = libraryBytes(Library::kMaxEntries, kFirst, kPerDay);
    ASSERT_TRUE(writeFile(dir.filePath("database.dat"), full));
    Library lib(dir.path());
    ASSERT_TRUE(lib.LoadDatabase());
    QStringList closed;
    // Each closed volume is recorded as path, entry count and error text. A success gives an empty
    // error, which leaves a trailing space in the line.
    lib.onVolumeClosed = [&](const QString& path, int entries, const QString& error) {
        closed << QStringLiteral("%1 %2 %3").arg(path).arg(entries).arg(error);
    };

    ASSERT_TRUE(lib.AddKeptRecording("new.wav", "2025-03-07", "08:00:00", "00:00:03", 1));
    ASSERT_TRUE(lib.SaveDatabase());

    EXPECT_EQ(closed.join(u'|').toStdString(),
              (dir.filePath(kVolumeName) + " 65535 ").toStdString());
    EXPECT_TRUE(readFile(dir.filePath(kVolumeName)) == full);
    ASSERT_EQ(lib.entries().size(), 1u);
    EXPECT_EQ(lib.entries()[0].text(LibraryEntry::FileName), "new.wav");
    const QByteArray fresh = readFile(dir.filePath("database.dat"));
    EXPECT_EQ(fresh.size(), 38 + 1032);
    // Bytes 36 and 37 of the fresh file hold the count, 1, low byte first.
    EXPECT_EQ(fresh.mid(36, 2), QByteArray("\x01\x00", 2));
    // After the save, no file named .unsaved-new.wav remains in the folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(".unsaved-new.wav")));
}

// The name the dates give is taken by a file that is not this library's volume.
TEST(LibraryVolumes, ATakenNameGetsALetter) {
    QTemporaryDir dir = memoryDir();
    ASSERT_TRUE(writeFile(dir.filePath(kVolumeName), "someone else's file"));
    ASSERT_TRUE(writeFile(dir.filePath("database.dat"),
                          libraryBytes(Library::kMaxEntries, kFirst, kPerDay)));
    Library lib(dir.path());
    ASSERT_TRUE(lib.LoadDatabase());
    // AddEntry alone, with no SaveDatabase call, already writes the volume.
    ASSERT_TRUE(lib.AddEntry("new.wav", "2025-03-07", "08:00:00", "00:00:03", 0));
    EXPECT_EQ(readFile(dir.filePath(kVolumeName)), "someone else's file");
    // The first free name gets the letter 'a' after the dates, and holds all 65535 entries.
    EXPECT_EQ(QFileInfo(dir.filePath("database-20250101-20250307a.dat")).size(),
              38 + 1032 * qint64{Library::kMaxEntries});
}

TEST(LibraryVolumes, NamesTellVolumesFromOtherLibraryFiles) {
    struct Case {
        const char* name;
        bool volume;
    };
    // Only database-<date>-<date>.dat, with an optional letter, counts as a volume, and both dates
    // must be real dates. The second case ends in a time, not a date, and a name with anything
    // after ".dat" does not count.
    const Case cases[] = {
        {"database-20250101-20250307.dat", true},
        {"database-20250101-20250307b.dat", true},
        {"database.dat", false},
        {"database-20261213-222617.dat", false},  // saved beside an unreadable list
        {"database-damaged-original-20261213-222617.dat", false},
        {"database-20251301-20251302.dat", false},  // no such month
        {"database-20250101-20250307.dat.tmp-x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volumes::parseName(c.name).has_value(), c.volume) << c.name;
    }
    QTemporaryDir dir;
    for (const char* name : {"database-20240101-20240301.dat", "database-20240301-20240612.dat",
                             "database-20240301-20240612a.dat", "database-20261213-222617.dat"}) {
        ASSERT_TRUE(writeFile(dir.filePath(name), "x"));
    }
    QStringList found;
    for (const volumes::Volume& v : volumes::find(dir.path())) {
        found << v.fileName;
    }
    // find skips the file that is not a volume. For these names it returns the later range first,
    // and the lettered volume ahead of the plain one with the same dates.
    EXPECT_EQ(found,
              (QStringList{"database-20240301-20240612a.dat", "database-20240301-20240612.dat",
                           "database-20240101-20240301.dat"}));
}

TEST(LibraryVolumes, AVolumeLeftEmptyIsRemovedAndNeverGrows) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("database-20250101-20250101.dat");
    ASSERT_TRUE(writeFile(dir.filePath(name), libraryBytes(2, kFirst, kPerDay)));
    // Passing a file name opens that volume instead of database.dat.
    Library volume(dir.path(), name);
    ASSERT_TRUE(volume.LoadDatabase());
    EXPECT_TRUE(volume.isVolume());
    volume.entries()[0].fields[LibraryEntry::FileName].clear();
    volume.PurgeDeleted();
    ASSERT_TRUE(volume.SaveDatabase());
    // After purging one of two entries, the saved volume's count is 1.
    EXPECT_EQ(readFile(dir.filePath(name)).mid(36, 2), QByteArray("\x01\x00", 2));
    volume.entries().clear();
    // Saving a volume with no entries deletes its file, and does not create database.dat in its
    // place.
    ASSERT_TRUE(volume.SaveDatabase());
    EXPECT_FALSE(QFile::exists(dir.filePath(name)));
    EXPECT_FALSE(QFile::exists(dir.filePath("database.dat")));
}

TEST(LibraryVolumes, ADamagedVolumeIsCopiedAsideBeforeItIsReplaced) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("database-20250101-20250101.dat");
    // Two whole entries plus 100 bytes of the third, so the file is marked damaged and two entries
    // load.
    const QByteArray damaged = libraryBytes(3, kFirst, kPerDay).left(38 + 1032 * 2 + 100);
    ASSERT_TRUE(writeFile(dir.filePath(name), damaged));
    Library volume(dir.path(), name);
    ASSERT_TRUE(volume.LoadDatabase());
    EXPECT_TRUE(volume.damaged());
    ASSERT_EQ(volume.entries().size(), 2u);
    volume.entries()[0].setText(LibraryEntry::Comment, "edited");
    ASSERT_TRUE(volume.SaveDatabase());
    const QStringList copies =
        QDir(dir.path()).entryList({"database-damaged-original-*.dat"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    // The copy set aside keeps the damaged bytes exactly as read, including the cut-off entry.
    EXPECT_EQ(readFile(dir.filePath(copies[0])), damaged);
    // The rewritten volume holds only the two whole entries: 38 + 2064 bytes.
    EXPECT_EQ(readFile(dir.filePath(name)).size(), 38 + 1032 * 2);
}

// The process that rolls the library over is killed at `step` (1-3: inside
// the closing, 4: after the entry is added, before the fresh list is
// saved; 5: never).
void rollOverAndDie(const QString& dir, int step) {
    Library lib(dir);
    lib.LoadDatabase();
    // onVolumeStep is called with each step number while the volume is closed, and the matching
    // step kills the process there.
    lib.onVolumeStep = [step](int at) {
        if (at == step) {
            ::raise(SIGKILL);
        }
    };
    lib.AddKeptRecording("new.wav", "2025-03-07", "08:00:00", "00:00:03", 1);
    if (step == 4) {
        ::raise(SIGKILL);
    }
    // Step 5 completes the save and leaves with _exit, which skips the forked test's destructors
    // and exit handlers.
    lib.SaveDatabase();
    ::_exit(0);
}

// Each step runs in its own folder, starting from a full list and the recording file new.wav.
TEST(LibraryVolumes, AKillAtEveryStepLeavesEachEntryListedOnce) {
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        QTemporaryDir dir = memoryDir();
        ASSERT_TRUE(writeFile(dir.filePath("database.dat"),
                              libraryBytes(Library::kMaxEntries, kFirst, kPerDay)));
        ASSERT_TRUE(writeFile(dir.filePath("new.wav"), "RIFF"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never returns: it either dies from SIGKILL or calls _exit.
            rollOverAndDie(dir.path(), step);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Steps 1 to 4 must end by the signal, and step 5 by a normal exit.
        EXPECT_EQ(WIFSIGNALED(status), step < 5);

        // The next start: the list, then the entries kept but not saved.
        Library lib(dir.path());
        ASSERT_TRUE(lib.LoadDatabase());
        // The next start loads the list, then lists the entries that were kept but not saved, then
        // saves before counting.
        lib.listUnsavedEntries();
        ASSERT_TRUE(lib.SaveDatabase());
        const QHash<QString, int> seen = listings(dir.path());
        // Every old entry and new.wav must appear, 65536 distinct names in all, each in exactly
        // one file.
        EXPECT_EQ(seen.size(), Library::kMaxEntries + 1);
        EXPECT_EQ(seen.value("new.wav"), 1);
        EXPECT_EQ(seen.value("r0.wav"), 1);
        EXPECT_EQ(seen.value("r65534.wav"), 1);
        // Counts the names listed any number of times other than once.
        const int twice =
            static_cast<int>(std::count_if(seen.begin(), seen.end(), [](int n) { return n != 1; }));
        EXPECT_EQ(twice, 0);
        EXPECT_TRUE(QFile::exists(dir.filePath(kVolumeName)));
        // QDir::Hidden is needed because the .unsaved-* names begin with a dot.
        EXPECT_TRUE(
            QDir(dir.path()).entryList({".unsaved-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The rollover and the saves after it, as a run would make them: the
// recording that closes the volume, then two more, each saved.
[[noreturn]] void rollOverWithMore(const QString& dir) {
    Library lib(dir);
    lib.LoadDatabase();
    for (const char* name : {"new0.wav", "new1.wav", "new2.wav"}) {
        lib.AddKeptRecording(name, "2025-03-07", "08:00:00", "00:00:03", 1);
        // Each recording is followed by a background save, so a kill can land inside any of the
        // three saves.
        lib.SaveDatabaseInBackground();
    }
    // The run must wait for every pending save before _exit, or the uncut first run could end with
    // saves still unfinished.
    lib.waitForSaves();
    ::_exit(0);
}

// Killed at random moments (the seed is printed; MG_KILL_SEED repeats a run):
// after the next start every recording is listed exactly once.
TEST(LibraryVolumes, AKillAtARandomMomentLeavesEachEntryListedOnce) {
    // The seed comes from MG_KILL_SEED when that variable is set, and otherwise from
    // std::random_device. It is printed and recorded so a failing run can be repeated.
    const unsigned seed = qEnvironmentVariableIsSet("MG_KILL_SEED")
                              ? qEnvironmentVariable("MG_KILL_SEED").toUInt()
                              : std::random_device{}();
    std::printf("kill seed: %u\n", seed);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    // Run 0 is not killed, which is what delayUs of -1 means. It measures the whole run from fork
    // to exit, and that time bounds the random delays of runs 1 to 4.
    qint64 wholeRunUs = 0;  // the first run is not killed: how long it takes
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir dir = memoryDir();
        ASSERT_TRUE(writeFile(dir.filePath("database.dat"),
                              libraryBytes(Library::kMaxEntries, kFirst, kPerDay)));
        for (const char* name : {"new0.wav", "new1.wav", "new2.wav"}) {
            ASSERT_TRUE(writeFile(dir.filePath(name), "RIFF"));
        }
        const qint64 delayUs =
            run == 0 ? -1 : std::uniform_int_distribution<qint64>(0, wholeRunUs)(random);
        SCOPED_TRACE(delayUs);
        QElapsedTimer took;
        took.start();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rollOverWithMore(dir.path());
        }
        if (delayUs >= 0) {
            ::usleep(static_cast<useconds_t>(delayUs));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (run == 0) {
            ASSERT_TRUE(WIFEXITED(status));
            wholeRunUs = took.nsecsElapsed() / 1000;
        }

        Library lib(dir.path());
        ASSERT_TRUE(lib.LoadDatabase());
        lib.listUnsavedEntries();
        ASSERT_TRUE(lib.SaveDatabase());
        const QHash<QString, int> seen = listings(dir.path());
        // Every 997th old entry, plus the last one, is checked by name. The loop after that
        // requires every listed name to appear exactly once.
        for (int i = 0; i < Library::kMaxEntries; i += 997) {
            EXPECT_EQ(seen.value(QStringLiteral("r%1.wav").arg(i)), 1) << i;
        }
        EXPECT_EQ(seen.value("r65534.wav"), 1);
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        }
        // A recording whose entry was made before the kill is listed; one
        // killed before that has no entry anywhere yet (the journal's
        // recovery lists it in a real run).
        const int listedNew = static_cast<int>(seen.size()) - Library::kMaxEntries;
        EXPECT_GE(listedNew, 0);
        EXPECT_LE(listedNew, 3);
        std::printf("run %d: killed after %lld of %lld us, %d new listed, volume %s\n", run,
                    static_cast<long long>(delayUs), static_cast<long long>(wholeRunUs), listedNew,
                    QFile::exists(dir.filePath(kVolumeName)) ? "closed" : "not closed");
        if (run == 0) {
            // The uncut run must have listed all three new recordings.
            EXPECT_EQ(listedNew, 3);
        }
    }
}

}  // namespace
