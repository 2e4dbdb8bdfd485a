// Settings dialog driven by object name against a recording settings owner.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "app/dialogs/TfmSetup.h"
#include "app/settings/SettingKeys.h"
#include "dialogs_fakehost.h"
#include "ui/MessageBox.h"

namespace {

using Calls = std::vector<std::string>;

// The exact sequence the fake host records for a switch to mono. Capture stops, the channel count
// is set and applied, the window is recentred and capture restarts. Tests compare host.calls to it
// with ==, so order, count and any extra call all matter.
const Calls kSwitchToMono{"stopRecorder", "setChannels(Mono)", "applyChannelMode",
                          "recentreHorizontally", "startRecorder"};
const Calls kSwitchToStereo{"stopRecorder", "setChannels(Stereo)", "applyChannelMode",
                            "recentreHorizontally", "startRecorder"};

// Each test gets a fresh host and a dialog built from it. host is declared before dialog, so by
// member order it is constructed before the dialog and destroyed after it.
class SetupDialog : public ::testing::Test {
protected:
    FakeSetupHost host;
    TfmSetup dialog{host};

    // prepare loads the owner's current state into the controls before showing. Tests that reopen
    // call this again, so every opening reads the host anew.
    void open() {
        dialog.prepare();
        dialog.show();
    }
    // Looks a widget up by object name under the dialog. A missing name fails the test with the
    // name in the message, but the result is still returned to the caller.
    template <typename T>
    T* get(const char* name) {
        T* w = child<T>(&dialog, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // sendEvent delivers the key press synchronously, so the dialog has already reacted when this
    // returns. This is the third way of closing in SetupModeSwitch.
    void pressEscape() {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &esc);
    }
};

// Pins object names, captions, pixel geometry and a 12-pixel font. Any layout change must update
// these numbers together.
TEST_F(SetupDialog, LayoutCaptionsAndPlaces) {
    open();
    EXPECT_EQ(dialog.objectName(), "fmSetup");
    EXPECT_EQ(dialog.windowTitle(), "设置");
    EXPECT_EQ(get<QWidget>("client")->size(), QSize(277, 363));
    // The first 149 rows as they always were; the autostart box, retention,
    // the recording format and the sound fill the rows below.
    EXPECT_EQ(get<QGroupBox>("pRetention")->geometry(), QRect(0, 180, 277, 124));
    // pRecord spans x 0 to 132 and GroupBox1 starts at x 140, leaving a 7-pixel gap. Both are 117
    // rows high.
    EXPECT_EQ(get<QGroupBox>("pRecord")->geometry(), QRect(0, 0, 133, 117));
    EXPECT_EQ(get<QGroupBox>("pRecord")->title(), " 录音 ");
    EXPECT_EQ(get<QGroupBox>("GroupBox1")->geometry(), QRect(140, 0, 137, 117));
    EXPECT_EQ(get<QGroupBox>("GroupBox1")->title(), " 自动录音设置 ");
    EXPECT_EQ(get<QRadioButton>("pMono")->geometry(), QRect(12, 18, 113, 17));
    EXPECT_EQ(get<QRadioButton>("pStereo")->geometry(), QRect(12, 36, 113, 17));
    EXPECT_EQ(get<QPushButton>("btnMic")->text(), "麦克风设置");
    EXPECT_EQ(get<QPushButton>("btnDevice")->text(), "选择音频设备");
    EXPECT_EQ(get<QPushButton>("porogDefaults")->text(), "重置为默认");
    EXPECT_EQ(get<QPushButton>("BitBtn1")->text(), "应用");
    // BitBtn1 at y 124 with height 25 ends at row 149. That is the lower edge of the original
    // block that later tests treat as the top area.
    EXPECT_EQ(get<QPushButton>("BitBtn1")->geometry(), QRect(0, 124, 90, 25));
    EXPECT_EQ(dialog.font().pixelSize(), 12);
}

// What each opening shows, from the owner's state alone.
struct Preparation {
    // mode, recording and devices are set on the host. The remaining six fields are what prepare
    // must show for that state.
    TChannels mode;
    bool recording;
    int devices;
    bool radiosEnabled;
    // Object name of the radio button expected to be checked.
    const char* checked;
    bool rightShown;
    // y of porogDefaults: 86 when the right-channel button is shown (stereo), 54 in mono. The
    // reset button moves up 32 rows into the freed space.
    int defaultsTop;
    const char* leftCaption;
    // In the table, the device button shows only with two or more devices. One device hides it,
    // whatever the mode.
    bool deviceShown;
};

// gtest uses this to label a failing case, e.g. "mono recording, 1 devices", instead of dumping
// the struct's bytes.
void PrintTo(const Preparation& c, std::ostream* os) {
    *os << (c.mode == TChannels::Mono ? "mono" : "stereo") << (c.recording ? " recording" : "")
        << ", " << c.devices << " devices";
}

class SetupPreparation : public ::testing::TestWithParam<Preparation> {};

// The test builds its own host and dialog and never shows them. isHidden is therefore used instead
// of isVisible, which is false for every child of an unshown window.
TEST_P(SetupPreparation, ControlsFollowTheOwner) {
    const Preparation& c = GetParam();
    FakeSetupHost host;
    host.mode = c.mode;
    host.recording = c.recording;
    // The device list is replaced outright. For devices = 3 it becomes "Device 0", "Device 1",
    // "Device 2".
    host.names = QStringList();
    for (int i = 0; i < c.devices; ++i) {
        host.names << QStringLiteral("Device %1").arg(i);
    }
    TfmSetup dialog(host);
    dialog.prepare();
    auto* mono = child<QRadioButton>(&dialog, "pMono");
    auto* stereo = child<QRadioButton>(&dialog, "pStereo");
    EXPECT_EQ(mono->isEnabled(), c.radiosEnabled);
    EXPECT_EQ(stereo->isEnabled(), c.radiosEnabled);
    EXPECT_TRUE(child<QRadioButton>(&dialog, c.checked)->isChecked());
    EXPECT_EQ(mono->text(), "1 声道。单声道");
    EXPECT_EQ(stereo->text(), "2 声道。立体声");
    auto* right = child<QPushButton>(&dialog, "porogRightBtn");
    EXPECT_EQ(!right->isHidden(), c.rightShown);
    EXPECT_EQ(right->text(), "右");
    EXPECT_EQ(child<QPushButton>(&dialog, "porogDefaults")->geometry(),
              QRect(22, c.defaultsTop, 93, 21));
    EXPECT_EQ(child<QPushButton>(&dialog, "porogLeftBtn")->text(), c.leftCaption);
    EXPECT_EQ(!child<QPushButton>(&dialog, "btnDevice")->isHidden(), c.deviceShown);
    // Preparing only reads the host. No recorded action may happen before the user does anything.
    EXPECT_TRUE(host.calls.empty());
}

// Recording disables both radio buttons in either mode. Mono hides the right button, raises the
// reset button and recaptions the left button. A single device hides the device button.
INSTANTIATE_TEST_SUITE_P(
    Openings, SetupPreparation,
    ::testing::Values(
        Preparation{TChannels::Stereo, false, 2, true, "pStereo", true, 86, "左", true},
        Preparation{TChannels::Mono, false, 2, true, "pMono", false, 54, "单声", true},
        Preparation{TChannels::Mono, true, 1, false, "pMono", false, 54, "单声", false},
        Preparation{TChannels::Stereo, true, 3, false, "pStereo", true, 86, "左", true},
        Preparation{TChannels::Stereo, false, 1, true, "pStereo", true, 86, "左", false}));

// The second opening shows the changed host state, so prepare does not reuse what the first
// opening loaded. Calls are cleared between the openings so nothing left from the first close
// affects the check.
TEST_F(SetupDialog, PreparedAgainAtEachOpening) {
    host.mode = TChannels::Mono;
    open();
    dialog.close();
    host.calls.clear();
    host.mode = TChannels::Stereo;
    host.recording = true;
    open();
    EXPECT_TRUE(get<QRadioButton>("pStereo")->isChecked());
    EXPECT_FALSE(get<QRadioButton>("pMono")->isEnabled());
    EXPECT_FALSE(get<QPushButton>("porogRightBtn")->isHidden());
    EXPECT_EQ(get<QPushButton>("porogDefaults")->y(), 86);
}

// Every way of closing applies a changed mode the same way, in order.
struct ModeSwitch {
    // from is the host mode at opening, choose the radio clicked, to the mode the host must end
    // in.
    TChannels from;
    const char* choose;
    int closeBy;  // 0 "应用", 1 title-bar close, 2 Escape
    TChannels to;
    // Points to one of the shared sequences, so both directions are checked against the same
    // expected calls.
    const Calls* expected;
};

void PrintTo(const ModeSwitch& c, std::ostream* os) {
    // Indexed by closeBy, so its order must match the switch in the test below.
    static const char* const kWays[] = {"apply", "title-bar close", "Escape"};
    *os << c.choose << " closed by " << kWays[c.closeBy];
}

// Combines the fixture with parameters, so open, get and pressEscape are available to
// parameterised cases.
class SetupModeSwitch : public SetupDialog, public ::testing::WithParamInterface<ModeSwitch> {};

TEST_P(SetupModeSwitch, StopsAppliesRecentresAndRestartsOnce) {
    const ModeSwitch& c = GetParam();
    host.mode = c.from;
    open();
    // Clicking only moves the radio selection. The host is untouched until the dialog closes.
    get<QRadioButton>(c.choose)->click();
    EXPECT_TRUE(host.calls.empty()) << "nothing changes before the dialog closes";
    // Each branch must leave the dialog hidden and produce the same single switch sequence.
    switch (c.closeBy) {
        case 0:
            get<QPushButton>("BitBtn1")->click();
            break;
        case 1:
            dialog.close();
            break;
        default:
            pressEscape();
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(host.calls, *c.expected);
    EXPECT_EQ(host.mode, c.to);
}

// Apply and title-bar close are checked in both directions. Escape is checked from mono to stereo.
INSTANTIATE_TEST_SUITE_P(
    BothWays, SetupModeSwitch,
    ::testing::Values(
        ModeSwitch{TChannels::Stereo, "pMono", 0, TChannels::Mono, &kSwitchToMono},
        ModeSwitch{TChannels::Stereo, "pMono", 1, TChannels::Mono, &kSwitchToMono},
        ModeSwitch{TChannels::Mono, "pStereo", 0, TChannels::Stereo, &kSwitchToStereo},
        ModeSwitch{TChannels::Mono, "pStereo", 1, TChannels::Stereo, &kSwitchToStereo},
        ModeSwitch{TChannels::Mono, "pStereo", 2, TChannels::Stereo, &kSwitchToStereo}));

// The callback passed to onNextModal receives the dialog being shown modally and drives it from
// inside. showSetup returns Accepted after the apply click, and seen proves the callback ran.
TEST_F(SetupDialog, ShowSetupRunsModallyAndAppliesOnApply) {
    host.mode = TChannels::Stereo;
    bool seen = false;
    onNextModal(
        [this](QDialog* shown) {
            EXPECT_EQ(shown, &dialog);
            get<QRadioButton>("pMono")->click();
            get<QPushButton>("BitBtn1")->click();
        },
        &seen);
    EXPECT_EQ(dialog.showSetup(), QDialog::Accepted);
    EXPECT_TRUE(seen);
    EXPECT_EQ(host.calls, kSwitchToMono);
}

// The pre-roll label and spin box must fit in the top 149 rows without touching the apply button
// or either group box. The spin box is limited to 0 to 10 seconds.
TEST_F(SetupDialog, PreRollSitsInTheFreeCornerBesideTheThresholds) {
    open();
    EXPECT_EQ(get<QLabel>("lbPreRoll")->text(), "预录（秒）");
    const QRect box = get<QDoubleSpinBox>("sePreRoll")->geometry();
    EXPECT_TRUE(QRect(0, 0, 277, 149).contains(box));
    for (const char* other : {"BitBtn1", "pRecord", "GroupBox1"}) {
        EXPECT_FALSE(box.intersects(get<QWidget>(other)->geometry())) << other;
        EXPECT_FALSE(
            get<QLabel>("lbPreRoll")->geometry().intersects(get<QWidget>(other)->geometry()))
            << other;
    }
    EXPECT_EQ(get<QDoubleSpinBox>("sePreRoll")->minimum(), 0.0);
    EXPECT_EQ(get<QDoubleSpinBox>("sePreRoll")->maximum(), 10.0);
}

// Row 153 sits below the 149-row top block. The 20-row box ends at 173, before the retention group
// begins at 180.
TEST_F(SetupDialog, AutostartBoxLiesUnderTheRestAcrossTheDialog) {
    open();
    const QRect box = get<QCheckBox>("cbAutostart")->geometry();
    EXPECT_EQ(box, QRect(0, 153, 277, 20));
    EXPECT_EQ(get<QCheckBox>("cbAutostart")->text(), "登录时启动（隐藏在通知区域）");
    for (const char* other : {"BitBtn1", "pRecord", "GroupBox1", "lbPreRoll", "sePreRoll"}) {
        EXPECT_FALSE(box.intersects(get<QWidget>(other)->geometry())) << other;
    }
}

// The box shows whether the session starts the program; only a change is
// handed to the owner, when the dialog closes.
struct AutostartEdit {
    // on is the host's stored state and click says whether the box is toggled before applying.
    // calls is what the host must record.
    bool on;
    bool click;
    Calls calls;
};

class SetupAutostart : public ::testing::TestWithParam<AutostartEdit> {};

TEST_P(SetupAutostart, ShownFromTheOwnerAndAppliedOnlyWhenChanged) {
    FakeSetupHost host;
    host.startsWithSession = GetParam().on;
    TfmSetup dialog{host};
    dialog.prepare();
    dialog.show();
    auto* box = child<QCheckBox>(&dialog, "cbAutostart");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isChecked(), GetParam().on);
    if (GetParam().click) {
        box->click();
    }
    child<QPushButton>(&dialog, "BitBtn1")->click();
    EXPECT_EQ(host.calls, GetParam().calls);
    // The host ends at on XOR click. For example, on = true and click = true gives false, recorded
    // as "setAutostart(off)".
    EXPECT_EQ(host.startsWithSession, GetParam().on != GetParam().click);
}

// The name generator gives gtest readable, unique case names such as "OnClicked" and
// "OffUntouched".
INSTANTIATE_TEST_SUITE_P(Edits, SetupAutostart,
                         ::testing::Values(AutostartEdit{false, false, {}},
                                           AutostartEdit{true, false, {}},
                                           AutostartEdit{false, true, {"setAutostart(on)"}},
                                           AutostartEdit{true, true, {"setAutostart(off)"}}),
                         [](const auto& info) {
                             return std::string(info.param.on ? "On" : "Off") +
                                    (info.param.click ? "Clicked" : "Untouched");
                         });

// stored is milliseconds on the host. typed is seconds entered in the spin box.
struct PreRollEdit {
    int stored;
    std::optional<double> typed;  // none: left as shown
    Calls calls;
};

class SetupPreRoll : public ::testing::TestWithParam<PreRollEdit> {};

TEST_P(SetupPreRoll, AppliedOnCloseOnlyWhenChanged) {
    FakeSetupHost host;
    host.preRoll = GetParam().stored;
    TfmSetup dialog{host};
    dialog.prepare();
    dialog.show();
    auto* box = child<QDoubleSpinBox>(&dialog, "sePreRoll");
    ASSERT_NE(box, nullptr);
    // The box shows seconds rounded to one decimal. For 437 ms: 437 / 100 = 4.37, rounded to 4,
    // then / 10 = 0.4. Leaving 0.4 untouched records nothing, so no 400 ms is written back.
    EXPECT_DOUBLE_EQ(box->value(), std::round(GetParam().stored / 100.0) / 10.0);
    if (GetParam().typed) {
        box->setValue(*GetParam().typed);
    }
    child<QPushButton>(&dialog, "BitBtn1")->click();
    EXPECT_EQ(host.calls, GetParam().calls);
}

// Typing 12.0 is clamped by the spin box maximum of 10, so the host receives 10000 ms.
INSTANTIATE_TEST_SUITE_P(Values, SetupPreRoll,
                         ::testing::Values(PreRollEdit{0, std::nullopt, {}},
                                           PreRollEdit{437, std::nullopt, {}},
                                           PreRollEdit{0, 1.5, {"setPreRollMs(1500)"}},
                                           PreRollEdit{2000, 0.0, {"setPreRollMs(0)"}},
                                           PreRollEdit{0, 12.0, {"setPreRollMs(10000)"}}),
                         [](const auto& info) {
                             // Tenths form the name: typed 1.5 gives "stored0typed15" and typed
                             // 12.0 gives "typed120".
                             const auto& p = info.param;
                             return "stored" + std::to_string(p.stored) +
                                    (p.typed ? "typed" + std::to_string(int(*p.typed * 10))
                                             : std::string("untouched"));
                         });

// Retention is days, size cap, minimum free space and whether commented recordings are kept. The
// size cap 0 shows as a special text.
TEST(SetupRetention, ShownFromTheHostAndAppliedOnCloseOnlyWhenChanged) {
    FakeSetupHost host;
    host.kept = {30, 0, 500, true};
    TfmSetup dialog{host};
    dialog.prepare();
    dialog.show();
    auto* days = child<QSpinBox>(&dialog, "seKeepDays");
    auto* gb = child<QSpinBox>(&dialog, "seKeepGB");
    auto* free = child<QSpinBox>(&dialog, "seMinFreeMB");
    auto* commented = child<QCheckBox>(&dialog, "cbKeepCommented");
    ASSERT_TRUE(days && gb && free && commented);
    EXPECT_EQ(days->value(), 30);
    EXPECT_EQ(gb->text(), "关");  // 0 reads as off
    EXPECT_EQ(free->value(), 500);
    EXPECT_TRUE(commented->isChecked());
    EXPECT_EQ(days->maximum(), 36500);
    child<QPushButton>(&dialog, "BitBtn1")->click();
    EXPECT_TRUE(host.calls.empty());

    // The second opening reuses the same widget objects, so the pointers taken above stay valid.
    // Since nothing was applied, the host still holds the original values.
    dialog.prepare();
    dialog.show();
    gb->setValue(200);
    commented->setChecked(false);
    child<QPushButton>(&dialog, "BitBtn1")->click();
    // Only the changed fields differ, and all four values are handed over in one call. The
    // unchecked box arrives as 0.
    EXPECT_EQ(host.calls, Calls{"setRetention(30,200,500,0)"});
    // The group lies below the rest, inside the dialog.
    const QRect group = child<QWidget>(&dialog, "pRetention")->geometry();
    for (const char* other : {"BitBtn1", "pRecord", "GroupBox1", "sePreRoll"}) {
        EXPECT_FALSE(group.intersects(child<QWidget>(&dialog, other)->geometry())) << other;
    }
    // The rectangle built here equals the group's own geometry. This checks that the group lies
    // wholly inside the client area.
    EXPECT_TRUE(child<QWidget>(&dialog, "client")
                    ->rect()
                    .contains(QRect(QPoint(0, 0), group.size()).translated(group.topLeft())));
}

// Calls are not cleared between the two modes, so the second check also proves the first pass
// recorded nothing.
TEST_F(SetupDialog, SameModeLeavesCaptureRunning) {
    for (TChannels mode : {TChannels::Stereo, TChannels::Mono}) {
        host.mode = mode;
        open();
        get<QPushButton>("BitBtn1")->click();
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(host.mode, mode);
    }
}

// Recording at opening disables the radio buttons. A disabled button ignores the click and the
// stereo choice stays checked.
TEST_F(SetupDialog, ModeLockedWhileRecording) {
    host.mode = TChannels::Stereo;
    host.recording = true;
    open();
    auto* mono = get<QRadioButton>("pMono");
    EXPECT_FALSE(mono->isEnabled());
    mono->click();  // a disabled button ignores clicks
    EXPECT_TRUE(get<QRadioButton>("pStereo")->isChecked());
    // Even a checked mono button is ignored while the mode is locked.
    mono->setChecked(true);
    // Even after recording stops, closing changes nothing. The lock taken at opening still decides
    // the outcome.
    host.recording = false;  // the recording ends while the dialog is open
    dialog.close();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.mode, TChannels::Stereo);
}

// The radios were enabled at opening, so the switch goes ahead. The recording started since then
// is finished before the usual sequence, and the fake host then reports no recording.
TEST_F(SetupDialog, RecordingBegunAfterOpeningIsFinishedBeforeTheSwitch) {
    host.mode = TChannels::Stereo;
    open();
    get<QRadioButton>("pMono")->click();
    host.recording = true;  // voice started a recording behind the dialog
    get<QPushButton>("BitBtn1")->click();
    Calls expected{"finishRecordings"};
    expected.insert(expected.end(), kSwitchToMono.begin(), kSwitchToMono.end());
    EXPECT_EQ(host.calls, expected);
    EXPECT_FALSE(host.recording);
}

// With no mode change, the running recording is neither finished nor touched.
TEST_F(SetupDialog, RecordingGoesOnWhenTheModeStays) {
    host.mode = TChannels::Stereo;
    open();
    host.recording = true;
    get<QPushButton>("BitBtn1")->click();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.recording);
}

// A failed restart appends showStartFailed after the full sequence. The host keeps the new mode
// because setChannels already ran.
TEST_F(SetupDialog, StartFailureAfterSwitchIsReportedAndModeStays) {
    host.mode = TChannels::Mono;
    host.startSucceeds = false;
    open();
    get<QRadioButton>("pStereo")->click();
    dialog.close();
    Calls expected = kSwitchToStereo;
    expected.push_back("showStartFailed");
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(host.mode, TChannels::Stereo);

    // The next switch tries again.
    host.calls.clear();
    host.startSucceeds = true;
    open();
    get<QRadioButton>("pMono")->click();
    dialog.close();
    EXPECT_EQ(host.calls, kSwitchToMono);
}

// For its scope, the answerer captures each message-box request and answers Ok. Exactly one error
// box with only an Ok button must be raised, parented to the given widget.
TEST(SetupStartFailed, ErrorBoxWithItsText) {
    std::vector<MessageBox::Request> shown;
    ScopedMessageAnswerer answer([&shown](const MessageBox::Request& r) {
        shown.push_back(r);
        return MessageBox::Answer::Ok;
    });
    QWidget owner;
    ShowStartFailed(&owner);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "初始化录音设备失败！");
    EXPECT_EQ(shown[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(shown[0].buttons, MessageBox::Buttons::Ok);
    EXPECT_EQ(shown[0].parent, &owner);
}

// In mono the reset records a single host call. The fake host then holds 18000/3000/4/10 in the
// left, right and single sets alike, and the dialog stays open.
TEST_F(SetupDialog, ResetInOneChannelModeResetsAllThreeSets) {
    host.mode = TChannels::Mono;
    open();
    get<QPushButton>("porogDefaults")->click();
    EXPECT_EQ(host.calls, Calls{"setDefaultThresholds"});
    for (const ThresholdSet& set :
         {host.values.left(), host.values.right(), host.values.single()}) {
        EXPECT_EQ(set.Start, 18000);
        EXPECT_EQ(set.Stop, 3000);
        EXPECT_EQ(set.Break, 4);
        EXPECT_EQ(set.Cancel, 10);
    }
    EXPECT_TRUE(dialog.isVisible()) << "reset does not close the dialog";
}

TEST_F(SetupDialog, MicButtonOpensSoundSettings) {
    open();
    get<QPushButton>("btnMic")->click();
    EXPECT_EQ(host.calls, Calls{"openSoundSettings"});
}

// The threshold buttons: which set, which captions.
struct ThresholdButton {
    // The twelve values hold three sets of four (Start, Stop, Break, Cancel) at indexes 0, 4 and
    // 8. In mono the left button edits the single set at 8.
    TChannels mode;
    const char* button;
    int first;  // index of the set's Start among the twelve values
    const char* caption;
    const char* groupCaption;
};

void PrintTo(const ThresholdButton& c, std::ostream* os) {
    *os << c.button << " in " << (c.mode == TChannels::Mono ? "mono" : "stereo");
}

class SetupThresholdButton : public SetupDialog,
                             public ::testing::WithParamInterface<ThresholdButton> {};

// The expected slider and spin values come from the host before opening. After OK only the four
// slots of the chosen set may differ, no host action is recorded and the setup dialog stays open.
TEST_P(SetupThresholdButton, EditsItsOwnSetOnOk) {
    const ThresholdButton& c = GetParam();
    host.mode = c.mode;
    const ThresholdValues before = host.values;
    const ThresholdSet loaded{before.at(c.first), before.at(c.first + 1), before.at(c.first + 2),
                              before.at(c.first + 3)};
    open();
    bool seen = false;
    onNextModal(
        [&](QDialog* porog) {
            EXPECT_EQ(porog->objectName(), "fmPorog");
            EXPECT_EQ(porog->windowTitle(), c.caption);
            EXPECT_EQ(child<QGroupBox>(porog, "GroupBox3")->title(), c.groupCaption);
            EXPECT_EQ(child<QSlider>(porog, "slZap")->value(), loaded.Start);
            EXPECT_EQ(child<QSlider>(porog, "slStop")->value(), loaded.Stop);
            EXPECT_EQ(child<QSpinBox>(porog, "seDelayTime")->value(), loaded.Break);
            EXPECT_EQ(child<QSpinBox>(porog, "seSkipTime")->value(), loaded.Cancel);
            child<QSlider>(porog, "slZap")->setValue(25000);
            child<QSlider>(porog, "slStop")->setValue(7000);
            child<QSpinBox>(porog, "seDelayTime")->stepUp();
            child<QSpinBox>(porog, "seSkipTime")->stepDown();
            child<QPushButton>(porog, "BitBtn1")->click();
        },
        &seen);
    get<QPushButton>(c.button)->click();
    ASSERT_TRUE(seen);
    ThresholdValues expected = before;
    expected.at(c.first) = 25000;
    expected.at(c.first + 1) = 7000;
    // stepUp and stepDown move the spin boxes by one step, so Break grows by one and Cancel
    // shrinks by one.
    expected.at(c.first + 2) = loaded.Break + 1;
    expected.at(c.first + 3) = loaded.Cancel - 1;
    for (int i = 0; i < 12; ++i) {
        // A failing slot is labelled with its setting name from kThresholds.
        EXPECT_EQ(host.values.at(i), expected.at(i)) << settings::kThresholds[i]->name;
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Sets, SetupThresholdButton,
                         ::testing::Values(ThresholdButton{TChannels::Stereo, "porogLeftBtn", 0,
                                                           "自动录音 (左)", " 左声道 "},
                                           ThresholdButton{TChannels::Stereo, "porogRightBtn", 4,
                                                           "自动录音 (右)", " 右声道 "},
                                           ThresholdButton{TChannels::Mono, "porogLeftBtn", 8,
                                                           "自动录音 (单声道)", ""}));

// BitBtn2 cancels the threshold dialog. Edits made inside it before cancelling must leave all
// twelve host values as they were.
TEST_F(SetupDialog, ThresholdDialogCancelTakesNothingBack) {
    host.mode = TChannels::Stereo;
    const ThresholdValues before = host.values;
    open();
    onNextModal([](QDialog* porog) {
        child<QSlider>(porog, "slZap")->setValue(100);
        child<QSpinBox>(porog, "seDelayTime")->setValue(9);
        child<QPushButton>(porog, "BitBtn2")->click();
    });
    get<QPushButton>("porogLeftBtn")->click();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(host.values.at(i), before.at(i)) << settings::kThresholds[i]->name;
    }
}

// The device button: restart only for another device.
struct DeviceChoice {
    // current is the host's device index, deviceAfter the index the host must end with.
    int current;
    int pick;  // line to select; -1 cancels
    Calls expected;
    int deviceAfter;
};

void PrintTo(const DeviceChoice& c, std::ostream* os) {
    *os << "device " << c.current << ", pick " << c.pick;
}

class SetupDevice : public SetupDialog, public ::testing::WithParamInterface<DeviceChoice> {};

TEST_P(SetupDevice, RestartsOnlyForAnotherDevice) {
    const DeviceChoice& c = GetParam();
    // The host starts with two device names, so adding one gives the three lines the chooser is
    // expected to list.
    host.names << QStringLiteral("Third");
    host.device = c.current;
    open();
    bool seen = false;
    onNextModal(
        [&](QDialog* chooser) {
            auto* list = child<QListWidget>(chooser, "ListBox1");
            EXPECT_EQ(list->count(), 3);
            // The chooser opens with the current device selected. Button1 cancels and Button2
            // confirms the selected line.
            EXPECT_EQ(list->currentRow(), c.current);
            if (c.pick < 0) {
                child<QPushButton>(chooser, "Button1")->click();
                return;
            }
            list->setCurrentRow(c.pick);
            child<QPushButton>(chooser, "Button2")->click();
        },
        &seen);
    get<QPushButton>("btnDevice")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(host.calls, c.expected);
    EXPECT_EQ(host.device, c.deviceAfter);
}

// Cancelling records nothing. Picking the current device records setDeviceId without a restart.
// Picking another restarts capture, but without setting the channels or recentring.
INSTANTIATE_TEST_SUITE_P(
    Choices, SetupDevice,
    ::testing::Values(
        DeviceChoice{1, -1, {}, 1}, DeviceChoice{1, 1, {"setDeviceId(1)"}, 1},
        DeviceChoice{
            0, 2, {"setDeviceId(2)", "stopRecorder", "applyChannelMode", "startRecorder"}, 2}));

// A failed restart after a device change is reported last. The host keeps the newly chosen device.
TEST_F(SetupDialog, DeviceRestartFailureIsReported) {
    host.startSucceeds = false;
    open();
    onNextModal([](QDialog* chooser) {
        child<QListWidget>(chooser, "ListBox1")->setCurrentRow(1);
        child<QPushButton>(chooser, "Button2")->click();
    });
    get<QPushButton>("btnDevice")->click();
    EXPECT_EQ(host.calls, (Calls{"setDeviceId(1)", "stopRecorder", "applyChannelMode",
                                 "startRecorder", "showStartFailed"}));
    EXPECT_EQ(host.device, 1);
}

}  // namespace

// chosenIndex picks a combo line: 0 is wav, 1 flac, 2 opus. The combo shows the stored format's
// name in upper case.
struct FormatEdit {
    RecordingFormat stored;
    int chosenIndex;  // -1: left as shown
    int typedKbps;    // 0: left as shown
    Calls calls;
};

class SetupFormat : public ::testing::TestWithParam<FormatEdit> {};

TEST_P(SetupFormat, ChosenBelowTheOthersAndAppliedOnCloseOnlyWhenChanged) {
    FakeSetupHost host;
    host.format = GetParam().stored;
    TfmSetup dialog{host};
    dialog.prepare();
    dialog.show();
    auto* combo = child<QComboBox>(&dialog, "cbFormat");
    auto* kbps = child<QSpinBox>(&dialog, "seOpusBitrate");
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(kbps, nullptr);
    EXPECT_EQ(combo->currentText(), GetParam().stored.name().toUpper());
    EXPECT_EQ(kbps->value(), GetParam().stored.opusKbps);
    EXPECT_EQ(kbps->minimum(), 6);
    EXPECT_EQ(kbps->maximum(), 256);
    for (const char* other : {"BitBtn1", "sePreRoll", "lbPreRoll", "cbAutostart", "pRetention"}) {
        EXPECT_FALSE(combo->geometry().intersects(child<QWidget>(&dialog, other)->geometry()));
        EXPECT_FALSE(kbps->geometry().intersects(child<QWidget>(&dialog, other)->geometry()));
    }
    if (GetParam().chosenIndex >= 0) {
        combo->setCurrentIndex(GetParam().chosenIndex);
    }
    // The bit-rate box is enabled only while OPUS is selected, checked after any new choice.
    EXPECT_EQ(kbps->isEnabled(), combo->currentText() == "OPUS") << "only Opus has a bit rate";
    if (GetParam().typedKbps) {
        kbps->setValue(GetParam().typedKbps);
    }
    child<QPushButton>(&dialog, "BitBtn1")->click();
    EXPECT_EQ(host.calls, GetParam().calls);
}

// The bit rate travels with every format. The default format's 16 appears with flac, and switching
// Opus 12 to wav records "wav,12". Unchanged choices record nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, SetupFormat,
    ::testing::Values(FormatEdit{{}, -1, 0, {}},
                      FormatEdit{{}, 1, 0, {"setRecordingFormat(flac,16)"}},
                      FormatEdit{{}, 2, 24, {"setRecordingFormat(opus,24)"}},
                      FormatEdit{{RecordingFormat::Kind::Opus, 12}, -1, 0, {}},
                      FormatEdit{
                          {RecordingFormat::Kind::Opus, 12}, 0, 0, {"setRecordingFormat(wav,12)"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// stored is the host's sample rate and bits. Rate lines are 8000, 16000 and 48000 Hz; bits lines
// are 8 and 16.
struct SoundEdit {
    SampleFormat stored;
    bool recording;     // a channel records when the dialog opens
    int rateIndex;      // -1: left as shown
    int bitsIndex;      // -1: left as shown
    const char* radio;  // clicked, or nullptr
    Calls calls;
};

class SetupSound : public ::testing::TestWithParam<SoundEdit> {};

TEST_P(SetupSound, ShownBelowTheFormatAndAppliedWithOneRestartOnlyWhenChanged) {
    const SoundEdit& c = GetParam();
    FakeSetupHost host;
    host.capture = c.stored;
    host.recording = c.recording;
    TfmSetup dialog{host};
    dialog.prepare();
    dialog.show();
    auto* rate = child<QComboBox>(&dialog, "cbSampleRate");
    auto* bits = child<QComboBox>(&dialog, "cbSampleBits");
    ASSERT_NE(rate, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(rate->currentText(), QStringLiteral("%1 Hz").arg(c.stored.rate));
    EXPECT_EQ(bits->currentText(), QString::number(c.stored.bits));
    // While a channel records at opening, both combos are disabled, so the sound cannot change.
    EXPECT_EQ(rate->isEnabled(), !c.recording);
    EXPECT_EQ(bits->isEnabled(), !c.recording);
    EXPECT_EQ(child<QLabel>(&dialog, "lbSampleRate")->text(), "采样率");
    EXPECT_EQ(child<QLabel>(&dialog, "lbSampleBits")->text(), "采样位数");
    const QRect client = child<QWidget>(&dialog, "client")->rect();
    for (QComboBox* field : {rate, bits}) {
        EXPECT_TRUE(client.contains(field->geometry())) << field->objectName().toStdString();
        // The widest item ("16000 Hz") is whole; items read the same in every language.
        EXPECT_LE(field->sizeHint().width(), field->width()) << field->objectName().toStdString();
        for (const char* other : {"cbFormat", "seOpusBitrate", "lbFormat", "lbOpusBitrate",
                                  "pRetention", "lbSampleRate", "lbSampleBits"}) {
            EXPECT_FALSE(field->geometry().intersects(child<QWidget>(&dialog, other)->geometry()))
                << field->objectName().toStdString() << " on " << other;
        }
    }
    // The default sound is 8000 Hz at 8 bits. Picking 16000 and 16 records one stop, the new sound
    // and one start.
    if (c.rateIndex >= 0) {
        rate->setCurrentIndex(c.rateIndex);
    }
    if (c.bitsIndex >= 0) {
        bits->setCurrentIndex(c.bitsIndex);
    }
    if (c.radio != nullptr) {
        child<QRadioButton>(&dialog, c.radio)->click();
    }
    child<QPushButton>(&dialog, "BitBtn1")->click();
    EXPECT_EQ(host.calls, c.calls);
}

// Choosing a line equal to the stored value records nothing: {16000, 8} picked again is a no-op. A
// sound change plus a mono switch share one stop and start, with setSound before setChannels.
INSTANTIATE_TEST_SUITE_P(
    Choices, SetupSound,
    ::testing::Values(
        SoundEdit{{}, false, -1, -1, nullptr, {}},
        SoundEdit{
            {}, false, 1, 1, nullptr, {"stopRecorder", "setSound(16000,16)", "startRecorder"}},
        SoundEdit{{48000, 16},
                  false,
                  0,
                  -1,
                  nullptr,
                  {"stopRecorder", "setSound(8000,16)", "startRecorder"}},
        SoundEdit{{16000, 8}, false, 1, 0, nullptr, {}},
        SoundEdit{{},
                  false,
                  2,
                  -1,
                  "pMono",
                  {"stopRecorder", "setSound(48000,8)", "setChannels(Mono)", "applyChannelMode",
                   "recentreHorizontally", "startRecorder"}},
        SoundEdit{{16000, 16}, true, -1, -1, nullptr, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A recording begun after the dialog opened ends before the sound changes.
TEST(SetupSoundSwitch, ARecordingBegunAfterOpeningIsFinishedFirst) {
    // The dialog is prepared but never shown. Recording begins after preparing, so the combos stay
    // enabled. Picking 16 bits with the default 8000 Hz finishes the recording before the restart.
    FakeSetupHost host;
    TfmSetup dialog{host};
    dialog.prepare();
    host.recording = true;
    child<QComboBox>(&dialog, "cbSampleBits")->setCurrentIndex(1);
    child<QPushButton>(&dialog, "BitBtn1")->click();
    EXPECT_EQ(host.calls,
              (Calls{"finishRecordings", "stopRecorder", "setSound(8000,16)", "startRecorder"}));
}
