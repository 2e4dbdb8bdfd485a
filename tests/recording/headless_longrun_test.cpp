// File input on a long-running records folder: a full library closes a
// volume and goes on listing; retention removes the old and says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/cli/Headless.h"
#include "app/settings/SettingsStore.h"
#include "library/DateTimeTexts.h"
#include "library/Library.h"
#include "library/LibraryVolumes.h"
#include "recording/RecordingFiles.h"
#include "tests/recording/WavBuilder.h"

namespace {

using namespace wavtest;

const QDateTime kStart(QDate(2024, 5, 17), QTime(14, 3, 27));

// A plain struct rather than a fixture, so each test makes its own and passes options to run();
// the folder lies under /dev/shm, a memory-backed filesystem on Linux, where fill may write
// kMaxEntries files.
struct LongRun {
    QTemporaryDir dir{QStringLiteral("/dev/shm/mg-longrun-XXXXXX")};
    QString out, err;
    int exitCode = -1;
    QString recs() const { return dir.filePath("recs"); }

    // 14 s of one channel, loud from 2 s for 6 s: one recording.
    void run(CommandLine options) {
        // 112000 frames (14 s) with frames 16000 to 64000 loud.
        ASSERT_TRUE(writeFile(dir.filePath("in.wav"),
                              wavFile(1, 8, 8000, eightBit(112000, 1, {{0, 16000, 64000, 220}}))));
        // These fields overwrite whatever the test set; only others, such as keepDays, come
        // through.
        options.mode = CommandLine::Mode::Input;
        options.inputFile = dir.filePath("in.wav");
        options.recordsDir = recs();
        options.start = kStart;
        SettingsStore settings(dir.filePath("settings.ini"));
        QTextStream o(&out), e(&err);
        exitCode = headless::runInput(options, settings, o, e);
    }

    // `count` entries dated `day`, their files present.
    void fill(int count, QDate day) {
        ASSERT_TRUE(QDir().mkpath(recs()));
        // The system's formats, as the run uses, so the run can read these dates for volume names
        // and retention.
        const DateTimeTexts texts = DateTimeTexts::system();
        Library lib(recs());
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("old%1.wav").arg(i);
            // Each old entry has a file, so none is dropped as missing.
            ASSERT_TRUE(writeFile(QDir(recs()).filePath(name), wavHeader(8000)));
            lib.AddEntry(name, texts.dateText(day), texts.timeText(QTime(8, 0)), "00:00:01", 0);
        }
        ASSERT_TRUE(lib.SaveDatabase());
    }

    std::vector<LibraryEntry> listed(const QString& file = {}) const {
        Library lib(recs(), file);
        EXPECT_TRUE(lib.LoadDatabase());
        return lib.entries();
    }
};

TEST(LongRunInput, AFullLibraryClosesAVolumeAndListsTheNewRecording) {
    LongRun r;
    // The library is exactly full, so the new recording cannot be added until a volume is closed.
    r.fill(Library::kMaxEntries, QDate(2024, 5, 1));
    r.run({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto found = volumes::find(r.recs());
    ASSERT_EQ(found.size(), 1u);
    // The volume's name carries its entries' first and last day, here the same day.
    EXPECT_EQ(found[0].fileName, "database-20240501-20240501.dat");
    // The run speaks the source language: no translation is installed here.
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("音频库分卷已关闭：65535 个条目保存在 ") +
                               QDir(r.recs()).filePath(found[0].fileName)))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QString::fromUtf8("未列入")));
    // The closed volume keeps every old entry; the current library restarts with only the new one.
    EXPECT_EQ(r.listed(found[0].fileName).size(), size_t{Library::kMaxEntries});
    const std::vector<LibraryEntry> fresh = r.listed();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_TRUE(QFile::exists(QDir(r.recs()).filePath(fresh[0].text(LibraryEntry::FileName))));
    // The summary in the source language (no translator is installed here).
    EXPECT_TRUE(r.out.contains("1 个录音保存在")) << r.out.toStdString();
}

TEST(LongRunInput, RetentionByTheInputsClockRemovesTheOldAndSaysSo) {
    LongRun r;
    // Entries dated more than two months before kStart.
    r.fill(3, QDate(2024, 3, 1));
    CommandLine options;
    // The 30 days count back from the input's start time, not from the machine's clock.
    options.keepDays = 30;
    r.run(options);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<LibraryEntry> left = r.listed();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left[0].text(LibraryEntry::FileName).startsWith("old"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(QFile::exists(QDir(r.recs()).filePath(QStringLiteral("old%1.wav").arg(i))));
    }
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("保留规则：删除了 3 个录音，")))
        << r.out.toStdString();
    QFile log(QDir(r.recs()).filePath("retention.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One log line per removed recording.
    EXPECT_EQ(log.readAll().count('\n'), 3);
}

TEST(LongRunInput, RetentionIsOffByDefault) {
    LongRun r;
    // Years old, yet kept: without keepDays nothing is removed.
    r.fill(3, QDate(2020, 3, 1));
    r.run({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The three old entries plus the new recording.
    EXPECT_EQ(r.listed().size(), 4u);
    EXPECT_FALSE(QFile::exists(QDir(r.recs()).filePath("retention.log")));
    EXPECT_FALSE(r.out.contains("retention"));
}

}  // namespace
