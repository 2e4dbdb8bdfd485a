// Library playback through winmm's wave-out (under Wine, a PulseAudio server
// behind it).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include "audio/platform/winmm/WinmmPlayback.h"
#include "tests/support/TestWav.h"

namespace {

// Runs the event loop until `n` notifications came or `ms` passed.
bool waitForNotify(const int& count, int n, int ms) {
    // count is taken by reference, so the increments made by onNotify while events are processed
    // are seen here.
    const QDeadlineTimer deadline(ms);
    while (count < n && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return count >= n;
}

// Each test works in its own temporary folder, with a player whose notifications are counted in
// notified_.
class WinmmPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        player_.onNotify = [this] { ++notified_; };
    }
    QString wav(int ms) {
        const QString path = dir_.filePath(QStringLiteral("t%1.wav").arg(ms));
        // ms × 8 bytes play for ms milliseconds, as the length check of 300 below confirms.
        QByteArray samples(ms * 8, '\x80');
        for (int i = 0; i < samples.size(); i += 16) {
            samples[i] = '\xC0';  // a quiet buzz, audible if anyone listens
        }
        return writeTestWav(path, samples) ? path : QString();
    }

    // Members are destroyed in reverse order, so player_ goes before dir_ removes the folder and
    // its files.
    QTemporaryDir dir_;
    WinmmPlayback player_;
    int notified_ = 0;
};

TEST_F(WinmmPlay, PlaysToTheEndAndSaysSo) {
    ASSERT_TRUE(player_.open(wav(300))) << player_.errorText().toStdString();
    EXPECT_EQ(player_.length(), 300);
    ASSERT_TRUE(player_.play());
    ASSERT_TRUE(waitForNotify(notified_, 1, 5000));
    // Once the end is notified, the position stands at the length.
    EXPECT_EQ(player_.position(), 300);
    // Played to the end: the next play starts from the top.
    ASSERT_TRUE(player_.play());
    ASSERT_TRUE(waitForNotify(notified_, 2, 5000));
    EXPECT_EQ(notified_, 2);
}

TEST_F(WinmmPlay, StopKeepsThePositionAndPlayGoesOnFromThere) {
    ASSERT_TRUE(player_.open(wav(4000)));
    ASSERT_TRUE(player_.play());
    // 600 ms of playing leaves the position strictly inside the 4000 ms file.
    QThread::msleep(600);
    player_.stop();
    const int64_t stoppedAt = player_.position();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, 4000);
    ASSERT_TRUE(waitForNotify(notified_, 1, 2000)) << "a stop ends the play command too";
    QThread::msleep(200);
    EXPECT_EQ(player_.position(), stoppedAt) << "nothing plays after stop";
    // Play after stop goes on from stoppedAt, not from the top.
    ASSERT_TRUE(player_.play());
    QThread::msleep(300);
    EXPECT_GE(player_.position(), stoppedAt);
    player_.close();
    // Once closed, nothing is open, so the length drops to 0.
    EXPECT_EQ(player_.length(), 0);
}

TEST_F(WinmmPlay, PauseHoldsThePosition) {
    ASSERT_TRUE(player_.open(wav(4000)));
    ASSERT_TRUE(player_.play());
    QThread::msleep(500);
    ASSERT_TRUE(player_.pause());
    const int64_t pausedAt = player_.position();
    QThread::msleep(300);
    EXPECT_EQ(player_.position(), pausedAt);
    ASSERT_TRUE(player_.resume());
    QThread::msleep(400);
    EXPECT_GT(player_.position(), pausedAt);
    // Neither pause nor resume sends a notification; in these tests only an end or a stop does.
    EXPECT_EQ(notified_, 0);
}

TEST_F(WinmmPlay, MissingFileIsAnError) {
    EXPECT_FALSE(player_.open(dir_.filePath(QStringLiteral("none.wav"))));
    EXPECT_FALSE(player_.errorText().isEmpty());
    // With no file open, play is refused.
    EXPECT_FALSE(player_.play());
}

}  // namespace
