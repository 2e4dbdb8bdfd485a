// A full disk stops a recording at what reached it; listening goes on and
// recording starts again by itself once the folder can be written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "tests/recording/RecordingRig.h"

namespace {

constexpr uint32_t kBufferMs = 62;  // 500 samples at 8000 Hz, near enough
constexpr int kLoud = 255;
constexpr int kQuiet = 128;

// A small memory file system over the rig's records folder, gone at the end.
struct SmallDisk {
    QString path;
    bool mounted = false;
    explicit SmallDisk(const QString& dir) : path(dir) {
        mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallDisk() {
        if (mounted) {
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        }
    }
    // Writes a file until the disk takes no more.
    void fill(const QString& name) const {
        QFile f(QDir(path).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }
};

QStringList journals(const QString& dir) {
    return QDir(dir).entryList({".journal-*"}, QDir::Files | QDir::Hidden);
}

TEST(DiskFull, TheRecordingKeepsWhatReachedTheDiskAndRecordingResumesOnceWritesWork) {
    RecordingRig rig;
    SmallDisk disk(rig.dir.path());
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    rig.c.thresholds.LCancel = 1;
    uint32_t tick = 0;
    for (; tick < 3000; tick += kBufferMs) {
        rig.feed(tick, kLoud);
    }
    ASSERT_TRUE(rig.c.LeftRecording());
    disk.fill("filler");
    // The journal's last page may take a few more buffers.
    for (int i = 0; i < 40 && rig.c.LeftRecording(); ++i, tick += kBufferMs) {
        rig.feed(tick, kLoud);
    }
    ASSERT_FALSE(rig.c.LeftRecording());
    ASSERT_TRUE(rig.c.writesBlocked());
    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_EQ(rig.view.errors[0].first,
              ChannelController::shown(ChannelController::kWritesStopped));

    // Kept: exactly the buffers that were written, as one recording.
    ASSERT_EQ(rig.wavFiles().size(), 1);
    const QByteArray first = rig.fileBytes(rig.wavFiles()[0]);
    const qsizetype kept = first.size() - 44;
    ASSERT_EQ(kept % 500, 0);
    const size_t buffers = static_cast<size_t>(kept / 500);
    EXPECT_GE(buffers, 3000u / kBufferMs);
    EXPECT_TRUE(first.mid(44) == rig.joined(rig.sentL, 0, buffers));
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].length,
              ChannelController::elapsedText(static_cast<uint32_t>(kept / 8000)));
    EXPECT_TRUE(journals(rig.dir.path()).isEmpty());

    // Still full: listening goes on, nothing starts, no more messages.
    for (const uint32_t end = tick + 6000; tick < end; tick += kBufferMs) {
        rig.feed(tick, kLoud);
        ASSERT_FALSE(rig.c.LeftRecording());
    }
    EXPECT_TRUE(journals(rig.dir.path()).isEmpty());
    EXPECT_EQ(rig.view.errors.size(), 1u);
    EXPECT_TRUE(rig.view.notes.empty());

    // Space freed: recording starts again within the probe's interval.
    ASSERT_TRUE(QFile::remove(QDir(rig.dir.path()).filePath("filler")));
    const int savesBefore = rig.sink.saves;
    const uint32_t freedAt = tick;
    size_t resumedBuffer = 0;
    for (; tick < freedAt + 10000 && !rig.c.LeftRecording(); tick += kBufferMs) {
        resumedBuffer = rig.sentL.size();
        rig.feed(tick, kLoud);
    }
    ASSERT_TRUE(rig.c.LeftRecording());
    EXPECT_LE(tick - freedAt, WriteHealth::kProbeEveryMs + 2 * kBufferMs);
    EXPECT_EQ(rig.view.notes,
              std::vector<QString>{ChannelController::shown(ChannelController::kWritesResumed)});
    EXPECT_EQ(rig.sink.saves, savesBefore + 1);  // the list is saved again
    for (const uint32_t end = tick + 2000; tick < end; tick += kBufferMs) {
        rig.feed(tick, kLoud);
    }
    const size_t lastLoud = rig.sentL.size();
    for (const uint32_t end = tick + 5000; tick < end && rig.c.LeftRecording(); tick += kBufferMs) {
        rig.feed(tick, kQuiet);
    }
    ASSERT_FALSE(rig.c.LeftRecording());
    ASSERT_EQ(rig.wavFiles().size(), 2);
    ASSERT_EQ(rig.sink.entries.size(), 2u);
    const QByteArray second = rig.fileBytes(rig.sink.entries[1].fileName);
    EXPECT_TRUE(second.mid(44).startsWith(rig.joined(rig.sentL, resumedBuffer, lastLoud)));
    EXPECT_EQ(rig.view.errors.size(), 1u);
}

TEST(DiskFull, AManualRecordingStoppedByHandWhileBlockedStaysStopped) {
    RecordingRig rig;
    SmallDisk disk(rig.dir.path());
    if (!disk.mounted) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    rig.c.thresholds.LCancel = 1;
    rig.c.setMode(Slot::Left, SlotMode::Manual);
    rig.c.toggleRecord(Slot::Left);
    uint32_t tick = 0;
    for (; tick < 2000; tick += kBufferMs) {
        rig.feed(tick, kQuiet);
    }
    disk.fill("filler");
    for (int i = 0; i < 40 && rig.c.LeftRecording(); ++i, tick += kBufferMs) {
        rig.feed(tick, kQuiet);
    }
    ASSERT_FALSE(rig.c.LeftRecording());
    EXPECT_TRUE(rig.view.button[0].stop);  // the user still sees a recording to stop
    rig.c.toggleRecord(Slot::Left);        // and stops it
    ASSERT_TRUE(QFile::remove(QDir(rig.dir.path()).filePath("filler")));
    for (const uint32_t end = tick + 5000; tick < end; tick += kBufferMs) {
        rig.feed(tick, kQuiet);
    }
    EXPECT_FALSE(rig.c.LeftRecording());
    EXPECT_FALSE(rig.c.writesBlocked());
    EXPECT_EQ(rig.wavFiles().size(), 1);
}

}  // namespace
