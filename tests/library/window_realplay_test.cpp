// Real playback through ALSA's "default" device into a private PulseAudio
// server's null sink.
#include <QTest>

#include "audio/platform/alsa/AlsaPlayback.h"
#include "tests/support/PulseServer.h"
#include "window_fixture.h"

namespace libtest {
namespace {

constexpr int kWaitMs = 30000;  // an upper bound for a loaded machine, not a speed check

class RealPlaybackTest : public WindowTest {
protected:
    // A failed assertion in SetUp ends the test before its body, with the server's error text.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
    }
    // pactl's short listing has one line per sink input; empty output counts as none.
    int sinkInputs() const {
        QString out;
        pulse.pactl(
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &out);
        return out.isEmpty() ? 0 : static_cast<int>(out.split('\n').size());
    }

    mgtest::PulseServer pulse;
};

TEST_F(RealPlaybackTest, PlayingARecordingToTheEndMarksItListened) {
    AlsaPlayback alsa;
    // Must be set before openWith, which hands *playerInUse to the window.
    playerInUse = &alsa;
    // The WAVs are 400 ms long, so the end comes soon while the test waits.
    openWith(sixRecordings(), 400);
    selectRow(3);
    click("bPlay");
    // On failure the message shows the player's error text.
    ASSERT_FALSE(toolButton("bPlay")->isEnabled()) << alsa.errorText().toStdString();
    EXPECT_EQ(cell(3, 5), QStringLiteral("部分"));
    // length() is in milliseconds, matching the 400 written.
    EXPECT_EQ(alsa.length(), 400);
    EXPECT_GE(sinkInputs(), 1) << "the sound reaches the server";
    selectRow(0);  // another row current meanwhile
    // The play button is enabled again only when playback has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolButton("bPlay")->isEnabled(); }, kWaitMs));
    EXPECT_EQ(cell(3, 5), QStringLiteral("是"));
    EXPECT_EQ(library->entries()[3].text(LibraryEntry::Listened), QStringLiteral("是"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("否"));
    EXPECT_FALSE(toolButton("bStop")->isEnabled());
    window->hide();
    window.reset();  // before the player it uses
}

TEST_F(RealPlaybackTest, StoppedPlaybackStaysPartly) {
    AlsaPlayback alsa;
    playerInUse = &alsa;
    // 3000 ms keeps the stop well before the end.
    openWith(sixRecordings(), 3000);
    click("bPlay");
    ASSERT_TRUE(toolButton("bStop")->isEnabled()) << alsa.errorText().toStdString();
    click("bStop");
    EXPECT_LT(alsa.position(), alsa.length());
    QTest::qWait(50);  // let the player's own notification arrive
    EXPECT_EQ(cell(0, 5), QStringLiteral("部分"));
    EXPECT_TRUE(toolButton("bPlay")->isEnabled());
    window->hide();
    window.reset();
}

// The player on its own: position, pause, resume, end and one notification.
TEST_F(RealPlaybackTest, PlayerReachesTheEndOnceAndHoldsWhilePaused) {
    // The player is driven directly here, with no window.
    const QString path = wavPath(QStringLiteral("tone.wav"));
    writeWav(path, 600);
    AlsaPlayback alsa;
    int notified = 0;
    alsa.onNotify = [&] { ++notified; };
    ASSERT_TRUE(alsa.open(path)) << alsa.errorText().toStdString();
    EXPECT_EQ(alsa.length(), 600);
    EXPECT_EQ(alsa.position(), 0);
    ASSERT_TRUE(alsa.play());
    // Waits until sound is actually moving before pausing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alsa.position() > 0; }, kWaitMs));
    ASSERT_TRUE(alsa.pause());
    const int64_t held = alsa.position();
    // The position must not change during these 300 ms of pause.
    QTest::qWait(300);
    EXPECT_EQ(alsa.position(), held) << "playing on while paused";
    EXPECT_LT(held, alsa.length());
    EXPECT_EQ(notified, 0);
    ASSERT_TRUE(alsa.resume());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified > 0; }, kWaitMs));
    EXPECT_EQ(alsa.position(), alsa.length());
    // Gives time for a second notification, which must not come.
    QTest::qWait(50);
    EXPECT_EQ(notified, 1);
    alsa.close();
    // Closing resets the length to 0.
    EXPECT_EQ(alsa.length(), 0);
}

TEST_F(RealPlaybackTest, PlayerRefusesWhatItCannotPlay) {
    AlsaPlayback alsa;
    const QString text = root_.filePath(QStringLiteral("text.wav"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file that exists but holds no WAV data.
        f.write("this is not a sound");
    }
    EXPECT_FALSE(alsa.open(text));
    EXPECT_FALSE(alsa.errorText().isEmpty());
    EXPECT_FALSE(alsa.open(root_.filePath(QStringLiteral("missing.wav"))));
    // play also fails once no file could be opened.
    EXPECT_FALSE(alsa.play());

    const QString good = wavPath(QStringLiteral("ok.wav"));
    writeWav(good, 100);
    // A device name that does not exist; the error text names snd_pcm_open, the ALSA call that
    // failed.
    AlsaPlayback nowhere(QStringLiteral("no_such_alsa_device"));
    EXPECT_FALSE(nowhere.open(good));
    EXPECT_TRUE(nowhere.errorText().contains(QStringLiteral("snd_pcm_open")));
}

}  // namespace
}  // namespace libtest
