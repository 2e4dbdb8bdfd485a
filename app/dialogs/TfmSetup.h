#pragma once
// Settings dialog: channel mode, thresholds, recording device and the
// desktop's sound settings. Created once, prepared anew at each opening; it
// holds no settings, only the host's.
#include <QDialog>
#include <memory>
#include <optional>

#include "app/dialogs/SetupHost.h"

namespace Ui {
class TfmSetup;
}

class TfmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmSetup(SetupHost& host, QWidget* parent = nullptr);
    ~TfmSetup() override;

    // Sets the controls from the host's settings, then shows the dialog modally.
    int showSetup();
    // The preparation alone (steps before the showing).
    void prepare();
    void showRetention();

    // Every way of closing ("应用", title-bar close, Escape) passes here.
    void done(int result) override;

private:
    void FormClose();
    // Capture stops, takes the new mode and sound, and starts again.
    void restartCapture(std::optional<TChannels> mode, std::optional<SampleFormat> sound);
    // Edits the four values from `first` (an index of ThresholdValues).
    void editThresholds(int first, const QString& caption, const QString& groupCaption);
    void porogLeftBtnClick();
    void porogRightBtnClick();
    void porogDefaultsClick();
    void btnDeviceClick();
    void btnMicClick();
    void prepareFormat();
    RecordingFormat chosenFormat() const;
    void prepareSound();
    SampleFormat chosenSound() const;

    SetupHost& host_;
    std::unique_ptr<Ui::TfmSetup> ui_;
    // A recording ran when the dialog opened: the mode stays as it is.
    bool modeLocked_ = true;
    double shownPreRoll_ = 0;
    RecordingFormat shownFormat_;
    SampleFormat shownSound_;
    bool shownAutostart_ = false;
    RetentionValues shownRetention_;
};
