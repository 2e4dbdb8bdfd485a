// Playback from the library window with the simulated player: buttons,
// listened states, the microphone line, stop and closing.
#include <QTest>

#include "window_fixture.h"

namespace libtest {
namespace {

// Helpers that check the three player buttons and the library's listened text.
class PlaybackTest : public WindowTest {
protected:
    // Runs pending events so the window handles what the simulated player has reported after
    // finish() or setPosition().
    void deliverNotifications() { QApplication::processEvents(); }
    // Idle means only play is enabled; playing is the exact inverse.
    bool idleButtons() const {
        return toolButton("bPlay")->isEnabled() && !toolButton("bStop")->isEnabled() &&
               !toolButton("bPause")->isEnabled();
    }
    bool playingButtons() const {
        return !toolButton("bPlay")->isEnabled() && toolButton("bStop")->isEnabled() &&
               toolButton("bPause")->isEnabled();
    }
    // Reads the library entry, so tests check the model and the library separately.
    QString listenedEntry(int i) const {
        return library->entries()[i].text(LibraryEntry::Listened);
    }
};

TEST_F(PlaybackTest, PlayingSetsTheMicLineMarksPartlyAndPlaysTheFile) {
    const auto six = sixRecordings();
    openWith(six);
    // Row 3 starts as "否"; starting playback alone moves it to "部分".
    selectRow(3);  // "否"
    click("bPlay");
    EXPECT_EQ(micLineCalls, 1);
    // The player log shows the full path opened, then play, in that order.
    EXPECT_EQ(player.calls, (QStringList{"open " + wavPath(six[3].name), "play"}));
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(cell(3, 5), QStringLiteral("部分"));
    EXPECT_EQ(listenedEntry(3), QStringLiteral("部分"));
    EXPECT_TRUE(playingButtons());
    EXPECT_EQ(window->controller().playingFile(), six[3].name);
}

// Played to the end: "是" in the row of that recording even when another row
// is current by then, and in the library; the buttons go idle.
TEST_F(PlaybackTest, PlayingToTheEndMarksListenedInItsOwnRow) {
    openWith(sixRecordings());
    selectRow(0);
    click("bPlay");
    // Another row becomes current before the end, to show the mark goes to the playing recording.
    selectRow(4);
    player.finish();
    deliverNotifications();
    EXPECT_EQ(cell(0, 5), QStringLiteral("是"));
    EXPECT_EQ(listenedEntry(0), QStringLiteral("是"));
    EXPECT_EQ(cell(4, 5), QStringLiteral("是"));  // unchanged
    EXPECT_TRUE(idleButtons());
    EXPECT_EQ(player.calls.last(), QStringLiteral("close"));
    EXPECT_FALSE(window->controller().playerEnabled());
}

TEST_F(PlaybackTest, StopKeepsPartlyAndTheLateNotificationDoesNothing) {
    openWith(sixRecordings());
    selectRow(5);
    click("bPlay");
    // The position is partway through, so stop leaves the state at "部分".
    player.setPosition(30);
    click("bStop");
    EXPECT_TRUE(idleButtons());
    EXPECT_TRUE(player.calls.contains(QStringLiteral("stop")));
    // The player's "aborted" notification, even one claiming the end, finds
    // the stop button disabled.
    player.setPosition(player.length());
    deliverNotifications();
    EXPECT_EQ(cell(5, 5), QStringLiteral("部分"));
    EXPECT_EQ(listenedEntry(5), QStringLiteral("部分"));
}

struct ListenedCase {
    const char* before;
    bool toTheEnd;
    const char* after;
};

// gtest prints parameters through PrintTo, so failures show the case as before, action and after.
void PrintTo(const ListenedCase& c, std::ostream* os) {
    *os << c.before << (c.toTheEnd ? " played to the end" : " stopped") << " -> " << c.after;
}

class ListenedStateTest : public PlaybackTest,
                          public ::testing::WithParamInterface<ListenedCase> {};

// Rows 1, 2, 0 hold "部分", "是", "否".
TEST_P(ListenedStateTest, PlayingChangesTheStateOnlyForward) {
    const ListenedCase& c = GetParam();
    openWith(sixRecordings());
    // Maps the starting state to the row of sixRecordings that has it: "部分" gives 1, "是" gives 2,
    // anything else gives 0.
    const int row = QStringLiteral("部分") == QString::fromUtf8(c.before) ? 1
                    : QStringLiteral("是") == QString::fromUtf8(c.before) ? 2
                                                                          : 0;
    // Guards that mapping if the sample recordings change.
    ASSERT_EQ(cell(row, 5), QString::fromUtf8(c.before));
    selectRow(row);
    click("bPlay");
    if (c.toTheEnd) {
        player.finish();
    } else {
        click("bStop");
    }
    deliverNotifications();
    EXPECT_EQ(cell(row, 5), QString::fromUtf8(c.after));
    EXPECT_EQ(listenedEntry(row), QString::fromUtf8(c.after));
}

// The state only moves forward: "否" to "部分" on stop and to "是" at the end, and "是" never goes
// back.
INSTANTIATE_TEST_SUITE_P(
    States, ListenedStateTest,
    ::testing::Values(ListenedCase{"否", false, "部分"}, ListenedCase{"否", true, "是"},
                      ListenedCase{"部分", false, "部分"}, ListenedCase{"部分", true, "是"},
                      ListenedCase{"是", false, "是"}, ListenedCase{"是", true, "是"}));

// A file the player cannot open: no message, idle buttons, the player
// disabled and closed; the state and the mic line have already changed.
TEST_F(PlaybackTest, AFailedPlayIsSilent) {
    openWith(sixRecordings());
    // The current row at opening is 0, so that recording is the one played.
    player.failOpen = true;
    // Any message box would be recorded here instead of shown.
    MessageLog log;
    click("bPlay");
    EXPECT_TRUE(log.shown.empty());
    EXPECT_TRUE(idleButtons());
    EXPECT_FALSE(window->controller().playerEnabled());
    EXPECT_EQ(micLineCalls, 1);
    EXPECT_EQ(cell(0, 5), QStringLiteral("部分"));
    player.failOpen = false;
    // The second attempt opens the file but fails to play it.
    player.failPlay = true;
    click("bPlay");
    EXPECT_TRUE(idleButtons());
    EXPECT_FALSE(player.playing());
}

TEST_F(PlaybackTest, NothingPlaysWithoutAFile) {
    const auto six = sixRecordings();
    openWith(six);
    // The entry stays in the table, but with its file gone neither the mic line nor the player is
    // touched and the state stays "否".
    ASSERT_TRUE(QFile::remove(wavPath(six[0].name)));
    click("bPlay");
    EXPECT_EQ(micLineCalls, 0);
    EXPECT_TRUE(player.calls.isEmpty());
    EXPECT_EQ(cell(0, 5), QStringLiteral("否"));
}

TEST_F(PlaybackTest, PauseAndResumeWhenThePauseButtonIsShown) {
    openWith(sixRecordings());
    click("bPlay");
    QToolButton* pause = toolButton("bPause");
    // The pause button is hidden otherwise.
    pause->setVisible(true);
    click("bPause");
    EXPECT_TRUE(player.paused());
    // The tooltip alternates between "Resume" and "暂停" with each click.
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Resume"));
    click("bPause");
    EXPECT_FALSE(player.paused());
    EXPECT_EQ(pause->toolTip(), QStringLiteral("暂停"));
    EXPECT_TRUE(playingButtons());
}

TEST_F(PlaybackTest, ClosingDuringPlaybackStopsAndSaves) {
    openWith(sixRecordings());
    selectRow(3);
    click("bPlay");
    // BitBtn2 is the close button.
    click("BitBtn2");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(player.playing());
    // A fresh Library reading the saved file proves the close saved the "部分" state.
    Library reread(recordsDir());
    ASSERT_TRUE(reread.LoadDatabase());
    EXPECT_EQ(reread.entries()[3].text(LibraryEntry::Listened), QStringLiteral("部分"));
    // Opening again forces the idle buttons.
    window->prepareOpening();
    EXPECT_TRUE(idleButtons());
}

}  // namespace
}  // namespace libtest
