#pragma once
// Serves the settings dialogs for the main window: the recorder, the channel
// controller and the stored values behind SetupHost. What shows on the
// window (its width, the capture notes, boxes) goes back to the window.
#include "app/dialogs/SetupHost.h"

class TfmMain;

class MainSetup : public SetupHost {
public:
    explicit MainSetup(TfmMain& window) : window_(window) {}

    bool anyRecording() const override;
    void finishRecordings() override;
    TChannels channels() const override;
    void setChannels(TChannels mode) override;
    ThresholdValues& thresholds() override;
    void setDefaultThresholds() override;
    int preRollMs() const override;
    void setPreRollMs(int ms) override;
    RecordingFormat recordingFormat() const override;
    void setRecordingFormat(const RecordingFormat& format) override;
    SampleFormat sound() const override;
    void setSound(const SampleFormat& sound) override;
    RetentionValues retention() const override;
    void setRetention(const RetentionValues& values) override;
    int deviceId() const override;
    void setDeviceId(int id) override;
    int waveInCount() const override;
    QStringList waveInNames() const override;
    void stopRecorder() override;
    bool startRecorder() override;
    void applyChannelMode() override;
    void recentreHorizontally() override;
    void showStartFailed() override;
    void openSoundSettings() override;
    bool autostart() const override;
    void setAutostart(bool on) override;

private:
    TfmMain& window_;
};
