/*
 * Runs the settings dialog against a SetupHost. prepare() copies the host's values into the
 * controls and remembers what it showed; on any close, FormClose writes back only what differs
 * from that. Pre-roll, format, autostart and retention are stored directly. A change of channel
 * mode or sample format stops and restarts capture, and is skipped entirely when a recording was
 * running at prepare time. The threshold buttons edit one four-value slice of the host's twelve
 * thresholds in TfmPorog. The device button uses TfmDevices and restarts capture only for a
 * different device.
 */
#include "app/dialogs/TfmSetup.h"

#include <QComboBox>
#include <QStyle>
#include <cmath>

#include "app/dialogs/TfmDevices.h"
#include "app/dialogs/TfmPorog.h"
#include "ui/DialogLook.h"
#include "ui_TfmSetup.h"

namespace {
// Top of the defaults button in each mode; stereo shows one more button, the right-channel one.
constexpr int kDefaultsTopMono = 54;
constexpr int kDefaultsTopStereo = 86;
// Where each set begins among the twelve values (L, R, M; Start first).
constexpr int kLeftSet = 0;
// The twelve values split as left 0..3, right 4..7 and single-channel 8..11.
constexpr int kRightSet = 4;
constexpr int kSingleSet = 8;
}  // namespace

TfmSetup::TfmSetup(SetupHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::TfmSetup>()) {
    ui_->setupUi(this);
    ApplyDialogLook(this);
    ui_->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));

    connect(ui_->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->porogLeftBtn, &QPushButton::clicked, this, &TfmSetup::porogLeftBtnClick);
    connect(ui_->porogRightBtn, &QPushButton::clicked, this, &TfmSetup::porogRightBtnClick);
    connect(ui_->porogDefaults, &QPushButton::clicked, this, &TfmSetup::porogDefaultsClick);
    connect(ui_->btnDevice, &QPushButton::clicked, this, &TfmSetup::btnDeviceClick);
    connect(ui_->btnMic, &QPushButton::clicked, this, &TfmSetup::btnMicClick);
    for (auto kind :
         {RecordingFormat::Kind::Wav, RecordingFormat::Kind::Flac, RecordingFormat::Kind::Opus}) {
        // Each item carries its Kind as an int, which prepareFormat finds with findData and
        // chosenFormat reads back.
        ui_->cbFormat->addItem(RecordingFormat{kind}.name().toUpper(), static_cast<int>(kind));
    }
    // The numeric rate and bit count are the item data, matched against the host's SampleFormat.
    for (int rate : {8000, 16000, 48000}) {
        ui_->cbSampleRate->addItem(QStringLiteral("%1 Hz").arg(rate), rate);
    }
    for (int bits : {8, 16}) {
        ui_->cbSampleBits->addItem(QString::number(bits), bits);
    }
    // The bitrate box stays enabled only while Opus is chosen, following every change of the
    // format box.
    connect(ui_->cbFormat, &QComboBox::currentIndexChanged, this, [this] {
        ui_->seOpusBitrate->setEnabled(chosenFormat().kind == RecordingFormat::Kind::Opus);
    });
}

TfmSetup::~TfmSetup() = default;

int TfmSetup::showSetup() {
    // prepare must run before each exec, because FormClose compares the controls with the values
    // it records.
    prepare();
    return exec();
}

void TfmSetup::prepare() {
    const bool stereo = host_.channels() == TChannels::Stereo;
    // 1. No mode change while a channel records.
    modeLocked_ = host_.anyRecording();
    ui_->pMono->setEnabled(!modeLocked_);
    ui_->pStereo->setEnabled(!modeLocked_);
    // 2. The current mode.
    (stereo ? ui_->pStereo : ui_->pMono)->setChecked(true);
    // 3.-5. The right set exists only with two channels.
    ui_->porogRightBtn->setVisible(stereo);
    const QRect place = ui_->porogDefaults->geometry();
    // Only the top changes; the button keeps its x.
    ui_->porogDefaults->move(place.x(), stereo ? kDefaultsTopStereo : kDefaultsTopMono);
    ui_->porogLeftBtn->setText(stereo ? tr("左") : tr("单声"));
    ui_->porogRightBtn->setText(tr("右"));
    // 6. A choice only when there is more than one device.
    ui_->btnDevice->setVisible(host_.waveInCount() > 1);
    // Pre-roll, beside the threshold buttons; shown in tenths of a second.
    ui_->sePreRoll->setValue(host_.preRollMs() / 1000.0);
    // Read back from the box, not the host, so the comparison at close is against what the box
    // actually holds after its own rounding.
    shownPreRoll_ = ui_->sePreRoll->value();
    shownAutostart_ = host_.autostart();
    ui_->cbAutostart->setChecked(shownAutostart_);
    ui_->sePreRoll->setToolTip(tr("自动录音时保留开始前的这段声音"));
    prepareFormat();
    prepareSound();
    showRetention();
    // 7. Captions.
    ui_->pMono->setText(tr("1 声道。单声道"));
    ui_->pStereo->setText(tr("2 声道。立体声"));
    ui_->pRecord->setTitle(tr(" 录音 "));
}

// The format of the recordings that start from now on.
void TfmSetup::prepareFormat() {
    shownFormat_ = host_.recordingFormat();
    ui_->cbFormat->setCurrentIndex(ui_->cbFormat->findData(static_cast<int>(shownFormat_.kind)));
    ui_->seOpusBitrate->setValue(shownFormat_.opusKbps);
    ui_->seOpusBitrate->setEnabled(shownFormat_.kind == RecordingFormat::Kind::Opus);
    ui_->cbFormat->setToolTip(tr("新录音保存为此格式"));
    ui_->seOpusBitrate->setToolTip(tr("Opus 录音的码率（kbit/s）"));
}

RecordingFormat TfmSetup::chosenFormat() const {
    RecordingFormat f;
    f.kind = static_cast<RecordingFormat::Kind>(ui_->cbFormat->currentData().toInt());
    f.opusKbps = ui_->seOpusBitrate->value();
    return f;
}

// The sound of capture and of the recordings that start from now on; like
// the mode, not changed while a channel records.
void TfmSetup::prepareSound() {
    shownSound_ = host_.sound();
    ui_->cbSampleRate->setCurrentIndex(ui_->cbSampleRate->findData(shownSound_.rate));
    ui_->cbSampleBits->setCurrentIndex(ui_->cbSampleBits->findData(shownSound_.bits));
    ui_->cbSampleRate->setEnabled(!modeLocked_);
    ui_->cbSampleBits->setEnabled(!modeLocked_);
    ui_->cbSampleRate->setToolTip(tr("每秒采样数；设备不支持时由程序转换"));
    ui_->cbSampleBits->setToolTip(tr("每个采样的位数：16 位声音更清楚，文件大一倍"));
}

SampleFormat TfmSetup::chosenSound() const {
    return {ui_->cbSampleRate->currentData().toInt(), ui_->cbSampleBits->currentData().toInt()};
}

void TfmSetup::done(int result) {
    // QDialog routes both accept and reject through done(), so FormClose runs on every close,
    // including a cancel.
    FormClose();
    QDialog::done(result);
}

void TfmSetup::FormClose() {
    // A value the user did not touch stays as stored, to the millisecond.
    if (ui_->sePreRoll->value() != shownPreRoll_) {
        // Seconds back to rounded milliseconds: 2.5 becomes 2500.
        host_.setPreRollMs(static_cast<int>(std::lround(ui_->sePreRoll->value() * 1000)));
    }
    const RecordingFormat format = chosenFormat();
    if (format.kind != shownFormat_.kind || format.opusKbps != shownFormat_.opusKbps) {
        host_.setRecordingFormat(format);
    }
    if (ui_->cbAutostart->isChecked() != shownAutostart_) {
        host_.setAutostart(ui_->cbAutostart->isChecked());
    }
    const RetentionValues chosen{ui_->seKeepDays->value(), ui_->seKeepGB->value(),
                                 ui_->seMinFreeMB->value(), ui_->cbKeepCommented->isChecked()};
    // Only operator== is used to compare retention values, hence the negation.
    if (!(chosen == shownRetention_)) {
        host_.setRetention(chosen);
    }
    if (modeLocked_) {
        // When locked, the mode and sound controls were disabled, so only the values above are
        // applied.
        return;
    }
    std::optional<TChannels> mode;
    // Comparing with the host's current mode leaves mode empty when the checked button matches it.
    if (ui_->pMono->isChecked() && host_.channels() == TChannels::Stereo) {
        mode = TChannels::Mono;
    } else if (ui_->pStereo->isChecked() && host_.channels() == TChannels::Mono) {
        mode = TChannels::Stereo;
    }
    std::optional<SampleFormat> sound;
    if (const SampleFormat chosen = chosenSound(); !(chosen == shownSound_)) {
        sound = chosen;
    }
    // Otherwise capture goes on untouched.
    if (mode || sound) {
        restartCapture(mode, sound);
    }
}

void TfmSetup::showRetention() {
    shownRetention_ = host_.retention();
    ui_->seKeepDays->setValue(shownRetention_.keepDays);
    ui_->seKeepGB->setValue(shownRetention_.keepGB);
    ui_->seMinFreeMB->setValue(shownRetention_.minFreeMB);
    ui_->cbKeepCommented->setChecked(shownRetention_.keepCommented);
    ui_->seKeepDays->setToolTip(tr("删除开始时间早于这么多天的录音（0：不删除）"));
    ui_->seKeepGB->setToolTip(tr("全部录音超过这么多 GB 时删除最旧的录音（0：不删除）"));
    ui_->seMinFreeMB->setToolTip(tr("磁盘空闲空间少于这么多 MB 时删除最旧的录音（0：不删除）"));
}

void TfmSetup::restartCapture(std::optional<TChannels> mode, std::optional<SampleFormat> sound) {
    // A recording may have begun while the dialog was open: end it before
    // the buffers change shape, so it is kept whole instead of cut.
    if (host_.anyRecording()) {
        host_.finishRecordings();
    }
    // The order matters: the recorder stops before sound or channels change, since the host
    // accepts those only between stopRecorder and startRecorder.
    host_.stopRecorder();
    if (sound) {
        host_.setSound(*sound);
    }
    if (mode) {
        host_.setChannels(*mode);
        // After the channel change, the host hands the device to the engine and resizes the
        // window, which is then recentred.
        host_.applyChannelMode();
        host_.recentreHorizontally();
    }
    // A failed restart only shows the error box; the new settings stay in place.
    if (!host_.startRecorder()) {
        host_.showStartFailed();
    }
}

void TfmSetup::editThresholds(int first, const QString& caption, const QString& groupCaption) {
    ThresholdValues& t = host_.thresholds();
    // The set is four consecutive values: first 4 reads indices 4 through 7 as Start, Stop, Break
    // and Cancel.
    ThresholdSet set{t.at(first), t.at(first + 1), t.at(first + 2), t.at(first + 3)};
    // A cancel leaves all four stored values untouched.
    if (!TfmPorog::edit(set, caption, groupCaption, this)) {
        return;
    }
    // One whole value after another.
    t.at(first) = set.Start;
    t.at(first + 1) = set.Stop;
    t.at(first + 2) = set.Break;
    t.at(first + 3) = set.Cancel;
}

void TfmSetup::porogLeftBtnClick() {
    if (host_.channels() == TChannels::Stereo) {
        editThresholds(kLeftSet, tr("自动录音 (左)"), tr(" 左声道 "));
    } else {
        // In mono the single-channel set is edited, with no group caption.
        editThresholds(kSingleSet, tr("自动录音 (单声道)"), QString());
    }
}

void TfmSetup::porogRightBtnClick() {
    // This button is shown only in stereo, so the right set is edited only then.
    editThresholds(kRightSet, tr("自动录音 (右)"), tr(" 右声道 "));
}

void TfmSetup::porogDefaultsClick() {
    host_.setDefaultThresholds();
}

void TfmSetup::btnDeviceClick() {
    // The device in use is noted before the chooser opens, so a restart happens only when the
    // choice differs from it.
    const int noted = host_.deviceId();
    TfmDevices chooser(host_.waveInNames(), noted, this);
    if (chooser.exec() != QDialog::Accepted) {
        return;
    }
    const int chosen = chooser.chosenDevice();
    // The choice is stored even when it is the same device.
    host_.setDeviceId(chosen);
    // The same device: capture is not interrupted.
    if (chosen == noted) {
        return;
    }
    // For a new device capture is stopped, handed to the engine again and restarted.
    host_.stopRecorder();
    host_.applyChannelMode();
    if (!host_.startRecorder()) {
        host_.showStartFailed();
    }
}

void TfmSetup::btnMicClick() {
    // The success result from the host is ignored here.
    host_.openSoundSettings();
}
