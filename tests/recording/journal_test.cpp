// Recordings in progress live in journal files in the records folder; a
// journal left by a crash becomes its recording at the next start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "library/Library.h"
#include "recording/RecordingJournal.h"
#include "tests/recording/RecordingRig.h"
#include "tests/support/TestFiles.h"

namespace {

using mgtest::readFile;

// A recording in progress shows as two names here: its journal and the same name with ".info".
QStringList journalNames(const QString& dir) {
    QStringList names;
    for (const QString& path : journal::findJournals(dir)) {
        names << QFileInfo(path).fileName();
    }
    return names;
}

TEST(Journal, ARecordingInProgressIsOnTheDiskAsItGrowsAndEndsAsTheSameWavFile) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = 1;
    // 20 loud buffers of 500 samples, one every 100 ms of clock.
    rig.feedRange(0, 2000, 100, 255);  // 20 buffers, recording from the first
    ASSERT_TRUE(rig.c.LeftRecording());
    const QStringList journals = journalNames(rig.dir.path());
    ASSERT_EQ(journals.size(), 2) << journals.join(' ').toStdString();
    EXPECT_TRUE(journals[0].startsWith(".journal-left-"));
    EXPECT_EQ(journals[1], journals[0] + ".info");
    // The journal is already a WAV file: a header still stating zero data length, then every
    // buffer so far, so the data grows on disk buffer by buffer.
    EXPECT_EQ(readFile(rig.dir.filePath(journals[0])), wavHeader(0) + rig.joined(rig.sentL, 0, 20));
    // The .info file holds name, start date and time, channel and Cancel seconds, which recovery
    // needs to rebuild the entry.
    const QByteArray info = readFile(rig.dir.filePath(journals[1]));
    for (const char* line : {"file=20240517-140327.wav\n", "date=2024-05-17\n", "time=14:03:27\n",
                             "channel=0\n", "cancel=1\n"}) {
        EXPECT_TRUE(info.contains(line)) << line << " in " << info.toStdString();
    }
    EXPECT_TRUE(rig.wavFiles().isEmpty()) << "no WAV file before the end";

    uint32_t t = 2000;
    // Quiet buffers until the Break seconds end the recording; the time bound stops the loop if it
    // never does.
    while (rig.c.LeftRecording() && t < 10000) {  // quiet: ends after its Break seconds
        rig.feed(t += 100, 128);
    }
    ASSERT_FALSE(rig.c.LeftRecording());
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    // The buffer whose arrival ends the recording is not written, so the file holds sent - 1
    // buffers and its header counts 500 bytes for each.
    const size_t sent = rig.sentL.size();  // the last buffer ended it and is not in it
    EXPECT_EQ(rig.sink.entries[0].fileName, "20240517-140327.wav");
    EXPECT_EQ(
        rig.fileBytes("20240517-140327.wav"),
        wavHeader(500 * static_cast<uint32_t>(sent - 1)) + rig.joined(rig.sentL, 0, sent - 1));
    // The journal and its .info are gone once the finished file is in place.
    EXPECT_TRUE(journalNames(rig.dir.path()).isEmpty());
}

TEST(Journal, GatheredSamplesGoToTheJournalInChunksAndTheFileIsTheSame) {
    // Samples stay in memory until 4000 have gathered, then go to the journal in chunks of that
    // size.
    RecordingRig rig(kMaxWavSamples, /*journalAfter=*/4000);
    rig.c.thresholds.LCancel = 1;
    // 7 buffers = 3500 samples, below one chunk, so no journal exists yet.
    rig.feedRange(0, 700, 100, 255);  // 3,500 samples: all in memory
    ASSERT_TRUE(rig.c.LeftRecording());
    EXPECT_TRUE(journalNames(rig.dir.path()).isEmpty());
    // 13 more buffers make 20 = 10000 samples: two 4000-sample chunks (16 buffers) reach the
    // journal and 2000 stay in memory.
    rig.feedRange(700, 2000, 100, 255);  // 10,000 samples: two chunks written
    const QStringList journals = journalNames(rig.dir.path());
    ASSERT_EQ(journals.size(), 2) << journals.join(' ').toStdString();
    EXPECT_EQ(readFile(rig.dir.filePath(journals[0])), wavHeader(0) + rig.joined(rig.sentL, 0, 16));
    EXPECT_TRUE(readFile(rig.dir.filePath(journals[1])).contains("file=20240517-140327.wav\n"));

    uint32_t t = 2000;
    while (rig.c.LeftRecording() && t < 10000) {
        rig.feed(t += 100, 128);
    }
    ASSERT_FALSE(rig.c.LeftRecording());
    const size_t sent = rig.sentL.size();
    // Written as chunks plus an in-memory rest, the final file still equals the plain
    // concatenation.
    EXPECT_EQ(
        rig.fileBytes("20240517-140327.wav"),
        wavHeader(500 * static_cast<uint32_t>(sent - 1)) + rig.joined(rig.sentL, 0, sent - 1));
    EXPECT_TRUE(journalNames(rig.dir.path()).isEmpty());

    // One shorter than a chunk: written once, at its end, never journalled;
    // the second of the same second takes a letter.
    rig.c.thresholds.LCancel = 0;
    const size_t first = rig.sentL.size();
    // 7 buffers = 3500 samples, never a full chunk, so no journal is ever written.
    rig.feedRange(20000, 20700, 100, 255);
    EXPECT_TRUE(journalNames(rig.dir.path()).isEmpty());
    // Ends it at once with no Break, so all 7 buffers are in the file.
    rig.c.FinishAllRecordings();
    ASSERT_EQ(rig.sink.entries.size(), 2u);
    EXPECT_EQ(rig.sink.entries[1].fileName, "20240517-140327a.wav") << "the plain name is taken";
    EXPECT_EQ(rig.fileBytes("20240517-140327a.wav"),
              wavHeader(3500) + rig.joined(rig.sentL, first, first + 7));
    // No hidden file is left behind.
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"20240517-140327.wav", "20240517-140327a.wav"}));
}

TEST(Journal, ARecordingShorterThanItsCancelSecondsLeavesNothing) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = 8;  // 1 s loud and its 4 s Break are shorter
    rig.feedRange(0, 1000, 100, 255);
    ASSERT_EQ(journalNames(rig.dir.path()).size(), 2);
    rig.feedRange(1000, 6000, 100, 128);
    ASSERT_FALSE(rig.c.LeftRecording());
    EXPECT_TRUE(rig.sink.entries.empty());
    // Even the journal pair is removed, so a discarded recording leaves the folder empty.
    EXPECT_TRUE(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

// A controller that goes away without finishing (what a kill does to it).
struct CrashedRun {
    // Clock, sink and sent buffers live in the struct and outlive the controller built inside
    // record(), so tests can inspect them after it is gone.
    ManualClock clock;
    FixedDateTime dateTime;
    LogView view;
    MemorySink sink;
    bool stereo = true;
    std::vector<QByteArray> sentL, sentR;

    // The controller is destroyed at the end with no FinishAllRecordings call, so its journal
    // stays on disk.
    void record(const QString& dir, int cancelSeconds, int buffers) {
        // The letter source always returns 2; in the recovery test a taken plain name then becomes
        // the "c" name.
        ChannelController c(ControllerContext{[this] { return stereo; }, clock, dateTime, view,
                                              sink, dir, [](int) { return 2; },
                                              DateTimeText(QLocale::c())});
        c.thresholds.LCancel = cancelSeconds;
        c.thresholds.RStart = 40000;  // the right channel never starts
        for (int i = 0; i < buffers; ++i) {
            // 62 ms apart: 40 buffers span about 2.4 s of clock while holding 20000 samples.
            clock.now = static_cast<uint32_t>(i) * 62;
            QByteArray l(500, char(120 + i % 7));
            l[i % 500] = char(250);  // loud in every buffer: it never ends by itself
            const QByteArray r(500, char(128));
            sentL.push_back(l);
            sentR.push_back(r);
            c.Audio1Record(reinterpret_cast<const uint8_t*>(l.constData()),
                           reinterpret_cast<const uint8_t*>(r.constData()), 500);
        }
    }
    // All buffers sent, joined: the recovered file keeps every one, because no buffer ended the
    // recording.
    QByteArray left() const {
        QByteArray out;
        for (const QByteArray& b : sentL) {
            out += b;
        }
        return out;
    }
};

TEST(JournalRecovery, AJournalLeftByACrashBecomesItsRecordingAtTheNextStart) {
    // Cancel 1 s is kept from the 40 buffers; Cancel 3 s exceeds them and is discarded.
    const struct {
        const char* what;
        int cancelSeconds;
        int buffers;  // 500 samples each
        bool nameTaken;
        bool kept;
        const char* name;
        const char* length;
    } cases[] = {
        {"long enough", 1, 40, false, true, "20240517-140327.wav", "00:00:02"},
        {"name taken meanwhile", 1, 40, true, true, "20240517-140327c.wav", "00:00:02"},
        {"shorter than its Cancel seconds", 3, 40, false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        CrashedRun run;
        run.record(dir.path(), c.cancelSeconds, c.buffers);
        ASSERT_TRUE(run.sink.entries.empty());
        ASSERT_EQ(journalNames(dir.path()).size(), 2);
        const QByteArray other = "another program's file";
        // Occupies the plain name after the crash, before recovery runs.
        if (c.nameTaken) {
            QFile f(dir.filePath("20240517-140327.wav"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(other);
        }

        Library library(dir.path());
        ASSERT_TRUE(library.LoadDatabase());
        const journal::Recovery r = journal::recover(library, [](int) { return 2; });
        EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(' ').toStdString();
        EXPECT_TRUE(journalNames(dir.path()).isEmpty());
        // A new Library reads what recovery saved to disk, not what the first holds in memory.
        Library reread(dir.path());
        ASSERT_TRUE(reread.LoadDatabase());
        if (!c.kept) {
            EXPECT_EQ(r.recordings, 0);
            EXPECT_EQ(r.discarded, 1);
            EXPECT_TRUE(reread.entries().empty());
            // No library file is written either when nothing was kept.
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            continue;
        }
        EXPECT_EQ(r.recordings, 1);
        EXPECT_TRUE(r.interrupted.isValid());
        ASSERT_EQ(reread.entries().size(), 1u);
        const LibraryEntry& e = reread.entries()[0];
        EXPECT_EQ(e.text(LibraryEntry::FileName), c.name);
        EXPECT_EQ(e.text(LibraryEntry::Date), "2024-05-17");
        EXPECT_EQ(e.text(LibraryEntry::Time), "14:03:27");
        EXPECT_EQ(e.text(LibraryEntry::Channel), QString::fromUtf8("左"));
        EXPECT_EQ(e.text(LibraryEntry::Length), c.length);
        const QByteArray samples = run.left();
        EXPECT_EQ(readFile(dir.filePath(c.name)),
                  wavHeader(static_cast<uint32_t>(samples.size())) + samples);
        if (c.nameTaken) {
            EXPECT_EQ(readFile(dir.filePath("20240517-140327.wav")), other) << "never replaced";
        }
    }
}

TEST(JournalRecovery, AKeptRecordingWhoseEntryWasNeverSavedIsListed) {
    QTemporaryDir dir;
    {
        // Kept and entered, then killed before any save of the library.
        Library library(dir.path());
        // The scope ends with no SaveDatabase, so the two entries exist only where
        // AddKeptRecording put them.
        ASSERT_TRUE(library.LoadDatabase());
        QFile wav(dir.filePath("20240517-140327.wav"));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(wavHeader(16000) + QByteArray(16000, char(128)));
        wav.close();
        ASSERT_TRUE(library.AddKeptRecording("20240517-140327.wav", "2024-05-17", "14:03:27",
                                             "00:00:02", 1));
        ASSERT_TRUE(library.AddKeptRecording("20240517-140400.wav", "2024-05-17", "14:04:00",
                                             "00:00:02", 1));  // its file never came
    }
    Library library(dir.path());
    ASSERT_TRUE(library.LoadDatabase());
    const journal::Recovery r = journal::recover(library);
    // Only the entry whose file exists is listed; recordings is 0 because no journal was left.
    EXPECT_EQ(r.listed, 1);
    EXPECT_EQ(r.recordings, 0);
    Library reread(dir.path());
    ASSERT_TRUE(reread.LoadDatabase());
    ASSERT_EQ(reread.entries().size(), 1u);
    EXPECT_EQ(reread.entries()[0].text(LibraryEntry::FileName), "20240517-140327.wav");
    EXPECT_EQ(reread.entries()[0].text(LibraryEntry::Channel), QString::fromUtf8("右"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"20240517-140327.wav", "database.dat"}))
        << "what held the unsaved entries is gone once they are saved";
    // Over the saved library, a second recovery has nothing left to list.
    const journal::Recovery again = journal::recover(reread);
    EXPECT_EQ(again.listed + again.recordings, 0) << "listed once";
}

TEST(JournalRecovery, EntriesOfABatchInOneFileAreListedAfterAKill) {
    QTemporaryDir dir;
    const auto writeWav = [&](const QString& name) {
        QFile wav(dir.filePath(name));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(wavHeader(8000) + QByteArray(8000, char(128)));
    };
    const auto hidden = [&](const char* pattern) {
        return QDir(dir.path()).entryList({pattern}, QDir::Files | QDir::Hidden);
    };
    {
        Library library(dir.path());
        // Set before LoadDatabase: pending entries share one batch file instead of one file each.
        library.setPendingInOneFile(true);
        ASSERT_TRUE(library.LoadDatabase());
        // A save lists the first entry; its batch file goes.
        writeWav("20240517-140000.wav");
        ASSERT_TRUE(library.AddKeptRecording("20240517-140000.wav", "2024-05-17", "14:00:00",
                                             "00:00:01", 0));
        // One pending file after the first entry; saving removes it.
        ASSERT_EQ(hidden(".unsaved*").size(), 1);
        ASSERT_TRUE(library.SaveDatabase());
        EXPECT_TRUE(hidden(".unsaved*").isEmpty());
        // Then three more, one of whose files never came, and a kill.
        for (const char* time : {"14:01:00", "14:02:00", "14:03:00"}) {
            const QString name = QString("20240517-%1.wav").arg(QString(time).remove(':'));
            if (QString(time) != "14:02:00") {
                writeWav(name);
            }
            ASSERT_TRUE(library.AddKeptRecording(name, "2024-05-17", time, "00:00:01", 1));
        }
    }
    // The three later entries, including the one without a file, share a single batch file.
    const QStringList batch = hidden(".unsaved.batch-*");
    ASSERT_EQ(batch.size(), 1);
    EXPECT_TRUE(hidden(".unsaved-*").isEmpty()) << "no file per entry";
    QFile file(dir.filePath(batch[0]));
    // One record of kEntrySize per entry.
    ASSERT_EQ(file.size(), 3 * Library::kEntrySize);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // 500 bytes of 0x11 appended as a partial record.
    file.write(QByteArray(500, '\x11'));  // a write cut short
    file.close();

    Library library(dir.path());
    ASSERT_TRUE(library.LoadDatabase());
    const journal::Recovery r = journal::recover(library);
    // Two are listed: the batch entries with files; the entry without a file and the torn tail are
    // not.
    EXPECT_EQ(r.listed, 2);
    Library reread(dir.path());
    ASSERT_TRUE(reread.LoadDatabase());
    QStringList names;
    for (const LibraryEntry& e : reread.entries()) {
        names << e.text(LibraryEntry::FileName) + ' ' + e.text(LibraryEntry::Channel);
    }
    // The saved entry first, then the batch in order of addition, the first with channel 0 and the
    // rest with channel 1.
    EXPECT_EQ(names, QStringList({"20240517-140000.wav 左", "20240517-140100.wav 右",
                                  "20240517-140300.wav 右"}));
    EXPECT_TRUE(hidden(".unsaved*").isEmpty()) << "gone once its entries are saved";
}

}  // namespace
