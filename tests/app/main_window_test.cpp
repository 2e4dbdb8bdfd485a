// The main window over simulated devices, a hand-driven clock and settings in
// a temporary file: start-up, settings, the controls mirroring the recording
// logic, and the close sequence.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocalSocket>
#include <QLockFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "app/dialogs/TfmSetup.h"
#include "app/main/QtTranslations.h"
#include "app/main/SingleInstance.h"
#include "app/main/TfmMain.h"
#include "app/settings/SettingKeys.h"
#include "audio/platform/sim/SimMixer.h"
#include "audio/platform/sim/SimPlayback.h"
#include "audio/platform/sim/SimWave.h"
#include "library/Library.h"
#include "library/TfmRecords.h"
#include "tests/app/MainWindowRig.h"
#include "ui/MessageBox.h"
#include "ui_TfmMain.h"

namespace {

using wave::sim::SimWaveSystem;

using MainRig = mgtest::MainWindowRig;
using mgtest::mixerWithMicrophone;

// Runs `f` on the next modal dialog once it is shown.
// Runs the event loop until `done` holds (the limit only stops a broken run).
bool waitFor(const std::function<bool()>& done) {
    // Ten seconds is far longer than any wait here needs, so the limit is reached only when the
    // awaited event never comes and the run would otherwise hang.
    QDeadlineTimer safety(10000);
    while (!done() && !safety.hasExpired()) {
        // Each pass handles pending events and waits at most 50 ms for new ones, so `done` is
        // checked again at least that often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // `done` is checked once more here rather than trusting the loop's exit, so a condition that
    // comes true just as the deadline passes still counts as success.
    return done();
}

// `f` is taken by value and copied into the timer's lambda, because that lambda runs after this
// function has returned.
void onNextModal(std::function<void(QDialog*)> f) {
    // A zero-delay single shot runs on the first turn of an event loop. Here that is the modal
    // dialog's own loop, so the dialog is already shown when the lambda looks for it. The call
    // must come before the code that opens the dialog, since that code blocks until the dialog
    // closes.
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // ASSERT_NE inside a void lambda leaves only the lambda. The failure is still recorded,
        // but the dialog then stays open until something else closes it.
        ASSERT_NE(d, nullptr);
        f(d);
    });
}

}  // namespace

// The three cases show that closing the first-run question counts as Yes. Yes or Closed gives the
// two-channel window at width 625 with MixerMode "1"; No gives width 311 and "0".
TEST(MainWindowStart, FirstRunQuestionChoosesTheModeAndWidth) {
    struct Case {
        MessageBox::Answer answer;
        int width;
        const char* mixerMode;
    };
    const Case cases[] = {{MessageBox::Answer::Yes, 625, "1"},
                          {MessageBox::Answer::No, 311, "0"},
                          {MessageBox::Answer::Closed, 625, "1"}};
    for (const Case& c : cases) {
        MainRig rig;
        ASSERT_TRUE(rig.start(c.answer));
        ASSERT_EQ(rig.asked.size(), 1);
        // `asked` holds the text of every question the rig answered during start, so exactly one
        // question, the first-run one, was shown.
        EXPECT_TRUE(rig.asked[0].contains(QString::fromUtf8("你要使用双声道录音？")));
        EXPECT_EQ(rig.window->width(), c.width);
        EXPECT_EQ(rig.window->windowTitle(), "Morrigalstane");
        rig.window->close();
        // The mode is written to the settings only by close, so it is checked after the window is
        // closed.
        EXPECT_EQ(rig.settings->text("MixerMode"), QString(c.mixerMode));
    }
}

TEST(MainWindowStart, StoredModeAsksNothing) {
    MainRig rig;
    rig.settings->setText("MixerMode", "x");  // anything but "0" is two channels
    ASSERT_TRUE(rig.start());
    EXPECT_TRUE(rig.asked.isEmpty());
    EXPECT_EQ(rig.window->width(), 625);
    // In two-channel mode the recorder splits the captured stream into its left and right
    // channels.
    EXPECT_TRUE(rig.window->audio().Recorder().SplitChannels());
}

TEST(MainWindowStart, NoWaveInDeviceEndsTheStart) {
    // The rig's first argument is the number of simulated wave-in devices; zero makes start stop
    // after its one message.
    MainRig rig(0);
    EXPECT_FALSE(rig.start());
    ASSERT_EQ(rig.asked.size(), 1);
    EXPECT_EQ(rig.asked[0], QString::fromUtf8("没找到音频设备"));
    rig.window->close();
    // A start that fails writes nothing back, not even the answer to the first-run question.
    EXPECT_FALSE(rig.settings->contains("MixerMode"));  // nothing saved
}

TEST(MainWindowSettings, DeviceResolution) {
    struct Case {
        int devices;
        std::optional<int> stored;
        bool chooserShown;
        // `expected` is the DeviceID the window ends with; -1 means no device was chosen.
        int chooserPick;  // -1 cancels
        int expected;
        bool started;
    };
    const Case cases[] = {
        {2, 5, true, 1, 1, true},      // beyond the list: asked
        {2, 1, false, 0, 1, true},     // valid: kept
        {1, 3, false, 0, 0, true},     // a single device is used without asking
        {2, {}, true, -1, -1, false},  // cancelled: the program ends
    };
    // Each case builds a fresh rig, so no settings file or dialog carries over from the previous
    // case.
    for (const Case& c : cases) {
        MainRig rig(c.devices);
        rig.settings->setText("MixerMode", "1");
        if (c.stored) {
            rig.settings->setNumber("DeviceID", *c.stored);
        }
        bool shown = false;
        // -2 is a sentinel unlike any row a QListWidget reports, including -1 for "no current
        // row", so it shows whether the chooser callback ran at all.
        int preselected = -2;
        if (c.chooserShown) {
            onNextModal([&](QDialog* d) {
                shown = true;
                auto* list = d->findChild<QListWidget*>("ListBox1");
                preselected = list->currentRow();
                if (c.chooserPick < 0) {
                    d->reject();
                } else {
                    list->setCurrentRow(c.chooserPick);
                    // Button2 is the chooser's confirming button; the row set just before it is
                    // the device taken.
                    d->findChild<QPushButton*>("Button2")->click();
                }
            });
        }
        EXPECT_EQ(rig.start(), c.started);
        EXPECT_EQ(shown, c.chooserShown);
        if (c.chooserShown) {
            // Whatever was stored, the chooser opens with the first device selected.
            EXPECT_EQ(preselected, 0);
        }
        EXPECT_EQ(rig.window->DeviceID, c.expected);
        if (!c.started) {
            EXPECT_TRUE(rig.asked.contains(QString::fromUtf8("没有选择音频设备")));
        } else {
            // The simulated wave system remembers the device it was last opened on, which proves
            // capture started on the resolved device.
            EXPECT_EQ(rig.waves.lastDeviceId(), c.expected);
        }
    }
}

TEST(MainWindowSettings, RoundTripKeepsEveryValue) {
    MainRig rig(2);
    SettingsStore& s = *rig.settings;
    s.setText("MixerMode", "0");
    s.setNumber("DeviceID", 1);
    // Distinct values, each within the threshold dialog's ranges.
    const int32_t values[12] = {20000, 1001, 2, 1003, 20004, 1005, 6, 1007, 20008, 1009, 10, 1011};
    for (int i = 0; i < 12; ++i) {
        // kThresholds lists the twelve threshold keys in the same order as the controller's
        // `thresholds.at(i)`, which the loop below relies on.
        s.setNumber(settings::kThresholds[i]->qname(), values[i]);
    }
    s.setText("LeftManual", "1");
    s.setText("RightChannelDisable", "1");
    // sync() writes the prepared values to the file before the window reads it at start.
    s.sync();
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(w.controller().thresholds.at(i), values[i]) << settings::kThresholds[i]->name;
    }
    EXPECT_TRUE(w.ui().rbLeftManual->isChecked());
    // LeftManual "1" selects manual mode on the left, which shows its record button.
    EXPECT_TRUE(w.ui().bLRecord->isVisibleTo(&w));
    EXPECT_TRUE(w.ui().rbRightDisable->isChecked());
    // A disabled channel greys out its auto choice.
    EXPECT_FALSE(w.ui().rbRightAuto->isEnabled());
    EXPECT_EQ(w.width(), 311);

    // MStart is changed after start, so the value written back at close is the controller's
    // current value, not the one read at start.
    w.controller().thresholds.MStart = 7777;
    w.close();
    // A second store reads the file that close wrote, independent of the rig's own store.
    SettingsStore after(rig.dir.filePath("settings.ini"));
    EXPECT_EQ(after.text("MixerMode"), QString("0"));
    EXPECT_EQ(after.number("DeviceID"), 1);
    EXPECT_EQ(after.number("MStart"), 7777);
    EXPECT_EQ(after.number("LCancel"), 1003);
    EXPECT_EQ(after.text("LeftManual"), QString("1"));
    // Keys the test never set are still written, with "0" for off.
    EXPECT_EQ(after.text("RightManual"), QString("0"));
    EXPECT_EQ(after.text("LeftChannelDisable"), QString("0"));
    EXPECT_EQ(after.text("RightChannelDisable"), QString("1"));
}

TEST(MainWindowSettings, UnreadableNumberCountsAsMissing) {
    MainRig rig;
    rig.settings->setText("MixerMode", "1");
    // "12abc" is not a whole number, so LStart falls back to its default of 18000. LStop, stored
    // as a number, is kept as stored.
    rig.settings->setText("LStart", "12abc");
    rig.settings->setNumber("LStop", 500);
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.window->controller().thresholds.LStart, 18000);
    EXPECT_EQ(rig.window->controller().thresholds.LStop, 500);
}

TEST(MainWindowControls, ModeHandlersMirrorTheSlot) {
    MainRig rig;
    rig.settings->setText("MixerMode", "1");
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    auto& u = w.ui();
    EXPECT_FALSE(u.bLRecord->isVisibleTo(&w));
    u.rbLeftManual->click();
    EXPECT_TRUE(u.bLRecord->isVisibleTo(&w));
    u.bLRecord->click();
    EXPECT_TRUE(w.controller().LeftRecording());
    // A tag of 1 marks the record button while its manual recording runs.
    EXPECT_EQ(u.bLRecord->tag(), 1);
    EXPECT_TRUE(u.imgLeftChannel2->isVisibleTo(&w));  // dark lamp at start
    // The first click on the disable button ends the running recording, hides the record button
    // and both lamps, and greys the mode choices.
    u.rbLeftDisable->click();
    EXPECT_FALSE(w.controller().LeftRecording());
    EXPECT_FALSE(u.bLRecord->isVisibleTo(&w));
    EXPECT_FALSE(u.rbLeftAuto->isEnabled());
    EXPECT_FALSE(u.rbLeftManual->isEnabled());
    EXPECT_FALSE(u.imgLeftChannel->isVisibleTo(&w));
    EXPECT_FALSE(u.imgLeftChannel2->isVisibleTo(&w));
    // A second click on the disable button undoes the disable, and manual mode, still selected,
    // brings its record button back.
    u.rbLeftDisable->click();
    EXPECT_TRUE(u.rbLeftAuto->isEnabled());
    EXPECT_TRUE(u.bLRecord->isVisibleTo(&w));  // manual is still selected
}

TEST(MainWindowDisplay, BuffersDriveBarsChartsAndTime) {
    MainRig rig;
    rig.settings->setText("MixerMode", "1");
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    auto& u = w.ui();
    rig.buffer(200);  // (200 - 128) * 256 = 18432: starts both slots
    EXPECT_EQ(u.LeftIndicator->value(), 18432);
    // Each buffer adds one point to the chart at the sweep position, which starts at point 0.
    EXPECT_EQ(u.LChart->pointY(0), 18432);
    EXPECT_EQ(u.LChart->sweepPoint(), 0);
    EXPECT_TRUE(w.controller().LeftRecording());
    EXPECT_TRUE(w.controller().RightRecording());
    // The rig's second counts 16 buffers, so these 48 buffers fill chart points 1 to 48. The
    // recording time shows two whole seconds elapsed since the recording began.
    rig.seconds(3, 200);
    EXPECT_EQ(u.LCDLeftTime->caption(), "00:00:02");
    const bool bright = u.imgLeftChannel->isVisibleTo(&w);
    // Exactly one of the two left lamp images is visible at any time, while it blinks.
    EXPECT_NE(bright, u.imgLeftChannel2->isVisibleTo(&w));
    // 101 points: the 102nd buffer writes point 0 again.
    for (int i = 1 + 48; i < 101; ++i) {
        rig.buffer(128);
    }
    EXPECT_EQ(u.LChart->sweepPoint(), 100);
    rig.buffer(140);
    EXPECT_EQ(u.LChart->sweepPoint(), 0);
    // (140 - 128) * 256 = 3072 is the level the wrapped buffer writes at point 0.
    EXPECT_EQ(u.LChart->pointY(0), 12 * 256);
}

TEST(MainWindowClose, RecordingInProgressIsSavedAndEntered) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    ASSERT_TRUE(rig.start());
    // Eleven loud seconds start a mono recording that is still running when the window closes.
    rig.seconds(11, 220);
    ASSERT_TRUE(rig.window->controller().LeftRecording());
    rig.window->close();
    ASSERT_EQ(rig.library->entries().size(), 1u);
    const LibraryEntry& e = rig.library->entries()[0];
    EXPECT_EQ(e.text(LibraryEntry::Channel), QString::fromUtf8("单声"));
    const QString wav = rig.library->recordingPath(e.text(LibraryEntry::FileName));
    // One capture second is 16 buffers of 500 one-byte samples, 8000 bytes at 8000 Hz and 8 bits.
    // Eleven seconds give 88000 bytes behind the 44-byte WAV header, with no pre-roll by default.
    EXPECT_EQ(QFile(wav).size(), 44 + 11 * 16 * 500);
    EXPECT_TRUE(QFile::exists(rig.library->databasePath()));
    EXPECT_EQ(rig.settings->text("MixerMode"), QString("0"));
}

struct StoredPreRoll {
    // The value is stored as text, so any string the settings file could hold can be tested.
    const char* stored;  // PreRollMs in the settings file; null: absent
    // Bytes of pre-trigger audio in the file. At 8000 one-byte samples a second, 1000 ms gives
    // 8000.
    int samples;         // before the trigger in the recording
};

class MainWindowPreRoll : public ::testing::TestWithParam<StoredPreRoll> {};

TEST_P(MainWindowPreRoll, StoredValueAppliesAndIsWrittenBackOnlyIfPresent) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    if (GetParam().stored) {
        rig.settings->setText("PreRollMs", GetParam().stored);
    }
    ASSERT_TRUE(rig.start());
    // Both channels of the simulated source start at 128, the 8-bit quiet level, so the first two
    // seconds are capture that does not trigger.
    rig.source->left = rig.source->right = 128;
    rig.seconds(2, 128);
    // Only these eleven loud seconds trigger the recording. Any pre-roll comes from the two quiet
    // seconds before, which caps it at 16000 bytes.
    rig.seconds(11, 220);
    rig.window->close();
    ASSERT_EQ(rig.library->entries().size(), 1u);
    const QString wav =
        rig.library->recordingPath(rig.library->entries()[0].text(LibraryEntry::FileName));
    EXPECT_EQ(QFile(wav).size(), 44 + GetParam().samples + 11 * 16 * 500);
    SettingsStore after(rig.dir.filePath("settings.ini"));
    // PreRollMs is written back only when the file already had it, so an absent key stays absent.
    EXPECT_EQ(after.contains("PreRollMs"), GetParam().stored != nullptr);
    if (GetParam().stored) {
        EXPECT_EQ(after.number("PreRollMs"), QString(GetParam().stored).toInt());
    }
}

// 10000 ms would be 80000 bytes of pre-roll, but only 16000 bytes of capture exist before the
// trigger.
INSTANTIATE_TEST_SUITE_P(Settings, MainWindowPreRoll,
                         ::testing::Values(StoredPreRoll{nullptr, 0}, StoredPreRoll{"0", 0},
                                           StoredPreRoll{"1000", 8000},
                                           // Only 2 s of capture came before the trigger.
                                           StoredPreRoll{"10000", 16000}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // stored text is added after "stored", as in "stored1000".
                             return info.param.stored ? "stored" + std::string(info.param.stored)
                                                      : std::string("absent");
                         });

// A program that appends its arguments, one per line, to the file it is given,
// in one write: commands running at once never mix their lines.
QString argumentLogger(const QTemporaryDir& dir, const QString& log) {
    // The script lives in the rig's temporary folder and goes away with it.
    const QString path = dir.filePath("logger.sh");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The script's first argument is the log; printf writes all the rest in one call, one per
    // line.
    f.write("#!/bin/sh\nlog=\"$1\"; shift\nprintf '%s\\n' \"$@\" >> \"$log\"\n");
    f.close();
    // The owner's execute bit lets the shell run the script through its #! line.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    // The command line is the quoted script path followed by the quoted log path, so paths with
    // spaces stay whole. The window adds each recording's own arguments after these.
    return '"' + path + "\" \"" + log + '"';
}

// Two short kept recordings (Break 1 s, Cancel 0).
void twoRecordings(MainRig& rig) {
    for (int i = 0; i < 2; ++i) {
        // One loud second starts a recording, and the two quiet seconds after it end and keep it
        // under the MBreak and MCancel values the tests store.
        rig.seconds(1, 220);
        rig.seconds(2, 128);
    }
}

TEST(MainWindowCommand, RunsAfterEachKeptRecordingWithItsFacts) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    // A break of 1 s ends a recording after one quiet second, so two short recordings fit in six
    // simulated seconds.
    rig.settings->setNumber("MBreak", 1);
    rig.settings->setNumber("MCancel", 1);
    const QString log = rig.dir.filePath("args.log");
    rig.settings->setText("OnRecording", argumentLogger(rig.dir, log));
    ASSERT_TRUE(rig.start());
    twoRecordings(rig);
    rig.window->close();  // waits for the commands, bounded
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 8) << args.join(' ').toStdString();
    for (const LibraryEntry& e : rig.library->entries()) {
        const QString path = QFileInfo(rig.library->recordingPath(e.text(LibraryEntry::FileName)))
                                 .absoluteFilePath();
        // Each recording's arguments start with its absolute file path and are followed by "mono"
        // and its time. The lines can be looked up by position from the path, whatever order the
        // two commands ran in.
        const qsizetype at = args.indexOf(path);
        ASSERT_GE(at, 0) << path.toStdString();
        EXPECT_EQ(args.value(at + 1), "mono");
        // rig.dateTime.at is the hand-driven clock's current time, and the commands get it in ISO
        // form.
        EXPECT_EQ(QDateTime::fromString(args.value(at + 2), Qt::ISODate), rig.dateTime.at);
    }
    // A command that succeeds shows no message.
    EXPECT_TRUE(rig.asked.isEmpty()) << rig.asked.join('\n').toStdString();
}

TEST(MainWindowCommand, FailureIsShownOnceAndRecordingGoesOn) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    rig.settings->setNumber("MBreak", 1);
    rig.settings->setNumber("MCancel", 1);
    // A path to a program that does not exist makes every start of the command fail.
    rig.settings->setText("OnRecording", rig.dir.filePath("no-such-program"));
    QStringList boxes;
    // Every message box shown while `answers` is in scope goes to this callback instead of the
    // screen.
    ScopedMessageAnswerer answers([&](const MessageBox::Request& r) {
        boxes << r.text;
        EXPECT_FALSE(r.blocking) << "never waits on the record path";
        return MessageBox::Answer::Ok;
    });
    // The window is made and started by hand with `answers` already in place, so the boxes shown
    // at start also go to it.
    rig.make();
    ASSERT_TRUE(rig.window->FormCreate());
    twoRecordings(rig);
    QDeadlineTimer deadline(20000);
    // pending() counts commands still running or waiting. The loop runs events until both failures
    // are handled, for at most 20 s.
    while (rig.window->recordingCommand()->pending() != 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(rig.library->entries().size(), 2u);
    // Two recordings both fail to start the command, yet only one box is shown.
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("录音后的命令无法启动")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("no-such-program"));
    rig.window->close();
}

TEST(MainWindowClose, EndingTheSessionWithTheLibraryOpenKeepsItsEdits) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    rig.seconds(11, 220);
    // Switching the left channel to manual keeps the running recording, now as a manual one.
    w.ui().rbLeftManual->click();  // the running recording becomes manual
    w.ui().bLRecord->click();      // and ends: one entry, saved
    ASSERT_EQ(rig.library->entries().size(), 1u);
    SimPlayback player;
    TfmRecords records(
        *rig.library, [] {}, player, &w);
    // The window is given `records` as its library window, so btnJournalClick opens this instance.
    w.setWindows(nullptr, &records);
    onNextModal([&](QDialog*) {
        rig.library->entries()[0].setText(LibraryEntry::Comment, "tower");
        // Ending the session from inside the modal loop must save the pending edit and hide the
        // library window.
        w.endSession();  // logout or a stop signal while the library is open
        EXPECT_FALSE(records.isVisible());
        records.hide();  // ends the modal loop without saving, should it still run
    });
    // btnJournalClick returns only after the library's modal loop has ended.
    w.btnJournalClick();
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(records.isVisible());
    // A second Library on the same folder reads the database from disk, so the comment must have
    // been saved there.
    Library reread(rig.records);
    ASSERT_TRUE(reread.LoadDatabase());
    ASSERT_EQ(reread.entries().size(), 1u);
    EXPECT_EQ(reread.entries()[0].text(LibraryEntry::Comment), "tower");
}

TEST(MainWindowMixer, MicrophoneMutedAtStartAndRestoredAtClose) {
    MainRig rig;
    rig.settings->setText("MixerMode", "1");
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    EXPECT_EQ(w.microphone().source(), 2);
    EXPECT_EQ(w.microphone().savedLeft(), 30000);
    EXPECT_EQ(w.microphone().savedRight(), 20000);
    ASSERT_FALSE(rig.micWrites().empty());
    EXPECT_EQ(rig.micWrites().back().values, std::vector<uint32_t>{1});  // muted
    w.ui().rbLeftListen->click();                                        // left half audible
    const auto afterListen = rig.micWrites();
    // Listening on the left writes the volumes with the left side full (65535) and the right side
    // 0, then a mute write of 0.
    EXPECT_EQ(afterListen[afterListen.size() - 2].values, (std::vector<uint32_t>{65535, 0}));
    EXPECT_EQ(afterListen.back().values, std::vector<uint32_t>{0});
    w.close();
    const auto atClose = rig.micWrites();
    // At close the saved volumes are written back first, then a mute write of 0.
    EXPECT_EQ(atClose[atClose.size() - 2].values, (std::vector<uint32_t>{30000, 20000}));
    EXPECT_EQ(atClose.back().values, std::vector<uint32_t>{0});
}

TEST(MainWindowMixer, WithoutMicrophoneLineTheMixerIsLeftAlone) {
    // One wave-in device, and a mixer without a microphone line.
    MainRig rig(1, false);
    rig.settings->setText("MixerMode", "1");
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    EXPECT_EQ(w.microphone().source(), 0);
    EXPECT_FALSE(w.ui().rbLeftListen->isEnabled());
    // The disabled listen button keeps a tooltip, which is never empty.
    EXPECT_FALSE(w.ui().rbLeftListen->toolTip().isEmpty());
    w.close();
    EXPECT_TRUE(rig.micWrites().empty());
}

TEST(MainWindowSetup, ModeSwitchResizesRecentresAndRestartsCaptureOnce) {
    MainRig rig;
    rig.settings->setText("MixerMode", "1");
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    TfmSetup setup(w.setupHost(), &w);
    struct Step {
        const char* radio;
        int width;
        TChannels mode;
    };
    for (const Step& step :
         {Step{"pMono", 311, TChannels::Mono}, Step{"pStereo", 625, TChannels::Stereo}}) {
        // The count of opens before the dialog shows how many times capture restarted for this
        // step.
        const int opens = rig.waves.calls(SimWaveSystem::Call::Open);
        // Moving the window off centre first shows that the mode switch recentres it horizontally
        // and keeps its height on screen.
        w.move(0, 40);
        onNextModal([&](QDialog* d) {
            d->findChild<QRadioButton*>(step.radio)->click();
            // BitBtn1 accepts the setup dialog.
            d->findChild<QPushButton*>("BitBtn1")->click();
        });
        setup.showSetup();
        EXPECT_EQ(w.width(), step.width);
        EXPECT_EQ(w.channels(), step.mode);
        EXPECT_EQ(w.audio().Recorder().SplitChannels(), step.mode == TChannels::Stereo);
        // The mode switch reopens capture exactly once.
        EXPECT_EQ(rig.waves.calls(SimWaveSystem::Call::Open), opens + 1);
        EXPECT_NE(rig.waves.device(), nullptr);  // capturing again
        const int screenWidth = w.screen()->geometry().width();
        // The horizontal centre uses the frame's width, so the title bar and borders are included.
        EXPECT_EQ(w.x(), screenWidth / 2 - w.frameGeometry().width() / 2);
        EXPECT_EQ(w.y(), 40);
    }
}

// The sound chosen in the settings dialog: capture opens again at it, a
// recording's file is in it, it is stored at once, and the next start
// captures at it and shows it.
TEST(MainWindowSetup, SoundChosenInTheDialogIsCapturedRecordedAndStored) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    // The first start captures at 8000 Hz with 8-bit samples.
    EXPECT_EQ(rig.waves.lastFormat().samplesPerSec, 8000u);
    EXPECT_EQ(rig.waves.lastFormat().bitsPerSample, 8);
    const int opens = rig.waves.calls(SimWaveSystem::Call::Open);
    {
        TfmSetup setup(w.setupHost(), &w);  // gone before its window
        onNextModal([](QDialog* d) {
            // Index 1 of each combo box is 16000 Hz and 16 bits, as the checks below confirm.
            d->findChild<QComboBox*>("cbSampleRate")->setCurrentIndex(1);
            d->findChild<QComboBox*>("cbSampleBits")->setCurrentIndex(1);
            d->findChild<QPushButton*>("BitBtn1")->click();
        });
        setup.showSetup();
    }
    EXPECT_EQ(rig.waves.calls(SimWaveSystem::Call::Open), opens + 1);
    EXPECT_EQ(rig.waves.lastFormat().samplesPerSec, 16000u);
    EXPECT_EQ(rig.waves.lastFormat().bitsPerSample, 16);
    // The buffer keeps its 62.5 ms length, so doubling the rate doubles its sample count from 500
    // to 1000.
    EXPECT_EQ(w.audio().Recorder().NoSamples(), 1000) << "62.5 ms at 16000 Hz";
    EXPECT_EQ(w.controller().sound(), (SampleFormat{16000, 16}));
    {
        // The file is read while the window still runs, which proves the choice is stored at once
        // and not only at close.
        SettingsStore written(rig.dir.filePath("settings.ini"));
        EXPECT_EQ(written.number("SampleRate"), 16000);
        EXPECT_EQ(written.number("SampleBits"), 16);
    }

    // Silence is 0 in 16-bit samples; 0x7070 is loud by its top byte.
    rig.seconds(1, 0);
    // Each sample holds the value 0x70 in both bytes, which is loud; the quiet second before stays
    // out of the file, as the default pre-roll is none.
    rig.seconds(11, 0x70);
    w.close();
    ASSERT_EQ(rig.library->entries().size(), 1u);
    QFile wav(rig.library->recordingPath(rig.library->entries()[0].text(LibraryEntry::FileName)));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    // 11 seconds of 16 buffers of 1000 two-byte samples is 352000 bytes behind the 44-byte header.
    ASSERT_EQ(bytes.size(), 44 + 11 * 16 * 1000 * 2);
    // In a standard WAV header the sample rate sits at byte 24 and the bits per sample at byte 34,
    // both little-endian.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 34), 16);
    EXPECT_EQ(bytes.mid(44, 4), QByteArray("\x70\x70\x70\x70"));

    // Starting again reads the stored sound back from the settings file.
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.waves.lastFormat().samplesPerSec, 16000u);
    EXPECT_EQ(rig.waves.lastFormat().bitsPerSample, 16);
    TfmSetup again(rig.window->setupHost());
    // prepare() fills the dialog's controls without showing it, so they can be read directly.
    again.prepare();
    EXPECT_EQ(again.findChild<QComboBox*>("cbSampleRate")->currentData().toInt(), 16000);
    EXPECT_EQ(again.findChild<QComboBox*>("cbSampleBits")->currentData().toInt(), 16);
}

// "麦克风设置" without any sound-settings program says what to install,
// without waiting for an answer; with one installed it says nothing.
TEST(MainWindowSetup, MicrophoneSettingsWithoutAProgramSayWhatToInstall) {
    MainRig rig;
    ASSERT_TRUE(rig.start());
    QTemporaryDir bin;
    // PATH is replaced during each pass and put back after it, before any check, so a failing
    // check never leaves it changed.
    const QByteArray savedPath = qgetenv("PATH");
    for (const bool installed : {false, true}) {
        if (installed) {
            QFile script(bin.filePath("pavucontrol"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // The stub leaves a marker file beside itself when run, which shows the program was
            // actually started.
            script.write("#!/bin/sh\n/usr/bin/touch \"$0.ran\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // With PATH naming only the temporary folder, no sound-settings program installed on the
        // machine can be found.
        qputenv("PATH", bin.path().toLocal8Bit());
        std::vector<MessageBox::Request> shown;
        {
            ScopedMessageAnswerer answers([&shown](const MessageBox::Request& r) {
                shown.push_back(r);
                return MessageBox::Answer::Ok;
            });
            // The answerer's scope ends right after the call, so only boxes shown during it are
            // collected.
            rig.window->setupHost().openSoundSettings();
        }
        qputenv("PATH", savedPath);
        if (installed) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(
                waitFor([&bin] { return QFileInfo::exists(bin.filePath("pavucontrol.ran")); }));
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_FALSE(shown[0].blocking);
        EXPECT_TRUE(shown[0].text.contains("pavucontrol"));
        EXPECT_TRUE(shown[0].text.contains("alsamixer"));
    }
}

// Qt's own dialogs follow the interface language: the export dialog's texts
// come from Qt's installed translations.
TEST(QtTranslationsTest, QtsOwnDialogsSpeakTheInterfaceLanguage) {
    const auto lookIn = [] {
        QFileDialog dialog;
        // Only Qt's own dialog builds the widget tree that holds the lookInLabel label.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = dialog.findChild<QLabel*>("lookInLabel");
        // An empty string stands for a missing label, so a changed dialog layout fails the
        // comparisons instead of crashing.
        return label ? label->text() : QString();
    };
    ASSERT_EQ(lookIn(), "Look in:") << "Qt's own text without a translation";
    // This needs Qt's Chinese translations installed on the machine; installQtTranslations reports
    // whether it found any.
    ASSERT_TRUE(installQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
    const QString chinese = lookIn();
    EXPECT_NE(chinese, "Look in:");
    EXPECT_TRUE(chinese.contains(QChar(0x67E5))) << chinese.toStdString();  // 查
    // Another language replaces it; one without translations leaves Qt's own.
    EXPECT_TRUE(installQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(lookIn(), "Look in:");
    EXPECT_FALSE(installQtTranslations(QLocale(QLocale::Zulu)));
    EXPECT_EQ(lookIn(), "Look in:");
}

TEST(SingleInstanceTest, OneClaimPerFolderAndALiveSocketIsNeverTaken) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    int knocks = 0;
    auto first = std::make_unique<SingleInstance>(runtime.path());
    // The callback counts the knocks that later claims send to this instance.
    first->setOnKnock([&knocks] { ++knocks; });
    ASSERT_EQ(first->claim(), SingleInstance::Claim::Claimed) << first->errorText().toStdString();
    const QString socket = first->socketPath();
    EXPECT_TRUE(socket.startsWith(runtime.path()));
    ASSERT_TRUE(QFileInfo::exists(socket));

    SingleInstance second(runtime.path());
    // A second claim in the same folder finds the first alive and knocks on its socket.
    EXPECT_EQ(second.claim(), SingleInstance::Claim::AnotherRuns);
    // The knock reaches the first, whose socket is still there and answers.
    EXPECT_TRUE(waitFor([&knocks] { return knocks == 1; }));
    QLocalSocket probe;
    probe.connectToServer(socket);
    EXPECT_TRUE(probe.waitForConnected(2000)) << "the live instance's socket was taken";
    // abort() drops the probe at once, so it does not count as another knock.
    probe.abort();

    // Destroying the first instance releases its claim on the folder.
    first.reset();  // the first ends: the next start is the one instance
    SingleInstance third(runtime.path());
    EXPECT_EQ(third.claim(), SingleInstance::Claim::Claimed);
}

// A crashed instance leaves its lock file (naming a dead process) and its
// socket file; the next start takes both over.
TEST(SingleInstanceTest, ACrashedInstancesLeftoversAreReplaced) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString lockPath = QDir(runtime.path()).filePath("morrigalstane.lock");
    const pid_t child = fork();
    if (child == 0) {  // takes the lock and dies holding it
        QLockFile held(lockPath);
        // _exit skips destructors, so the lock is never released and its file stays, naming a
        // process that is now dead.
        _exit(held.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child exits with 0 only if it got the lock.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    QFile leftover(QDir(runtime.path()).filePath("morrigalstane.socket"));
    // An empty file stands where the old socket was.
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance next(runtime.path());
    ASSERT_EQ(next.claim(), SingleInstance::Claim::Claimed) << next.errorText().toStdString();
    QLocalSocket probe;
    probe.connectToServer(next.socketPath());
    EXPECT_TRUE(probe.waitForConnected(2000));
}

TEST(SingleInstanceTest, LivesInTheUsersRuntimeFolder) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Read, write and execute for the owner only, as a runtime folder has.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(SingleInstance::defaultFolder(), runtime.path());
    // XDG_RUNTIME_DIR is restored so later tests see the real one.
    qputenv("XDG_RUNTIME_DIR", before);
}

// Two cards: wave-in device k is mixed on mixer k. The microphone line is
// looked up, muted, switched and restored on the chosen card only, and a
// device chosen while running takes the line with it.
TEST(MainWindowMixer, MicrophoneLineIsOnTheChosenCard) {
    MainRig rig(2, false);  // mixer 0: the default device, no microphone line
    // addMixer returns the new mixer's number. As the second mixer it pairs with wave-in device 1.
    const unsigned card = rig.mixers.addMixer(mixerWithMicrophone(true));
    rig.settings->setText("MixerMode", "1");
    rig.settings->setNumber("DeviceID", 1);
    ASSERT_TRUE(rig.start());
    TfmMain& w = *rig.window;
    EXPECT_EQ(w.microphone().source(), 2);
    EXPECT_EQ(w.microphone().savedLeft(), 30000);
    ASSERT_FALSE(rig.mixers.writes(card).empty());
    EXPECT_EQ(rig.mixers.writes(card).back().values, std::vector<uint32_t>{1});
    w.ui().rbLeftListen->click();
    EXPECT_EQ(rig.mixers.writes(card).back().values, std::vector<uint32_t>{0});
    // The default card's mixer, which has no microphone line, receives no writes.
    EXPECT_TRUE(rig.mixers.writes(rig.mixerId).empty());

    // Back to the default device: the card's line is restored, and the
    // default mixer has no line to switch.
    rig.mixers.clearWrites(card);
    // Changing DeviceID and applying the channel mode is the path a device chosen while running
    // takes.
    w.DeviceID = 0;
    w.ApplyChannelMode();
    const auto restored = rig.mixers.writes(card);
    // Leaving the card writes exactly two things to it: the saved volumes, then a mute write of 0.
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0].values, (std::vector<uint32_t>{30000, 20000}));
    EXPECT_EQ(restored[1].values, std::vector<uint32_t>{0});
    EXPECT_EQ(w.microphone().source(), 0);
    EXPECT_FALSE(w.ui().rbLeftListen->isEnabled());
    w.close();
    EXPECT_TRUE(rig.mixers.writes(rig.mixerId).empty());
    // Close writes nothing more, because the line was already restored when the device changed.
    EXPECT_EQ(rig.mixers.writes(card).size(), 2u);
}

namespace {

// Every box of a scope, answered Yes; `shown` keeps what they said.
struct Boxes {
    std::vector<MessageBox::Request> shown;
    // `answerer` is declared after `shown`, so `shown` already exists when boxes start coming in,
    // and the callback pushes into it through `this`.
    ScopedMessageAnswerer answerer{[this](const MessageBox::Request& r) {
        shown.push_back(r);
        return MessageBox::Answer::Yes;
    }};
    // A box matches when its text contains `part` and it blocks or not as asked; several matching
    // boxes count as one hit.
    bool any(const QString& part, bool blocking) const {
        return std::any_of(shown.begin(), shown.end(), [&](const MessageBox::Request& r) {
            return r.text.contains(part) && r.blocking == blocking;
        });
    }
};

}  // namespace

TEST(MainWindowKeeping, ALibraryThatCannotBeReadIsNeverReplacedAndNewEntriesGoBesideIt) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    // A folder named like the database file makes the database unreadable while its path still
    // exists.
    ASSERT_TRUE(QDir().mkpath(rig.records + "/database.dat"));  // no file to read
    Boxes boxes;
    EXPECT_FALSE(rig.library->LoadDatabase());  // as the library window does at start
    rig.make();
    ASSERT_TRUE(rig.window->FormCreate());
    rig.seconds(11, 220);
    // Five quiet seconds end the recording and keep it.
    rig.seconds(5, 128);  // quiet: the recording ends and is kept
    ASSERT_FALSE(rig.window->controller().LeftRecording());
    rig.window->close();  // waits for the save
    // The unreadable database is left as it was, and the entries are written to another path
    // instead.
    EXPECT_TRUE(QFileInfo(rig.records + "/database.dat").isDir()) << "left as it was";
    const QString beside = rig.library->savedBesidePath();
    ASSERT_TRUE(QFileInfo(beside).isFile());
    EXPECT_EQ(QFileInfo(beside).size(), 38 + 1032);
    // The box that says where the entries went does not wait for an answer.
    EXPECT_TRUE(boxes.any(QDir::toNativeSeparators(beside), /*blocking=*/false))
        << "says where the entries went";
}

TEST(MainWindowKeeping, WithoutARecordsFolderNothingIsRecordedAnywhere) {
    MainRig rig;
    rig.settings->setText("MixerMode", "0");
    ASSERT_TRUE(QFile(rig.dir.filePath("a-file")).open(QIODevice::WriteOnly));
    // No folder can be made below a plain file, so the records folder cannot be created.
    rig.records = rig.dir.filePath("a-file/records");  // cannot be made
    rig.library = std::make_unique<Library>(QString());
    // A listing of the current folder taken now shows later that no file fell back there.
    const QStringList here = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
    Boxes boxes;
    rig.make();
    ASSERT_TRUE(rig.window->FormCreate());
    // Failing to create the records folder shows one blocking box with the path and the system's
    // reason.
    EXPECT_TRUE(boxes.any(QString::fromUtf8("无法创建文件夹 ") +
                              QDir::toNativeSeparators(rig.records) + "\nNot a directory",
                          /*blocking=*/true));
    rig.seconds(11, 220);
    // Without a records folder neither a loud trigger nor a manual start begins a recording.
    EXPECT_FALSE(rig.window->controller().LeftRecording());
    rig.window->ui().rbLeftManual->click();
    rig.window->ui().bLRecord->click();
    EXPECT_FALSE(rig.window->controller().LeftRecording());
    rig.window->close();
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), here)
        << "nothing written in the current folder";
    EXPECT_FALSE(QFileInfo::exists(rig.records));
}

TEST(MainWindowKeeping, SettingsThatCannotBeWrittenAreReportedAtClose) {
    MainRig rig;
    ASSERT_TRUE(QFile(rig.dir.filePath("a-file")).open(QIODevice::WriteOnly));
    // A settings path below a plain file cannot be written.
    rig.settings = std::make_unique<SettingsStore>(rig.dir.filePath("a-file/settings.ini"));
    rig.settings->setText("MixerMode", "0");
    Boxes boxes;
    rig.make();
    ASSERT_TRUE(rig.window->FormCreate());
    // gtest's internal capture collects what close writes to standard error.
    testing::internal::CaptureStderr();
    rig.window->close();
    const std::string err = testing::internal::GetCapturedStderr();
    const QString said = QString::fromUtf8("无法保存设置到 ") +
                         QDir::toNativeSeparators(rig.dir.filePath("a-file/settings.ini"));
    EXPECT_TRUE(boxes.any(said, /*blocking=*/false));
    // The same text goes to a non-blocking box and to standard error.
    EXPECT_NE(err.find(said.toStdString()), std::string::npos) << err;
}
