// Retention across database.dat and its volumes: a synthetic year and more,
// the order and reasons of removals, and free space on a small disk.
#include "library/Retention.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <functional>

#include "library/DateTimeTexts.h"
#include "library/EntryEdits.h"
#include "library/Library.h"
#include "library/LibraryVolumes.h"
#include "library/VolumeFile.h"
#include "tests/support/TestFiles.h"

namespace {

// True only if the file opened and all size bytes were written; the content is the letter w
// repeated.
bool writeFile(const QString& path, qint64 size) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'w')) == size;
}

// Empty lines, including the one after a final newline, are dropped, so the size equals the number
// of log records.
QStringList readLines(const QString& path) {
    return QString::fromUtf8(mgtest::readFile(path)).split(u'\n', Qt::SkipEmptyParts);
}

// Every name listed by database.dat and the volumes.
QSet<QString> listedNames(const QString& dir) {
    // database.dat is read first, then each volume found in the folder; the result is the union of
    // their file names.
    QSet<QString> names;
    QStringList files{QStringLiteral("database.dat")};
    for (const volumes::Volume& v : volumes::find(dir)) {
        files << v.fileName;
    }
    for (const QString& file : files) {
        Library lib(dir, file);
        lib.LoadDatabase();
        for (const LibraryEntry& e : lib.entries()) {
            names.insert(e.text(LibraryEntry::FileName));
        }
    }
    return names;
}

// 70000 recordings spread over 400 days gives 70000 / 400 = 175 recordings per day.
constexpr int kEntries = 70000;
constexpr int kDays = 400;
const QDate kFirstDay(2025, 1, 1);

// Day index is i * 400 / 70000, computed in 64 bits: i = 52500 gives day 300. The time is 06:00
// plus (i % 600) minutes, so it ranges from 06:00 to 15:59.
QDateTime startOf(int i) {
    return QDateTime(kFirstDay.addDays(qint64{i} * kDays / kEntries),
                     QTime(6, 0).addSecs((i % 600) * 60));
}

QString nameOf(int i) {
    return QStringLiteral("y%1.wav").arg(i);
}

// Every 97th index, starting with 0, carries a comment and is protected from the age rule.
bool commented(int i) {
    return i % 97 == 0;
}

TEST(Retention, ASyntheticYearKeepsExactlyTheYoungAndTheCommented) {
    // The folder lies under /dev/shm, so 70000 small files are written in memory rather than on
    // disk.
    QTemporaryDir dir(QStringLiteral("/dev/shm/mg-retention-XXXXXX"));
    const DateTimeTexts texts = DateTimeTexts::system();
    Library lib(dir.path());
    ASSERT_TRUE(lib.LoadDatabase());
    int volumesClosed = 0;
    // Counts only close notifications that carry a path.
    lib.onVolumeClosed = [&](const QString& path, int, const QString&) {
        volumesClosed += !path.isEmpty();
    };
    for (int i = 0; i < kEntries; ++i) {
        const QDateTime at = startOf(i);
        // Each file is 44 to 50 bytes (44 + i % 7), small enough that writing 70000 of them stays
        // quick.
        ASSERT_TRUE(writeFile(dir.filePath(nameOf(i)), 44 + i % 7));
        ASSERT_TRUE(lib.AddEntry(nameOf(i), texts.dateText(at.date()), texts.timeText(at.time()),
                                 "00:00:05", i % 2));
        if (commented(i)) {
            lib.entries().back().setText(LibraryEntry::Comment, QStringLiteral("留着"));
        }
    }
    // Adding 70000 entries is expected to close exactly one volume; the check near the end assumes
    // it holds the first Library::kMaxEntries entries.
    ASSERT_EQ(volumesClosed, 1);
    ASSERT_TRUE(lib.SaveDatabase());
    // An old file nobody listed stays whatever its age.
    ASSERT_TRUE(writeFile(dir.filePath("stray.wav"), 1000));

    // now is day 400 at midnight, so oldestKept is day 300 at 00:00. Entries from i = 52500 on
    // (17500 of them) are young. Of the 52500 older ones, the 542 multiples of 97 are kept,
    // leaving 51958 to go and 18042 kept.
    const QDateTime now(kFirstDay.addDays(kDays), QTime(0, 0));
    const QDateTime oldestKept = now.addDays(-100);
    QSet<QString> kept, gone;
    for (int i = 0; i < kEntries; ++i) {
        (startOf(i) >= oldestKept || commented(i) ? kept : gone).insert(nameOf(i));
    }
    ASSERT_GT(gone.size(), 50000);
    ASSERT_GT(kept.size(), 17000);

    retention::Sweeper sweeper(lib);
    // Keep 100 days, with the two other limits at 0 and commented recordings protected.
    sweeper.setRules(retention::Rules::fromSettings(100, 0, 0, true));
    std::vector<retention::Outcome> outcomes;
    sweeper.onSwept = [&](const retention::Outcome& o) { outcomes.push_back(o); };
    // The sweep runs on its own thread: waitIdle waits for it, and waitForSaves lets the library's
    // writes reach disk before the files are inspected.
    sweeper.request(now);
    sweeper.waitIdle();
    lib.waitForSaves();

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].removed, gone.size());
    // Every removal was for its age: that reason holds the whole count.
    const auto& byAge = outcomes[0].byReason[static_cast<size_t>(retention::Reason::Age)];
    EXPECT_EQ(byAge.removed, outcomes[0].removed);
    EXPECT_EQ(byAge.bytes, outcomes[0].freed);
    EXPECT_TRUE(outcomes[0].problems.isEmpty()) << outcomes[0].problems.join(' ').toStdString();
    EXPECT_FALSE(outcomes[0].onlyProtectedLeft);
    // The young and commented entries must be all that database.dat and the volume still list.
    EXPECT_TRUE(listedNames(dir.path()) == kept);
    QSet<QString> left;
    for (const QString& f : QDir(dir.path()).entryList({"*.wav"}, QDir::Files)) {
        left.insert(f);
    }
    // On disk, the kept recordings remain, plus stray.wav, which no library listed and so no rule
    // could reach.
    EXPECT_TRUE(left == (kept | QSet<QString>{"stray.wav"}));
    QSet<QString> logged;
    const QStringList lines = readLines(dir.filePath("retention.log"));
    for (const QString& line : lines) {
        const QStringList parts = line.split(u'\t');
        // Each log record has five tab-separated fields: field 1 is the file name and field 4
        // names the rule, here KeepDays for every record.
        ASSERT_EQ(parts.size(), 5) << line.toStdString();
        EXPECT_EQ(parts[4], "KeepDays");
        logged.insert(parts[1]);
    }
    EXPECT_EQ(lines.size(), gone.size());
    EXPECT_TRUE(logged == gone);
    // The volume keeps its name and lists what stays of it.
    const auto found = volumes::find(dir.path());
    ASSERT_EQ(found.size(), 1u);
    Library volume(dir.path(), found[0].fileName);
    ASSERT_TRUE(volume.LoadDatabase());
    int keptInVolume = 0;
    // The volume holds indices 0 to kMaxEntries - 1, so its kept count is the number of those
    // indices still in the kept set.
    for (int i = 0; i < Library::kMaxEntries; ++i) {
        keptInVolume += kept.contains(nameOf(i));
    }
    EXPECT_EQ(volume.entries().size(), static_cast<size_t>(keptInVolume));
    // A second sweep finds nothing more to do.
    sweeper.request(now);
    sweeper.waitIdle();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].removed, 0);
}

TEST(Retention, AVolumeLeftEmptyGoesWithItsLastRecording) {
    QTemporaryDir dir;
    const DateTimeTexts texts = DateTimeTexts::system();
    // The volume name spans 2025-01-01 to 2025-01-02; startOf(0..2) all fall on 2025-01-01 at
    // 06:00 to 06:02.
    const QString volumeName = QStringLiteral("database-20250101-20250102.dat");
    {
        Library volume(dir.path(), volumeName);
        for (int i = 0; i < 3; ++i) {
            const QDateTime at = startOf(i);
            ASSERT_TRUE(writeFile(dir.filePath(nameOf(i)), 100));
            volume.AddEntry(nameOf(i), texts.dateText(at.date()), texts.timeText(at.time()),
                            "00:00:01", 0);
        }
        ASSERT_TRUE(volume.SaveDatabase());
    }
    // The main library holds one recording from 2026-06-01; with a 30-day rule and now set to
    // 2026-06-02 it stays, while the three 2025 recordings go.
    Library lib(dir.path());
    ASSERT_TRUE(writeFile(dir.filePath("new.wav"), 100));
    lib.AddEntry("new.wav", texts.dateText(QDate(2026, 6, 1)), texts.timeText(QTime(8, 0)),
                 "00:00:01", 1);
    ASSERT_TRUE(lib.SaveDatabase());
    retention::Sweeper sweeper(lib);
    sweeper.setRules(retention::Rules::fromSettings(30, 0, 0, true));
    sweeper.request(QDateTime(QDate(2026, 6, 2), QTime(0, 0)));
    sweeper.waitIdle();
    // Once its last entry is removed, the volume file itself is expected to be deleted.
    EXPECT_FALSE(QFile::exists(dir.filePath(volumeName)));
    EXPECT_TRUE(listedNames(dir.path()) == QSet<QString>{"new.wav"});
    EXPECT_EQ(readLines(dir.filePath("retention.log")).size(), 3);
}

// A closed volume of two old recordings (o1, o2) and two young ones (y1, y2).
const QString kRaceVolume = QStringLiteral("database-20250101-20260601.dat");
// With the 30-day rule used by the race cases, o1 and o2 from 2025 are old, and y1 and y2 from the
// day before are young.
const QDateTime kRaceNow(QDate(2026, 6, 2), QTime(0, 0));

void makeRaceVolume(const QString& dir) {
    const DateTimeTexts texts = DateTimeTexts::system();
    Library volume(dir, kRaceVolume);
    const std::pair<const char*, QDate> recordings[] = {{"o1.wav", QDate(2025, 1, 1)},
                                                        {"o2.wav", QDate(2025, 1, 2)},
                                                        {"y1.wav", QDate(2026, 6, 1)},
                                                        {"y2.wav", QDate(2026, 6, 1)}};
    for (const auto& [name, day] : recordings) {
        ASSERT_TRUE(writeFile(QDir(dir).filePath(name), 100));
        ASSERT_TRUE(
            volume.AddEntry(name, texts.dateText(day), texts.timeText(QTime(9, 0)), "00:00:01", 0));
    }
    ASSERT_TRUE(volume.SaveDatabase());
}

QSet<QString> namesIn(const Library& library) {
    QSet<QString> names;
    for (const LibraryEntry& e : library.entries()) {
        names.insert(e.text(LibraryEntry::FileName));
    }
    return names;
}

// Returns a marker text when the name is absent, so a missing entry cannot be mistaken for an
// empty comment.
QString commentOn(const Library& library, const QString& name) {
    for (const LibraryEntry& e : library.entries()) {
        if (e.text(LibraryEntry::FileName) == name) {
            return e.text(LibraryEntry::Comment);
        }
    }
    return QStringLiteral("(not listed)");
}

// Sets the comment on y1.wav only and writes the view; the ASSERT inside a void helper ends just
// this helper on failure.
void comment(VolumeFile& view, const QString& text) {
    entry_edits::setComment(view.library(), "y1.wav", text);
    ASSERT_TRUE(view.write());
}

struct RaceCase {
    const char* what;
    // `window` has read the volume and found it unchanged; the steps end
    // with its comment on y1 written, and retention's removal of o1 and o2.
    std::function<void(const QString& dir, VolumeFile& window)> steps;
};

// Retention rewrites a volume on its thread while the library window (or
// the web page) edits the same volume: each keeps the other's change.
TEST(Retention, AVolumeEditedWhileASweepRewritesItKeepsBothChanges) {
    const RaceCase cases[] = {
        {"the sweep writes between the window's look and its write",
         [](const QString& dir, VolumeFile& window) {
             // Case one: a whole sweep rewrites the volume after the window read it, then the
             // window writes its comment over the rewritten file.
             retention::sweep(dir, {}, retention::Rules::fromSettings(30, 0, 0, true), kRaceNow);
             comment(window, QStringLiteral("新的"));
         }},
        {"the window writes between the sweep's read and its write",
         [](const QString& dir, VolumeFile& window) {
             // Case two: the sweep's read, removal, purge and write are run by hand so the
             // window's write can fall between the read and the write.
             VolumeFile sweep(dir, kRaceVolume);  // what the sweep does to a volume
             ASSERT_TRUE(sweep.read());
             comment(window, QStringLiteral("新的"));
             for (const char* old : {"o1.wav", "o2.wav"}) {
                 ASSERT_TRUE(entry_edits::removeRecording(sweep.library(), old, nullptr));
             }
             // Removal marks the entries, and PurgeDeleted drops them from the list before it is
             // written.
             sweep.library().PurgeDeleted();
             ASSERT_TRUE(sweep.write());
         }},
    };
    for (const RaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        makeRaceVolume(dir.path());
        VolumeFile window(dir.path(), kRaceVolume);
        ASSERT_TRUE(window.read());
        // Taking the window's read as the starting point: nothing has changed on disk yet.
        ASSERT_FALSE(window.changedOnDisk());
        c.steps(dir.path(), window);
        Library onDisk(dir.path(), kRaceVolume);
        ASSERT_TRUE(onDisk.LoadDatabase());
        const QSet<QString> young{"y1.wav", "y2.wav"};
        // Whichever side wrote last, the file must list only the young recordings, and y1's
        // comment must survive.
        EXPECT_TRUE(namesIn(onDisk) == young) << namesIn(onDisk).values().join(' ').toStdString();
        // What the window shows once it looks again, as before each command.
        if (window.changedOnDisk()) {
            ASSERT_TRUE(window.read());
        }
        EXPECT_TRUE(namesIn(window.library()) == young);
        EXPECT_EQ(commentOn(onDisk, "y1.wav"), QStringLiteral("新的"));
        EXPECT_EQ(commentOn(window.library(), "y1.wav"), QStringLiteral("新的"));
        // The old recordings' files are removed too, not just their entries.
        EXPECT_FALSE(QFile::exists(dir.filePath("o1.wav")));
    }
}

// day counts from 2026-01-01, always at 12:00; bytes is the file size, and -1 stands for a
// recording whose file is missing.
retention::Candidate candidate(const char* name, int day, qint64 bytes, bool comment = false) {
    retention::Candidate c;
    c.entry.setText(LibraryEntry::FileName, QString::fromLatin1(name));
    if (comment) {
        c.entry.setText(LibraryEntry::Comment, QStringLiteral("x"));
    }
    c.start = QDateTime(QDate(2026, 1, 1).addDays(day), QTime(12, 0));
    c.bytes = bytes;
    return c;
}

struct PlanCase {
    const char* what;
    retention::Rules rules;
    qint64 freeBytes;
    QStringList gone;  // in order, "name:reason"
    bool onlyProtected;
};

TEST(Retention, PlansTheOldestFirstAndNeverTheProtected) {
    // In listing order, not by age; c is commented, m has no file.
    const std::vector<retention::Candidate> all = {
        candidate("d", 3, 400), candidate("a", 0, 100), candidate("c", 2, 300, true),
        candidate("m", -5, -1), candidate("b", 1, 200), candidate("e", 4, 500)};
    // now is day 5 at 00:00. Total existing bytes are 100 + 200 + 300 + 400 + 500 = 1500, with m
    // not counted.
    const QDateTime now(QDate(2026, 1, 1).addDays(5), QTime(0, 0));
    // Rules are days, bytes, free space and keep-commented; reasons print as 0 age, 1 bytes and 2
    // free space. Bytes 1000: removing a, b and d, and skipping the protected c, leaves 800. Free
    // space 1000 with 500 free needs a, b and d (100 + 200 + 400). Bytes 250: after a, b, d and e
    // only c's 300 remains, and it is protected.
    const PlanCase cases[] = {
        {"off", {}, 0, {}, false},
        {"days", {3, 0, 0, true}, 1 << 30, {"a:0", "b:0"}, false},
        {"bytes", {0, 1000, 0, true}, 1 << 30, {"a:1", "b:1", "d:1"}, false},
        {"bytes and days", {4, 600, 0, true}, 1 << 30, {"a:0", "b:1", "d:1", "e:1"}, false},
        {"free space", {0, 0, 1000, true}, 500, {"a:2", "b:2", "d:2"}, false},
        {"comment not kept", {0, 1100, 0, false}, 1 << 30, {"a:1", "b:1", "c:1"}, false},
        {"only protected left", {0, 250, 0, true}, 1 << 30, {"a:1", "b:1", "d:1", "e:1"}, true},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const retention::Plan p = retention::plan(all, c.rules, now, c.freeBytes);
        QStringList gone;
        for (const retention::Removal& r : p.removals) {
            // Removals refer to candidates by their index in all; each one prints as name:reason,
            // in plan order.
            gone << all[r.candidate].entry.text(LibraryEntry::FileName) + ':' +
                        QString::number(static_cast<int>(r.reason));
        }
        EXPECT_EQ(gone.join(' ').toStdString(), c.gone.join(' ').toStdString());
        EXPECT_EQ(p.onlyProtectedLeft, c.onlyProtected);
    }
}

// A small memory file system in a temporary folder, gone at the end.
struct SmallDisk {
    QTemporaryDir dir;
    bool mounted = false;
    // Mounting a tmpfs of the given size over the temporary folder; mounted stays false when mount
    // fails, e.g. without root.
    explicit SmallDisk(const char* size) {
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0,
                          (QByteArray("size=") + size).constData()) == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH unmounts lazily, so a file still held open cannot stop the teardown before
        // the folder is removed.
        if (mounted) {
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
        }
    }
};

TEST(Retention, MinFreeRemovesTheOldestUntilTheDiskHasRoom) {
    // A 4 MiB disk (4194304 bytes) holding ten 300 KiB files (3072000 bytes) leaves under 1.2 MB
    // free, below the 2000000 wanted.
    SmallDisk disk("4m");
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const QString dir = disk.dir.path();
    const DateTimeTexts texts = DateTimeTexts::system();
    Library lib(dir);
    for (int i = 0; i < 10; ++i) {
        const QDateTime at(QDate(2026, 3, 1).addDays(i), QTime(9, 0));
        ASSERT_TRUE(writeFile(QDir(dir).filePath(nameOf(i)), 300 * 1024));
        lib.AddEntry(nameOf(i), texts.dateText(at.date()), texts.timeText(at.time()), "00:00:38",
                     0);
    }
    ASSERT_TRUE(lib.SaveDatabase());
    const qint64 wanted = 2 * 1000 * 1000;
    ASSERT_LT(QStorageInfo(dir).bytesAvailable(), wanted);
    retention::Sweeper sweeper(lib);
    // Only the free-space limit is set (third value 2); the age and size limits are 0.
    sweeper.setRules(retention::Rules::fromSettings(0, 0, 2, true));
    retention::Outcome outcome;
    sweeper.onSwept = [&](const retention::Outcome& o) { outcome = o; };
    sweeper.request(QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    sweeper.waitIdle();
    lib.waitForSaves();
    QStorageInfo after(dir);
    // Refreshed so the free-space figure is read after the sweep.
    after.refresh();
    EXPECT_GE(after.bytesAvailable(), wanted);
    ASSERT_GT(outcome.removed, 0);
    EXPECT_EQ(outcome.freed, qint64{outcome.removed} * 300 * 1024);
    const auto& bySpace = outcome.byReason[static_cast<size_t>(retention::Reason::FreeSpace)];
    EXPECT_EQ(bySpace.removed, outcome.removed);
    EXPECT_EQ(bySpace.bytes, outcome.freed);
    EXPECT_EQ(outcome.byReason[static_cast<size_t>(retention::Reason::Age)].removed, 0);
    // The oldest went, and no more than needed: one fewer would not do.
    for (int i = 0; i < 10; ++i) {
        // Recording i was on day i, so exactly the first outcome.removed files are gone and the
        // rest remain.
        EXPECT_EQ(QFile::exists(QDir(dir).filePath(nameOf(i))), i >= outcome.removed) << i;
    }
    // One file fewer removed would leave 300 KiB less free, and that is expected to fall short of
    // wanted.
    EXPECT_LT(after.bytesAvailable() - 300 * 1024, wanted);
    ASSERT_EQ(lib.entries().size(), static_cast<size_t>(10 - outcome.removed));
    // The list keeps its order, so the oldest remaining recording is the first entry.
    EXPECT_EQ(lib.entries().front().text(LibraryEntry::FileName), nameOf(outcome.removed));
    EXPECT_EQ(readLines(QDir(dir).filePath("retention.log")).size(), outcome.removed);
}

}  // namespace
