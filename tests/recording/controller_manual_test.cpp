// Manual recording, mode changes, disabling, and the record path's guards.
#include <gtest/gtest.h>

#include "tests/recording/RecordingRig.h"

namespace {

TEST(ManualRecording, RunsThroughSilenceUntilTheButtonStopsIt) {
    RecordingRig rig;
    rig.c.setMode(Slot::Left, SlotMode::Manual);
    EXPECT_TRUE(rig.view.button[0].visible);
    EXPECT_FALSE(rig.view.button[0].stop);
    rig.clock.now = 1000;
    rig.c.toggleRecord(Slot::Left);
    EXPECT_TRUE(rig.c.LeftRecording());
    // buttonTag 1 marks a recording started by the button. The automatic stop on silence leaves it
    // alone, and it returns to 0 once the recording stops.
    EXPECT_EQ(rig.c.slot(Slot::Left).buttonTag, 1);
    EXPECT_TRUE(rig.view.button[0].stop);
    // 600000 ms in steps of 125 ms is 4800 silent buffers.
    rig.feedRange(1000, 1000 + 10 * 60 * 1000, 125, 128);  // ten minutes of silence
    EXPECT_TRUE(rig.c.LeftRecording());
    rig.clock.now = 1000 + 10 * 60 * 1000;
    rig.c.toggleRecord(Slot::Left);
    EXPECT_FALSE(rig.c.LeftRecording());
    EXPECT_EQ(rig.c.slot(Slot::Left).buttonTag, 0);
    EXPECT_FALSE(rig.view.button[0].stop);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].length, "00:09:59");
    // 44 header bytes plus 4800 buffers × 500 samples, so every buffer fed was kept.
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[0].fileName).size(), 44 + 4800 * 500);
}

TEST(ManualRecording, LoudBuffersDoNotStartARecordingInManualMode) {
    RecordingRig rig;
    rig.c.setMode(Slot::Left, SlotMode::Manual);
    rig.feed(0, 255, 255);
    EXPECT_FALSE(rig.c.LeftRecording());
    // Both channels are loud. Only the left slot is manual, so only the right slot starts.
    EXPECT_TRUE(rig.c.RightRecording()) << "the right slot stays automatic";
}

TEST(ModeChanges, ManualDuringAnAutomaticRecordingKeepsItThroughSilence) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = 1;
    rig.feed(0, 255);
    // Switching to manual during an automatic recording turns it into a button recording (tag 1).
    // Two minutes of silence then do not end it.
    rig.c.setMode(Slot::Left, SlotMode::Manual);
    EXPECT_EQ(rig.c.slot(Slot::Left).buttonTag, 1);
    EXPECT_TRUE(rig.view.button[0].visible);
    EXPECT_TRUE(rig.view.button[0].stop);
    rig.feedRange(100, 120000, 100, 128);
    EXPECT_TRUE(rig.c.LeftRecording());
    // Back to automatic: the manual recording stays manual under a visible button.
    rig.c.setMode(Slot::Left, SlotMode::Automatic);
    rig.feedRange(120000, 130000, 100, 128);
    EXPECT_TRUE(rig.c.LeftRecording());
    EXPECT_TRUE(rig.view.button[0].visible);
    // The button stop keeps the recording: one entry.
    rig.c.toggleRecord(Slot::Left);
    EXPECT_FALSE(rig.c.LeftRecording());
    EXPECT_EQ(rig.sink.entries.size(), 1u);
    // The button stays visible with Tag 0, so the automatic stop works again.
    EXPECT_TRUE(rig.view.button[0].visible);
    // With tag 0, a loud buffer starts an automatic recording again, and about six seconds of
    // silence end it.
    rig.feed(140000, 255);
    EXPECT_TRUE(rig.c.LeftRecording());
    rig.feedRange(140100, 146000, 100, 128);
    EXPECT_FALSE(rig.c.LeftRecording());
    EXPECT_EQ(rig.sink.entries.size(), 2u);
    // Clicking automatic again while idle hides the button.
    rig.c.setMode(Slot::Left, SlotMode::Automatic);
    EXPECT_FALSE(rig.view.button[0].visible);
}

TEST(ModeChanges, ButtonClickDuringAnAutomaticRecordingFinishesItFirst) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = 1;
    rig.c.setMode(Slot::Left, SlotMode::Manual);
    // Going back to automatic while idle hides the button. Manual then shows it again.
    rig.c.setMode(Slot::Left, SlotMode::Automatic);  // idle: hidden again
    rig.c.setMode(Slot::Left, SlotMode::Manual);
    rig.c.toggleRecord(Slot::Left);  // manual recording
    rig.c.setMode(Slot::Left, SlotMode::Automatic);
    rig.c.toggleRecord(Slot::Left);  // stopped by the button; the button stays visible, Tag 0
    ASSERT_TRUE(rig.view.button[0].visible);
    ASSERT_EQ(rig.c.slot(Slot::Left).buttonTag, 0);
    // Clearing the entries lets index 0 below be the automatic recording.
    rig.sink.entries.clear();

    rig.feedRange(1000, 4000, 100, 255);  // automatic recording
    ASSERT_TRUE(rig.c.LeftRecording());
    const QByteArray automatic = rig.joined(rig.sentL, 0, rig.sentL.size());
    // Moving the rig's date forward 3 s gives the manual recording its own name: 140330 instead of
    // the start's 140327.
    rig.dateTime.at = rig.dateTime.at.addSecs(3);
    // The click finishes and keeps the automatic recording first, then starts a manual one at
    // once.
    rig.c.toggleRecord(Slot::Left);
    EXPECT_TRUE(rig.c.LeftRecording());
    EXPECT_EQ(rig.c.slot(Slot::Left).buttonTag, 1);
    ASSERT_EQ(rig.sink.entries.size(), 1u) << "the automatic recording was kept";
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[0].fileName).mid(44), automatic)
        << "none of its samples were lost";
    rig.feedRange(4000, 6000, 100, 128);
    rig.c.toggleRecord(Slot::Left);
    ASSERT_EQ(rig.sink.entries.size(), 2u);
    EXPECT_EQ(rig.sink.entries[1].fileName, "20240517-140330.wav");
    // The manual file holds exactly the 20 silent buffers from 4000 to 6000 ms.
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[1].fileName).size(), 44 + 20 * 500);
}

TEST(Disabling, TickingDuringARecordingEndsAndKeepsIt) {
    RecordingRig rig;
    rig.c.thresholds.RCancel = 2;
    rig.feedRange(0, 3000, 100, 128, 255);
    ASSERT_TRUE(rig.c.RightRecording());
    // Even a manual recording is ended by disabling, and it is kept because it reached the
    // two-second cancel threshold.
    rig.c.setMode(Slot::Right, SlotMode::Manual);  // make it manual first: disabling still ends it
    rig.c.setDisabled(Slot::Right, true);
    EXPECT_FALSE(rig.c.RightRecording());
    EXPECT_FALSE(rig.view.controlsEnabled[1]);
    EXPECT_FALSE(rig.view.button[1].visible);
    EXPECT_EQ(rig.c.slot(Slot::Right).buttonTag, 0);
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    EXPECT_EQ(rig.sink.entries[0].channel, 1);
    EXPECT_EQ(rig.sink.entries[0].length, "00:00:02");

    // Disabled: neither loud buffers nor the button start anything.
    rig.feedRange(3000, 4000, 100, 128, 255);
    rig.c.toggleRecord(Slot::Right);
    EXPECT_FALSE(rig.c.RightRecording());
    // While a slot is disabled, neither the button nor StartRecording(true) starts anything on it.
    rig.c.StartRecording(true);
    EXPECT_FALSE(rig.c.RightRecording());

    // Cleared again in manual mode: the button comes back.
    rig.c.setDisabled(Slot::Right, false);
    EXPECT_TRUE(rig.view.controlsEnabled[1]);
    EXPECT_TRUE(rig.view.button[1].visible);
    rig.c.toggleRecord(Slot::Right);
    EXPECT_TRUE(rig.c.RightRecording());
}

TEST(Disabling, ShortRecordingEndedByDisablingIsDropped) {
    RecordingRig rig;
    rig.feedRange(0, 3000, 100, 255);
    rig.c.setDisabled(Slot::Left, true);
    EXPECT_FALSE(rig.c.LeftRecording());
    // Three seconds falls below the default cancel threshold. Nothing is kept, but the list is
    // still saved once.
    EXPECT_TRUE(rig.sink.entries.empty());
    EXPECT_TRUE(rig.wavFiles().isEmpty());
    EXPECT_EQ(rig.sink.saves, 1);
}

TEST(ProgramExit, RecordingsInProgressAreFinishedLikeAnyOther) {
    RecordingRig rig;
    rig.c.thresholds.LCancel = 10;
    rig.c.thresholds.RCancel = 10;
    // The left channel is loud for 15 s. The right channel is loud only from 12 s on, so only the
    // left recording reaches the threshold of 10.
    rig.feedRange(0, 12000, 100, 255, 128);
    rig.feedRange(12000, 15000, 100, 255, 255);
    rig.c.FinishAllRecordings();
    EXPECT_FALSE(rig.c.LeftRecording());
    EXPECT_FALSE(rig.c.RightRecording());
    ASSERT_EQ(rig.sink.entries.size(), 1u) << "right ran 3 s only";
    EXPECT_EQ(rig.sink.entries[0].channel, 0);
    EXPECT_EQ(rig.sink.saves, 2);
}

TEST(RecordPath, SaveErrorIsReportedWithoutEntryAndTheSlotIsReset) {
#ifdef _WIN32
    GTEST_SKIP() << "an open journal keeps its folder on Windows";
#endif
    RecordingRig rig;
    rig.c.thresholds.LCancel = 1;
    rig.feedRange(0, 2000, 100, 255);
    // Removing the folder makes finishing fail when the journal is renamed to the .wav name.
    ASSERT_TRUE(QDir(rig.dir.path()).removeRecursively());  // the folder went away
    rig.feedRange(2000, 7000, 100, 128);
    EXPECT_FALSE(rig.c.LeftRecording());
    ASSERT_EQ(rig.view.errors.size(), 1u);
    // The message names the file and the system's reason.
    EXPECT_EQ(rig.view.errors[0].first,
              QString::fromUtf8("保存数据到磁盘出错。\n") +
                  rig.dir.filePath("20240517-140327.wav") +
                  QString::fromUtf8(": 无法重命名文件: No such file or directory"));
    EXPECT_TRUE(rig.sink.entries.empty());
    EXPECT_EQ(rig.sink.saves, 1);
    // After the error the slot is reset: no samples are left, and its lamp is hidden.
    EXPECT_TRUE(rig.c.slot(Slot::Left).samples.isEmpty());
    EXPECT_EQ(rig.view.lamp[0], Lamp::Hidden);
}

TEST(RecordPath, AViewThatCallsBackFromItsErrorCannotRecurse) {
#ifdef _WIN32
    GTEST_SKIP() << "an open journal keeps its folder on Windows";
#endif
    RecordingRig rig;
    rig.c.thresholds.LCancel = 1;
    rig.feedRange(0, 2000, 100, 255);
    ASSERT_TRUE(QDir(rig.dir.path()).removeRecursively());
    int nested = 0;
    // The callback calls back into the controller from inside its error report. It sends one
    // buffer, finishes, and clicks the button.
    rig.view.onError = [&] {
        // What a nested event loop would do: more buffers, more finishing.
        ++nested;
        const QByteArray loud(500, char(255));
        rig.c.Audio1Record(reinterpret_cast<const uint8_t*>(loud.constData()),
                           reinterpret_cast<const uint8_t*>(loud.constData()), 500);
        rig.c.FinishRecording(false);
        rig.c.toggleRecord(Slot::Left);
    };
    const int chartBefore = rig.view.levelCalls;
    rig.feedRange(2000, 7000, 100, 128);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(rig.view.errors.size(), 1u) << "the slot was finished once";
    // 2000 to 7000 ms in 100 ms steps is 50 buffers. The count stays at 50, so the buffer sent
    // from inside the callback added no level update.
    EXPECT_EQ(rig.view.levelCalls - chartBefore, 50) << "the nested buffer was not processed";
    EXPECT_EQ(rig.sink.saves, 1);
}

TEST(RecordPath, FullSampleBufferReportsOnceAndTheRecordingGoesOn) {
    // Two 500-sample buffers fit in 1200 samples, but the third does not. Only 200 of its samples
    // are kept, and the seven buffers after it add nothing to the file.
    RecordingRig rig(1200);  // room for 1200 samples per recording
    rig.c.thresholds.LCancel = 0;
    rig.feedRange(0, 1000, 100, 255);
    EXPECT_TRUE(rig.c.LeftRecording());
    ASSERT_EQ(rig.view.errors.size(), 1u);
    EXPECT_EQ(rig.view.errors[0].first, QString::fromUtf8("写入流出错"));
    EXPECT_EQ(rig.view.errors[0].second, QString::fromUtf8("错误"));
    rig.c.FinishAllRecordings();
    ASSERT_EQ(rig.sink.entries.size(), 1u);
    // The file has a header for 1200 samples, followed by the first 1200 bytes of the first three
    // buffers.
    EXPECT_EQ(rig.fileBytes(rig.sink.entries[0].fileName),
              wavHeader(1200) + rig.joined(rig.sentL, 0, 3).left(1200));
    // A new recording has room again and reports again when full.
    rig.feedRange(1000, 2000, 100, 255);
    // A new recording has room again, and when its buffer fills it reports a second time.
    EXPECT_EQ(rig.view.errors.size(), 2u);
}

}  // namespace
