/*
 * Carries out each settings-dialog request on the main window's controller, recorder and settings
 * store. The getters read from those objects directly. setRecordingFormat and setSound apply the
 * value and then write and sync the store. setRetention writes first and then has the window apply
 * it. setAutostart stores its flag only after the desktop change succeeded.
 */
#include "app/main/MainSetup.h"

#include <QCoreApplication>

#include "app/dialogs/SoundSettings.h"
#include "app/main/TfmMain.h"
#include "app/service/Autostart.h"
#include "app/settings/RecorderSettings.h"
#include "audio/DeviceNames.h"
#include "ui/DialogLook.h"
#include "ui/MessageBox.h"

namespace {

// The main window's text: the setting has always been its part.
const char* const kAutostartFailed = QT_TRANSLATE_NOOP("TfmMain", "无法更改登录时启动：%1");

}  // namespace

// True while either half records.
bool MainSetup::anyRecording() const {
    return window_.controller_->LeftRecording() || window_.controller_->RightRecording();
}

void MainSetup::finishRecordings() {
    window_.controller_->FinishAllRecordings();
}

TChannels MainSetup::channels() const {
    return window_.channels();
}

void MainSetup::setChannels(TChannels mode) {
    window_.Audio1->Recorder().setChannels(mode);
}

ThresholdValues& MainSetup::thresholds() {
    return window_.controller_->thresholds;
}

void MainSetup::setDefaultThresholds() {
    window_.controller_->thresholds.SetDefaultThresholds();
}

int MainSetup::preRollMs() const {
    return window_.controller_->preRollMs();
}

void MainSetup::setPreRollMs(int ms) {
    window_.controller_->setPreRollMs(ms);
}

RecordingFormat MainSetup::recordingFormat() const {
    return window_.controller_->format();
}

// Stored at once: the dialog's choice outlives a crash of the program.
void MainSetup::setRecordingFormat(const RecordingFormat& format) {
    // The controller takes the format before it is written, so the running capture and the store
    // agree even if the sync fails.
    window_.controller_->setFormat(format);
    RecorderSettings::writeFormat(window_.parts_.settings, format);
    window_.parts_.settings.sync();
}

SampleFormat MainSetup::sound() const {
    return window_.controller_->sound();
}

// Stored at once, as the format.
void MainSetup::setSound(const SampleFormat& sound) {
    window_.applySound(sound);
    RecorderSettings::writeSound(window_.parts_.settings, sound);
    window_.parts_.settings.sync();
}

RetentionValues MainSetup::retention() const {
    return RecorderSettings::readRetention(window_.parts_.settings);
}

// Written before setUpRetention runs. retention() reads from the store, not from the window.
void MainSetup::setRetention(const RetentionValues& values) {
    RecorderSettings::writeRetention(window_.parts_.settings, values);
    window_.setUpRetention();
}

int MainSetup::deviceId() const {
    return window_.DeviceID;
}

// Only the field changes. Nothing here stops or reopens the recorder.
void MainSetup::setDeviceId(int id) {
    window_.DeviceID = id;
}

int MainSetup::waveInCount() const {
    return static_cast<int>(window_.parts_.waves.waveInCount());
}

QStringList MainSetup::waveInNames() const {
    return WaveInDeviceNames(window_.parts_.waves);
}

void MainSetup::stopRecorder() {
    window_.Audio1->Recorder().Stop();
}

// The controller is told before Start. The window's capture note follows the outcome either way.
bool MainSetup::startRecorder() {
    window_.controller_->captureStarted();
    const bool started = window_.Audio1->Recorder().Start();
    window_.showCapturing(started);
    // A successful start clears the device-lost mark (true && !true gives false). A failed one
    // keeps it only if it was already set.
    window_.counters_.deviceLost = window_.counters_.deviceLost && !started;
    return started;
}

void MainSetup::applyChannelMode() {
    window_.ApplyChannelMode();
}

void MainSetup::recentreHorizontally() {
    CentreHorizontally(&window_);
}

void MainSetup::showStartFailed() {
    window_.showStartFailed();
}

void MainSetup::openSoundSettings() {
    // When the desktop's sound settings cannot be opened, a non-blocking notice says so.
    if (!OpenSoundSettings()) {
        // Not awaited: the settings dialog stays usable.
        MessageBox::show({&window_, MessageBox::infoTitle(), NoSoundSettingsText(),
                          MessageBox::Icon::Information, MessageBox::Buttons::Ok, false});
    }
}

bool MainSetup::autostart() const {
    return autostart::isOn();
}

void MainSetup::setAutostart(bool on) {
    QString error;
    // The desktop entry is changed first. On failure the box shows the error and the stored flag
    // is left as it was.
    if (!autostart::apply(on, QCoreApplication::applicationFilePath(), &error)) {
        MessageBox::error(&window_,
                          QCoreApplication::translate("TfmMain", kAutostartFailed).arg(error));
        return;
    }
    window_.parts_.settings.setFlag(settings::kAutostart.qname(), on);
}
