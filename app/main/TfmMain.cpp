/*
 * Main recorder window, which wires the audio component, microphone line, encoder and channel
 * controller together. The constructor builds these parts and hands the controller the window
 * itself, which the controller calls back through the view methods (levels, lamps, buttons, notes)
 * and the sink methods (AddEntry, SaveDatabase). FormCreate must run next: it checks for input
 * devices, reads settings, resolves the device, starts capture and makes the records folder and
 * tray icon. Audio callbacks feed buffers to the controller and stamp counters_, which retention,
 * command and library failures also update. Closing runs FormClose once, in a fixed order that
 * lets the last recordings be kept and listed.
 */
#include "app/main/TfmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdio>

#include "app/cli/RecorderStatus.h"
#include "app/dialogs/TfmAbout.h"
#include "app/dialogs/TfmDevices.h"
#include "app/dialogs/TfmSetup.h"
#include "app/main/TrayMenu.h"
#include "app/settings/RecorderSettings.h"
#include "audio/DeviceNames.h"
#include "library/Library.h"
#include "library/Retention.h"
#include "library/TfmRecords.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordsFolder.h"
#include "ui/DialogLook.h"
#include "ui/MessageBox.h"
#include "ui/ProgramLook.h"
#include "ui_TfmMain.h"

namespace {

// Shown texts are looked up when shown: the translation is installed after
// this file's statics are made.
const char* const kLoading = QT_TRANSLATE_NOOP("TfmMain", "载入");
const char* const kNoDevice = QT_TRANSLATE_NOOP("TfmMain", "没找到音频设备");
const char* const kNoDeviceChosen = QT_TRANSLATE_NOOP("TfmMain", "没有选择音频设备");
const char* const kFirstRun = QT_TRANSLATE_NOOP(
    "TfmMain", "首次使用 Morrigalstane\n你要使用双声道录音？\n（如果你不确定，请按否）");
const char* const kMonitorUnavailable =
    QT_TRANSLATE_NOOP("TfmMain", "没有找到麦克风线路，无法监听");
const char* const kNoFolder =
    QT_TRANSLATE_NOOP("TfmMain", "无法创建文件夹 %1\n%2\n在此文件夹可用之前不会录音。");
const char* const kSavedBeside =
    QT_TRANSLATE_NOOP("TfmMain", "无法读取音频库文件，新的记录保存在 %1。原文件未被改动。");
const char* const kDamagedCopied =
    QT_TRANSLATE_NOOP("TfmMain", "音频库文件的大小与其记录数不符；替换前已将原文件复制为 %1。");
const char* const kVolumeClosed = QT_TRANSLATE_NOOP(
    "TfmMain", "音频库已满（%1 条记录），已完整保存为 %2；新的录音列在新的音频库中。");
const char* const kVolumeFailed =
    QT_TRANSLATE_NOOP("TfmMain", "音频库已满，无法另存为分卷：%1\n新的录音暂未列入音频库。");
const char* const kOnlyProtected = QT_TRANSLATE_NOOP(
    "TfmMain", "只剩下受保护（有注释）的录音，磁盘空间仍然不足；录音将继续，直到磁盘写满。");
const char* const kSettingsNotSaved = QT_TRANSLATE_NOOP("TfmMain", "无法保存设置到 %1。");
const char* const kRecovered = QT_TRANSLATE_NOOP("TfmMain", "已恢复 %1 个在 %2 中断的录音。");
const char* const kListed =
    QT_TRANSLATE_NOOP("TfmMain", "已将 %1 个未列入音频库的录音加入音频库。");
const char* const kCommandNotStarted = QT_TRANSLATE_NOOP("TfmMain", "录音后的命令无法启动：\n%1");
const char* const kCommandFailed = QT_TRANSLATE_NOOP("TfmMain", "录音后的命令出错：\n%1");
// clang-format off
const char* const kStartFailedDetail = QT_TRANSLATE_NOOP("TfmMain", "设备 %1（%2）：%3\n声音服务器（PulseAudio 或 PipeWire）是否在运行？可在设置中选择其他设备；“morrigalstane --list-devices”列出程序看到的录音设备。");
// clang-format on
const char* const kNotCapturing = QT_TRANSLATE_NOOP("TfmMain", "没有录音输入");
// clang-format off
const char* const kMixerFailed = QT_TRANSLATE_NOOP("TfmMain", "混音器 %1 出错（代码 %2）：找不到麦克风线路，监听不可用。\n声音服务器（PulseAudio 或 PipeWire）是否在运行？");
// clang-format on
const char* const kDroppedNote = QT_TRANSLATE_NOOP("TfmMain", "太短，未保存");
// clang-format off
const char* const kDroppedHint = QT_TRANSLATE_NOOP("TfmMain", "录音长 %1，短于最短长度 %2，所以没有保存。可在设置的门限中降低“如小于此值则不保存录音”。");
// clang-format on
constexpr int kDropNoteMs = 6000;
// kStereoWidth and kMonoWidth are the fixed window widths ApplyChannelMode switches between; the
// window starts at the stereo width.
constexpr int kStereoWidth = 625;
constexpr int kMonoWidth = 311;
constexpr int kClientHeight = 280;

}  // namespace

TfmMain::TfmMain(MainParts parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), ui_(std::make_unique<Ui::TfmMain>()) {
    // Must run first: every ui_ widget used below is created here.
    ui_->setupUi(this);
    setObjectName("fmMain");
    setWindowTitle(tr(kLoading));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ProgramLook::applyWindowLook(this);
    setFixedSize(kStereoWidth, kClientHeight);
    // Creates Audio1, which the microphone line on the next line is given, so the order cannot be
    // swapped.
    setUpAudio();
    microphone_ = std::make_unique<MicrophoneLine>(parts_.mixers, *Audio1);
    // The stereo test is a lambda, so the controller sees channel changes made later (first run,
    // settings) rather than the value at construction.
    ControllerContext context{[this] { return Audio1->Recorder().Channels() == TChannels::Stereo; },
                              parts_.clock,
                              parts_.dateTime,
                              *this,
                              *this,
                              parts_.recordsDir};
    encoder_ = std::make_unique<RecordingEncoder>();
    context.encoder = encoder_.get();
    context.counters = &counters_;
    controller_ = std::make_unique<ChannelController>(std::move(context));
    connectControls();
    // Creates the labels that showLamp, showDropped and showCapturing index, so it runs before the
    // window is used.
    makeDropNotes();
    // Notes about the library file have no parent: they block no window,
    // not even the main window's close.
    parts_.library.onNotice = [](Library::Notice notice, const QString& path) {
        // The lambda captures nothing, so tr here is the class's static translator, not a member
        // call.
        const QString text =
            tr(notice == Library::Notice::SavedBeside ? kSavedBeside : kDamagedCopied);
        MessageBox::errorNonBlocking(nullptr, text.arg(QDir::toNativeSeparators(path)));
    };
    parts_.library.onVolumeClosed = [](const QString& path, int entries, const QString& error) {
        MessageBox::Request box;  // blocks no window, as the library notes
        box.parent = nullptr;
        box.title = MessageBox::infoTitle();
        // An empty path means the full library could not be saved as a volume; then the error text
        // and a Warning icon are shown instead of the entry count.
        box.text = path.isEmpty()
                       ? tr(kVolumeFailed).arg(error)
                       : tr(kVolumeClosed).arg(entries).arg(QDir::toNativeSeparators(path));
        box.icon = path.isEmpty() ? MessageBox::Icon::Warning : MessageBox::Icon::Information;
        box.blocking = false;
        MessageBox::show(box);
    };
    parts_.library.onBackgroundSaveFailed = [this](const QString& error) {
        // Counted before the box, so the count is up to date even if the box is never seen.
        ++counters_.librarySaveFailures;
        MessageBox::errorNonBlocking(this, error);
    };
}

TfmMain::~TfmMain() = default;

// The values the form gives the audio component while it loads.
void TfmMain::setUpAudio() {
    Audio1 = std::make_unique<TAudio>(parts_.waves, parts_.mixers, this);
    // Device 0 is only a start value; ApplyChannelMode later sets DeviceID from settings.
    Audio1->setAudioDeviceID(0);
    Audio1->Player().setChannels(TChannels::Stereo);
    Audio1->Player().setSampleRate(8000);
    Audio1->Recorder().setChannels(TChannels::Stereo);
    Audio1->Recorder().setSound({});
    Audio1->Recorder().setTrigLevel(0);
    Audio1->Recorder().Triggered = false;
    Audio1->OnRecord = [this](TAudio*, uint8_t* lp, uint8_t* rp, uint16_t size) {
        controller_->Audio1Record(lp, rp, size);
        // Stamped after the controller has handled the buffer, so lastBufferMs tells when capture
        // last delivered data.
        counters_.lastBufferMs = RecorderCounters::monotonicMs();
    };
    Audio1->OnRecordFrames = [this](TAudio*, uint8_t* frames, uint16_t count) {
        controller_->Audio1RecordFrames(frames, count);
        counters_.lastBufferMs = RecorderCounters::monotonicMs();
    };
    Audio1->OnDeviceLost = [this](const QString& text) { deviceLost(text); };
    // The window has no place for it: overruns go to standard error.
    Audio1->OnOverrun = [this](const wave::OverrunNote& note, unsigned total) {
        ++counters_.overruns;
        std::fprintf(stderr, "%s\n", overrunText(note, total).toLocal8Bit().constData());
    };
}

void TfmMain::connectControls() {
    auto& u = *ui_;
    connect(u.rbLeftAuto, &QRadioButton::clicked, this, [this] { rbLeftAutoClick(); });
    connect(u.rbRightAuto, &QRadioButton::clicked, this, [this] { rbRightAutoClick(); });
    connect(u.rbLeftManual, &QRadioButton::clicked, this, [this] { rbLeftManualClick(); });
    connect(u.rbRightManual, &QRadioButton::clicked, this, [this] { rbRightManualClick(); });
    connect(u.rbLeftDisable, &QCheckBox::clicked, this,
            [this](bool on) { rbLeftDisableClick(on); });
    connect(u.rbRightDisable, &QCheckBox::clicked, this,
            [this](bool on) { rbRightDisableClick(on); });
    connect(u.bLRecord, &TImgBtn::clicked, this, [this] { bLRecordClick(); });
    connect(u.bRRecord, &TImgBtn::clicked, this, [this] { bRRecordClick(); });
    connect(u.rbLeftListen, &QCheckBox::clicked, this, [this] { Listen(); });
    connect(u.Img_AudioLib, &TImgBtn::clicked, this, [this] { btnJournalClick(); });
    connect(u.Img_Settings, &TImgBtn::clicked, this, [this] { btnSetupClick(); });
    connect(u.Img_about, &TImgBtn::clicked, this, [this] { btnAboutClick(); });
}

void TfmMain::rbLeftAutoClick() {
    controller_->setMode(Slot::Left, SlotMode::Automatic);
}
void TfmMain::rbRightAutoClick() {
    controller_->setMode(Slot::Right, SlotMode::Automatic);
}
void TfmMain::rbLeftManualClick() {
    controller_->setMode(Slot::Left, SlotMode::Manual);
}
void TfmMain::rbRightManualClick() {
    controller_->setMode(Slot::Right, SlotMode::Manual);
}
void TfmMain::rbLeftDisableClick(bool ticked) {
    controller_->setDisabled(Slot::Left, ticked);
}
void TfmMain::rbRightDisableClick(bool ticked) {
    controller_->setDisabled(Slot::Right, ticked);
}
void TfmMain::bLRecordClick() {
    controller_->toggleRecord(Slot::Left);
}
void TfmMain::bRRecordClick() {
    controller_->toggleRecord(Slot::Right);
}

void TfmMain::setWindows(TfmSetup* setup, TfmRecords* records) {
    fmSetup = setup;
    fmRecords = records;
}

bool TfmMain::FormCreate() {
    // With no input device the start stops here, before settings are read; the caller gets false.
    if (parts_.waves.waveInCount() == 0) {
        MessageBox::error(this, tr(kNoDevice));
        return false;
    }
    // -1 means no device chosen; resolveDevice replaces it from settings, the device count or the
    // chooser.
    DeviceID = -1;
    setCaptionsAndHints();
    // Defaults come before LoadSettings, so the stored values applied there can replace them.
    controller_->thresholds.SetDefaultThresholds();
    if (!LoadSettings()) {
        return false;
    }
    findMicrophone();
    setUpCharts();
    // The microphone line is saved and muted before capture starts; FormClose and applyMixerDevice
    // restore it.
    microphone_->keepAndMute();  // nothing is monitored at start
    controller_->captureStarted();
    // A failed start does not end the start-up: the window opens with the not-capturing notes
    // shown.
    if (!Audio1->Recorder().Start()) {
        showStartFailed();
    }
    // From here on, FormClose restores and saves and applyMixerDevice moves the microphone line.
    started_ = true;
    setWindowTitle(kCaption);
    // Without a usable records folder the tray icon and button pictures are skipped, so TrayIcon
    // is not made and changeEvent and FormClose pass it by.
    if (!makeRecordsFolder()) {
        return true;  // the window opens as far as it has been set up
    }
    setFixedHeight(kClientHeight);
    MessageBox::setApplicationTitle(QStringLiteral("Morrigalstane v1.0"));
    TrayIcon = createTrayIcon(this, {[this] { Show1Click(); }, [this] { btnJournalClick(); },
                                     [this] { Exit1Click(); }, [this] { RestoreFromTray(); }});
    copyRightArtwork();
    loadButtonPictures();
    // Tag 1 marks a button showing stop pictures, as showRecordButton sets it.
    setRecordButtonPictures(Slot::Left, ui_->bLRecord->tag() == 1);
    setRecordButtonPictures(Slot::Right, ui_->bRRecord->tag() == 1);
    return true;
}

// The record button stands right of its "manual" radio; a longer caption
// (English) moves the button right, up to a gap before the boxes beside
// it, then the radio left, but never onto the group's frame.
void TfmMain::keepApart(QAbstractButton* radio, QWidget* button, int limit) {
    // Example: radio at x 20 with width 80 needs x 104; a button at 100 with width 40 and limit
    // 140 can go only to min(104, 140-4-40) = 96, so over = 8 and the radio moves to max(6, 12) =
    // 12.
    constexpr int kGap = 4;
    constexpr int kFrame = 6;
    const int need = radio->x() + radio->sizeHint().width() + kGap;
    if (button->x() >= need) {
        return;
    }
    button->move(std::min(need, limit - kGap - button->width()), button->y());
    const int over = need - button->x();
    if (over > 0) {
        radio->move(std::max(kFrame, radio->x() - over), radio->y());
    }
}

void TfmMain::setCaptionsAndHints() {
    auto& u = *ui_;
    const QString group = tr(" 录音模式 ");
    const QString autoHint = tr("如果声音级别达到指定值（在设置窗口）自动启动录音");
    const QString manualHint = tr("当点击开始按钮时启动录音");
    const QString listenHint = tr("立即播放麦克风输入");
    const QString disableHint = tr("将不录制该声道声音");
    for (QGroupBox* g : {u.gbLeftRecord, u.gbRightRecord}) {
        g->setTitle(group);
    }
    for (QAbstractButton* b : {(QAbstractButton*)u.rbLeftAuto, (QAbstractButton*)u.rbRightAuto}) {
        b->setText(tr("自动"));
        b->setToolTip(autoHint);
    }
    for (QAbstractButton* b :
         {(QAbstractButton*)u.rbLeftManual, (QAbstractButton*)u.rbRightManual}) {
        b->setText(tr("手动"));
        b->setToolTip(manualHint);
    }
    for (QAbstractButton* b :
         {(QAbstractButton*)u.rbLeftListen, (QAbstractButton*)u.rbRightListen}) {
        b->setText(tr("监听"));
        b->setToolTip(listenHint);
    }
    for (QAbstractButton* b :
         {(QAbstractButton*)u.rbLeftDisable, (QAbstractButton*)u.rbRightDisable}) {
        b->setText(tr("关闭声道"));
        b->setToolTip(disableHint);
    }
    // Runs after the captions are set because sizeHint depends on the text; the listen box's x is
    // the right limit.
    keepApart(u.rbLeftManual, u.bLRecord, u.rbLeftListen->x());
    keepApart(u.rbRightManual, u.bRRecord, u.rbRightListen->x());
    u.Img_AudioLib->setToolTip(tr("全部的录制保存在这里"));
    u.Img_Settings->setToolTip(tr("常规程序设置"));
    u.Img_about->setToolTip(tr("关于窗口"));
    u.LCDRightTime->setToolTip(tr("右声道录音时间"));
    u.Image2->setToolTip(tr("声音级别"));
    u.LChart->setToolTip(tr("声音级别"));
}

// ---- settings -------------------------------------------------------------

bool TfmMain::LoadSettings() {
    const RecorderSettings r = RecorderSettings::read(parts_.settings);
    // A missing stereo value is the first run and asks; a stored false gives mono; a stored true
    // keeps the stereo set in setUpAudio.
    if (!r.stereo) {
        Audio1->Recorder().setChannels(askFirstRun() ? TChannels::Stereo : TChannels::Mono);
    } else if (!*r.stereo) {
        Audio1->Recorder().setChannels(TChannels::Mono);
    }
    // May open the device chooser; false aborts FormCreate.
    if (!resolveDevice(r.deviceId)) {
        return false;
    }
    r.applyTo(*controller_);
    showFlags(r);
    controller_->setFormat(r.format);
    applySound(r.sound);
    // Settings values that were refused are only printed, not shown in the window.
    for (const QString& line : r.refused) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }
    command_ = r.makeCommand(
        *controller_, counters_,
        [this](RecordingCommand::Failure kind, const QString& text) { commandFailed(kind, text); });
    setUpRetention();
    // Applies DeviceID to the audio and mixer devices and sets the width for the chosen channel
    // count.
    ApplyChannelMode();
    return true;
}

// Capture, pre-roll, journals and files from now on; the recorder is
// stopped and no recording runs.
void TfmMain::applySound(const SampleFormat& sound) {
    Audio1->Recorder().setSound(sound);
    controller_->setSound(sound);
}

// Retention's sweeps: at start, after each kept recording and hourly; the
// library window follows the removals.
void TfmMain::setUpRetention() {
    // The sweeper and the hourly timer are made once; later calls only reload the rules and sweep.
    if (!sweeper_) {
        sweeper_ = std::make_unique<retention::Sweeper>(parts_.library);
        sweeper_->onSwept = [this](const retention::Outcome& o) {
            counters_.swept(o);
            if (o.removed > 0) {
                std::fprintf(stderr, "%s\n",
                             tr("保留规则：删除了 %1 个录音，释放 %2 MB")
                                 .arg(o.removed)
                                 .arg(o.freed / 1e6, 0, 'f', 1)
                                 .toLocal8Bit()
                                 .constData());
            }
            // The warning shows once each time the state begins; the flag drops when a sweep finds
            // more than protected recordings left.
            if (o.onlyProtectedLeft && !protectedOnlyShown_) {
                MessageBox::errorNonBlocking(this, tr(kOnlyProtected));
            }
            protectedOnlyShown_ = o.onlyProtectedLeft;
        };
        hourlySweep_ = new QTimer(this);
        connect(hourlySweep_, &QTimer::timeout, this, [this] { requestSweep(); });
        hourlySweep_->start(std::chrono::hours(1));
    }
    const RetentionValues v = RecorderSettings::readRetention(parts_.settings);
    sweeper_->setRules(
        retention::Rules::fromSettings(v.keepDays, v.keepGB, v.minFreeMB, v.keepCommented));
    requestSweep();
}

void TfmMain::requestSweep() {
    // Sweeps only when a records folder is set and the library is on that same folder, so a
    // library opened elsewhere is never swept.
    if (!parts_.recordsDir.isEmpty() && parts_.library.recordsDir() == parts_.recordsDir) {
        sweeper_->request(parts_.dateTime.now());
    }
}

// Every failure goes to stderr; the window shows the first of each kind only,
// so a broken upload does not bury it in boxes.
void TfmMain::commandFailed(RecordingCommand::Failure kind, const QString& text) {
    std::fprintf(stderr, "%s\n", tr("录音后的命令：%1").arg(text).toLocal8Bit().constData());
    using F = RecordingCommand::Failure;
    // insert(...).second is false when this kind was shown before; failures at exit or after close
    // are printed only.
    if (closed_ || kind == F::StoppedAtExit || kind == F::NotRunAtExit ||
        !commandFailuresShown_.insert(kind).second) {
        return;
    }
    MessageBox::errorNonBlocking(
        this, tr(kind == F::NotStarted ? kCommandNotStarted : kCommandFailed).arg(text));
}

// Yes: two channels; No: one; closing the box leaves two.
bool TfmMain::askFirstRun() {
    // Only an explicit No gives mono; Yes and a closed box both return true.
    return MessageBox::ask(this, tr(kFirstRun)) != MessageBox::Answer::No;
}

bool TfmMain::resolveDevice(std::optional<int32_t> stored) {
    if (stored) {
        DeviceID = *stored;
    }
    const int n = static_cast<int>(parts_.waves.waveInCount());
    // A stored id past the last device resets: stored 3 with two devices (last id 1) gives -1.
    if (DeviceID >= 0 && DeviceID > n - 1) {
        DeviceID = -1;
    }
    // With one device it is used whatever was stored.
    if (n == 1) {
        DeviceID = 0;
    }
    if (DeviceID == -1) {
        const int chosen = TfmDevices::choose(WaveInDeviceNames(parts_.waves), DeviceID, nullptr);
        // A negative result means nothing was picked, and DeviceID stays -1.
        if (chosen >= 0) {
            DeviceID = chosen;
        }
    }
    if (DeviceID == -1) {
        MessageBox::error(this, tr(kNoDeviceChosen));
        return false;
    }
    return true;
}

// The boxes show the flags the controller was given.
void TfmMain::showFlags(const RecorderSettings& r) {
    auto& u = *ui_;
    QAbstractButton* const disable[] = {u.rbLeftDisable, u.rbRightDisable};
    QAbstractButton* const manual[] = {u.rbLeftManual, u.rbRightManual};
    for (int i = 0; i < 2; ++i) {
        // Boxes are only ticked, never unticked, so unset flags leave the boxes as the form made
        // them.
        if (r.disabled[i]) {
            disable[i]->setChecked(true);
        }
        if (r.manual[i]) {
            manual[i]->setChecked(true);
        }
    }
}

void TfmMain::SaveSettings() {
    SettingsStore& s = parts_.settings;
    auto& u = *ui_;
    RecorderSettings r;
    r.stereo = channels() == TChannels::Stereo;
    r.disabled = {u.rbLeftDisable->isChecked(), u.rbRightDisable->isChecked()};
    r.manual = {u.rbLeftManual->isChecked(), u.rbRightManual->isChecked()};
    r.thresholds = controller_->thresholds;
    r.preRollMs = controller_->preRollMs();
    r.deviceId = DeviceID;
    r.write(s);
    // A failed sync goes to standard error and to a non-blocking box; the settings in memory are
    // kept.
    if (!s.sync()) {
        const QString text = tr(kSettingsNotSaved).arg(QDir::toNativeSeparators(s.location()));
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        MessageBox::errorNonBlocking(this, text);
    }
}

void TfmMain::ApplyChannelMode() {
    auto& u = *ui_;
    Audio1->setAudioDeviceID(DeviceID);
    applyMixerDevice();
    const bool mono = channels() == TChannels::Mono;
    setFixedWidth(mono ? kMonoWidth : kStereoWidth);
    // Channels are split only in stereo.
    Audio1->Recorder().setSplitChannels(!mono);
    u.Label2->setText(mono ? tr("单声道\n声道") : tr("左\n声道"));
    u.LCDLeftTime->setToolTip(mono ? tr("录音时间") : tr("左声道录音时间"));
    u.RChart->setSweepEnabled(!mono);
    // The two right-hand pictures are pinned to the new right edge after the width changes,
    // Image14 just left of Image16.
    u.Image16->move(width() - u.Image16->width(), u.Image16->y());
    u.Image14->move(width() - u.Image14->width() - u.Image16->width(), u.Image14->y());
}

// The mixer is the card of the wave-in device (the mapper's is the default
// device, mixer 0). A device chosen while running takes the microphone line
// with it: the old line gets the user's values back first.
void TfmMain::applyMixerDevice() {
    // Ids outside 0..9, including -1, use mixer 0.
    const int id = DeviceID >= 0 && DeviceID <= 9 ? DeviceID : 0;
    // With an unchanged mixer the microphone line is left alone, so the user's values are not
    // restored and taken again.
    if (id == Audio1->MixerDeviceID()) {
        return;
    }
    // Before FormCreate has started capture, FormCreate itself finds and mutes the line, so
    // nothing is done here.
    if (started_) {
        microphone_->restore();
    }
    Audio1->setMixerDeviceID(id);
    if (started_) {
        findMicrophone();
        microphone_->keepAndMute();
        // Monitoring is set again on the new line from the listen boxes' current ticks.
        Listen();
    }
}

// ---- start-up helpers -----------------------------------------------------

void TfmMain::findMicrophone() {
    microphone_->find([this](const QString& code) {
        MessageBox::plain(this, tr(kMixerFailed).arg(Audio1->MixerDeviceID()).arg(code));
    });
    const QString hint = tr(kMonitorUnavailable);
    for (QWidget* w : {(QWidget*)ui_->rbLeftListen, (QWidget*)ui_->rbRightListen}) {
        // A box carrying this exact hint was disabled here, so only such boxes are re-enabled;
        // others keep what setSlotControlsEnabled gave them.
        if (!microphone_->present()) {
            w->setEnabled(false);
            w->setToolTip(hint);
        } else if (w->toolTip() == hint) {
            w->setEnabled(true);  // the line of a device chosen while running
            w->setToolTip(QString());
        }
    }
}

void TfmMain::setUpCharts() {
    const QColor colour = ProgramLook::windowColour();
    ui_->LChart->clearPoints();
    ui_->RChart->clearPoints();
    for (int i = 0; i < TChart::kPoints; ++i) {
        // The left chart starts with random levels 0..29 and the right one flat.
        ui_->LChart->addPoint(std::rand() % 30, colour);
        ui_->RChart->addPoint(0, colour);
    }
    // -1 is kept until showChartPoint gives a real point.
    ui_->LChart->setSweepPoint(-1);
    ui_->RChart->setSweepPoint(-1);
}

bool TfmMain::makeRecordsFolder() {
    // Nothing to do when the folder is usable and the controller already records into it.
    if (RecordsFolder::usable(parts_.recordsDir) &&
        controller_->recordsDir() == parts_.recordsDir) {
        return true;
    }
    // Never anywhere else: nothing is recorded without the folder.
    controller_->setRecordsDir({});
    // With no folder configured, the message names the folder RecordsFolder::wanted gives.
    const QString dir = parts_.recordsDir.isEmpty() ? RecordsFolder::wanted({}) : parts_.recordsDir;
    MessageBox::error(
        this, tr(kNoFolder).arg(QDir::toNativeSeparators(dir), RecordsFolder::problem(dir)));
    return false;
}

void TfmMain::reportRecovery(const journal::Recovery& r) {
    QStringList lines;
    // Each part is added only when its count is above zero; with both zero no box is shown.
    if (r.recordings > 0) {
        lines << tr(kRecovered)
                     .arg(r.recordings)
                     .arg(r.interrupted.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    if (r.listed > 0) {
        lines << tr(kListed).arg(r.listed);
    }
    if (!lines.isEmpty()) {
        MessageBox::Request box;  // blocks no window, as the library notes
        box.parent = nullptr;
        box.title = MessageBox::infoTitle();
        box.text = lines.join(u'\n');
        box.icon = MessageBox::Icon::Information;
        box.blocking = false;
        MessageBox::show(box);
    }
}

void TfmMain::copyRightArtwork() {
    auto& u = *ui_;
    // The right channel reuses the left side's pictures, so both sides look alike.
    u.Image3->setPixmap(u.Image2->pixmap());
    u.RChart->setBackground(u.LChart->background());
    u.imgRightChannel->setPixmap(u.imgLeftChannel->pixmap());
    u.imgRightChannel2->setPixmap(u.imgLeftChannel2->pixmap());
}

void TfmMain::loadButtonPictures() {
    struct Pictures {
        TImgBtn* button;
        const char* normal;
        const char* high;
        const char* down;
    };
    const Pictures table[] = {
        {ui_->Img_AudioLib, "button_library_normal", "button_library_high", "button_library_down"},
        {ui_->Img_Settings, "button_settings_normal", "button_settings_high",
         "button_settings_down"},
        {ui_->Img_about, "button_about_normal", "button_about_high", "button_about_down"},
    };
    for (const Pictures& p : table) {
        p.button->setPicture(ProgramLook::picture(p.normal));
        // Both setPicture and setPic get the normal picture.
        p.button->setPic(ProgramLook::picture(p.normal));
        p.button->setPicUp(ProgramLook::picture(p.high));
        p.button->setPicDown(ProgramLook::picture(p.down));
    }
}

void TfmMain::setRecordButtonPictures(Slot slot, bool showStop) {
    TImgBtn* b = slot == Slot::Left ? ui_->bLRecord : ui_->bRRecord;
    const char* normal = showStop ? "BUTTON_STOP_NORMAL" : "BUTTON_START_NORMAL";
    b->setPicture(ProgramLook::picture(normal));
    b->setPic(ProgramLook::picture(normal));
    b->setPicUp(ProgramLook::picture(showStop ? "BUTTON_STOP_HIGH" : "BUTTON_START_HIGH"));
    b->setPicDown(ProgramLook::picture(showStop ? "BUTTON_STOP_DOWN" : "BUTTON_START_DOWN"));
}

// ---- close ----------------------------------------------------------------

void TfmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
    QApplication::quit();
}

void TfmMain::FormClose() {
    // Guards the second call: closeEvent runs it, and close from endSession or the tray leads to
    // closeEvent again.
    if (closed_) {
        return;
    }
    closed_ = true;
    if (!started_) {
        // closed_ is already set, so commandFailed stays quiet even here.
        return;  // the start-up was abandoned: nothing to restore or save
    }
    microphone_->restore();
    ui_->LeftIndicator->setActive(false);
    ui_->RightIndicator->setActive(false);
    // Closed while the library is open (logout, a stop signal): the library
    // window closes the normal way, which keeps the user's edits.
    if (fmRecords && fmRecords->isVisible()) {
        fmRecords->done(QDialog::Accepted);
    }
    // Capture stops before the recordings are finished, then the encoder is drained, the sweeper
    // is let finish and the library saves are awaited, so the last recordings are written and
    // listed before the program ends.
    Audio1->Recorder().Stop();
    controller_->FinishAllRecordings();
    encoder_->drain();
    if (sweeper_) {
        sweeper_->waitIdle();  // a sweep's removals reach the list before its last save
    }
    parts_.library.waitForSaves();  // the last recordings are listed before the end
    if (command_) {
        // The command finishes after the library saves; its failures at exit are printed, not
        // shown.
        command_->finish();
    }
    SaveSettings();
    if (TrayIcon) {
        TrayIcon->hide();
    }
}

void TfmMain::endSession() {
    close();
}

void TfmMain::deviceLost(const QString& text) {
    // Capture has stopped: keep what was recorded so far.
    controller_->FinishAllRecordings();
    showCapturing(false);
    ++counters_.deviceLosses;
    counters_.deviceLost = true;
    MessageBox::errorNonBlocking(this, text);
}

// ---- window actions ---------------------------------------------------------

void TfmMain::btnJournalClick() {
    if (!fmRecords) {
        return;
    }
    fmRecords->execOpen();
}

void TfmMain::btnSetupClick() {
    if (fmSetup) {
        fmSetup->showSetup();
    }
}

void TfmMain::btnAboutClick() {
    TfmAbout::showAbout(this);
}

void TfmMain::RestoreFromTray() {
    setVisible(true);
    Show1Click();
}

void TfmMain::Show1Click() {
    showNormal();
    raise();
    activateWindow();
}

void TfmMain::Exit1Click() {
    close();
}

// Minimised, the window is reached through the notification-area icon;
// without a notification area it keeps its taskbar entry.
void TfmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    if (isMinimized() && TrayIcon && QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hiding is queued so it happens after the state-change handling returns; without a tray
        // the window only minimises.
        QMetaObject::invokeMethod(
            this, [this] { hide(); }, Qt::QueuedConnection);
    }
}

void TfmMain::Listen() {
    microphone_->listen(ui_->rbLeftListen->isChecked(), ui_->rbRightListen->isChecked(),
                        channels() == TChannels::Mono);
}

// ---- RecordingView ----------------------------------------------------------

void TfmMain::showLevels(int32_t left, int32_t right, bool rightPresent) {
    ui_->LeftIndicator->setValue(left);
    shownLevels_[0] = left;
    // In mono the right level is not updated, and liveStatus is told the channel count.
    if (rightPresent) {
        ui_->RightIndicator->setValue(right);
        shownLevels_[1] = right;
    }
}

web::LiveStatus TfmMain::liveStatus() const {
    return liveStatusOf(*controller_, shownLevels_, channels() == TChannels::Stereo);
}

void TfmMain::showChartPoint(int point, int32_t left, int32_t right) {
    ui_->LChart->setPoint(point, left);
    ui_->RChart->setPoint(point, right);
    ui_->LChart->setSweepPoint(point);
    ui_->RChart->setSweepPoint(point);
}

void TfmMain::showElapsed(Slot slot, const QString& text) {
    (slot == Slot::Left ? ui_->LCDLeftTime : ui_->LCDRightTime)->setCaption(text);
}

void TfmMain::showLamp(Slot slot, Lamp lamp) {
    const bool left = slot == Slot::Left;
    if (lamp != Lamp::Hidden) {
        // Any lamp other than Hidden means a new recording runs, so that side's drop note goes.
        dropNote_[left ? 0 : 1]->hide();  // a new recording runs
    }
    (left ? ui_->imgLeftChannel : ui_->imgRightChannel)->setVisible(lamp == Lamp::Bright);
    (left ? ui_->imgLeftChannel2 : ui_->imgRightChannel2)->setVisible(lamp == Lamp::Dark);
}

void TfmMain::showRecordButton(Slot slot, bool visible, bool stopPictures) {
    TImgBtn* b = slot == Slot::Left ? ui_->bLRecord : ui_->bRRecord;
    // The tag records which pictures are shown; FormCreate reads it.
    b->setTag(stopPictures ? 1 : 0);
    setRecordButtonPictures(slot, stopPictures);
    b->setVisible(visible);
}

void TfmMain::setSlotControlsEnabled(Slot slot, bool enabled) {
    auto& u = *ui_;
    const bool left = slot == Slot::Left;
    (left ? u.rbLeftAuto : u.rbRightAuto)->setEnabled(enabled);
    (left ? u.rbLeftManual : u.rbRightManual)->setEnabled(enabled);
    (left ? u.bLRecord : u.bRRecord)->setEnabled(enabled);
    // Without a microphone line the listen boxes stay disabled whatever is asked.
    if (microphone_->present()) {
        (left ? u.rbLeftListen : u.rbRightListen)->setEnabled(enabled);
    }
}

// Beside the time of each channel, over the window's bottom picture.
void TfmMain::makeDropNotes() {
    // Fixed places, left and right, in window coordinates.
    const QRect places[] = {{83, 196, 75, 42}, {394, 196, 75, 42}};
    for (int i = 0; i < 2; ++i) {
        auto* note = new QLabel(this);
        note->setObjectName(i == 0 ? QStringLiteral("lblLeftDropped")
                                   : QStringLiteral("lblRightDropped"));
        note->setGeometry(places[i]);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        note->setStyleSheet(QStringLiteral("color: #ffd070;"));
        note->hide();
        note->raise();
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        // Single-shot and restarted by showDropped, so each new drop is shown for the full 6000
        // ms.
        timer->setInterval(kDropNoteMs);
        connect(timer, &QTimer::timeout, note, &QLabel::hide);
        dropNote_[i] = note;
        dropNoteTimer_[i] = timer;
    }
    TChart* charts[] = {ui_->LChart, ui_->RChart};
    for (int i = 0; i < 2; ++i) {
        // A child of its chart covering the whole chart; showCapturing shows both together.
        auto* note = new QLabel(charts[i]);
        note->setObjectName(i == 0 ? QStringLiteral("lblLeftNotCapturing")
                                   : QStringLiteral("lblRightNotCapturing"));
        note->setGeometry(charts[i]->rect());
        note->setAlignment(Qt::AlignCenter);
        note->setStyleSheet(QStringLiteral("color: #ff8060; font-weight: bold;"));
        note->setText(tr(kNotCapturing));
        note->hide();
        notCapturing_[i] = note;
    }
}

void TfmMain::showDropped(Slot slot, const DroppedRecording& dropped) {
    const int i = slot == Slot::Right ? 1 : 0;
    dropNote_[i]->setText(tr(kDroppedNote));
    dropNote_[i]->setToolTip(
        tr(kDroppedHint)
            .arg(ChannelController::elapsedText(dropped.lengthMs / 1000),
                 ChannelController::elapsedText(static_cast<uint32_t>(dropped.minimumSeconds))));
    dropNote_[i]->show();
    dropNoteTimer_[i]->start();
}

void TfmMain::showError(const QString& text, const QString& caption) {
    MessageBox::errorNonBlocking(this, text, caption);
}

void TfmMain::showNote(const QString& text) {
    MessageBox::Request box;
    box.parent = this;
    box.title = MessageBox::infoTitle();
    box.text = text;
    box.icon = MessageBox::Icon::Information;
    box.blocking = false;
    MessageBox::show(box);
}

// ---- RecordingSink ----------------------------------------------------------

void TfmMain::AddEntry(const QString& fileName, const QString& date, const QString& time,
                       const QString& length, int channel) {
    // A sweep follows only when the library kept the entry and the sweeper exists.
    if (parts_.library.AddKeptRecording(fileName, date, time, length, channel) && sweeper_) {
        requestSweep();
    }
}

// On the library's worker: a large library never holds capture up.
void TfmMain::SaveDatabase() {
    parts_.library.SaveDatabaseInBackground();
}

// ---- settings dialogs -------------------------------------------------------

SetupHost& TfmMain::setupHost() {
    return setup_;
}

TChannels TfmMain::channels() const {
    return Audio1->Recorder().Channels();
}

// The box keeps its first line and adds what failed and what to try; the
// charts say that nothing is captured until a start succeeds.
void TfmMain::showStartFailed() {
    showCapturing(false);
    // The device is read back from Audio1 so the message names the device that was actually tried.
    const int device = Audio1->AudioDeviceID();
    const QString detail =
        tr(kStartFailedDetail)
            .arg(QString::number(device), WaveInDeviceNames(parts_.waves).value(device),
                 Audio1->ErrorText());
    std::fprintf(stderr, "%s\n", detail.toLocal8Bit().constData());
    ShowStartFailed(this, detail);
}

void TfmMain::showCapturing(bool capturing) {
    // Both notes follow the one flag, in mono too.
    for (QLabel* note : notCapturing_) {
        note->setVisible(!capturing);
    }
}
