#pragma once
// The main window: wires the channel controller, the audio component and the
// settings to the widgets of the form, and runs the start-up and close
// sequences.
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "app/dialogs/SetupHost.h"
#include "app/main/MainSetup.h"
#include "app/main/MicrophoneLine.h"
#include "app/settings/RecorderSettings.h"
#include "app/settings/SettingsStore.h"
#include "audio/Audio.h"
#include "recording/ChannelController.h"
#include "recording/Clock.h"
#include "recording/DateTimeText.h"
#include "recording/RecorderCounters.h"
#include "recording/RecordingCommand.h"
#include "recording/RecordingEncoder.h"
#include "recording/RecordingView.h"
#include "web/LiveStatus.h"

namespace Ui {
class TfmMain;
}
class Library;
namespace journal {
struct Recovery;
}
class TfmSetup;
class QTimer;
namespace retention {
class Sweeper;
}
class TfmRecords;

// What the main window is built from; tests give simulated parts.
struct MainParts {
    wave::WaveSystem& waves;
    mixer::MixerSystem& mixers;
    Clock& clock;
    DateTimeSource& dateTime;
    SettingsStore& settings;
    Library& library;
    QString recordsDir;
};

class TfmMain : public QWidget, public RecordingView, public RecordingSink {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("Morrigalstane");

    explicit TfmMain(MainParts parts, QWidget* parent = nullptr);
    ~TfmMain() override;

    // The start-up sequence; false when the program must end at once.
    bool FormCreate();
    // Set after FormCreate: the other long-lived windows.
    void setWindows(TfmSetup* setup, TfmRecords* records);

    TAudio& audio() { return *Audio1; }
    ChannelController& controller() { return *controller_; }
    // The command run after each kept recording (the OnRecording setting).
    RecordingCommand* recordingCommand() { return command_.get(); }
    Ui::TfmMain& ui() { return *ui_; }
    int DeviceID = -1;
    // The microphone line of the mixer in use (monitoring, playback).
    MicrophoneLine& microphone() { return *microphone_; }
    QSystemTrayIcon* trayIcon() const { return TrayIcon; }
    // True once the close sequence has run (it runs once).
    bool closed() const { return closed_; }

    // Window actions.
    void btnJournalClick();
    void btnSetupClick();
    void btnAboutClick();
    void RestoreFromTray();
    void Show1Click();
    void Exit1Click();
    void Listen();
    // The desktop session ends or a termination signal came: close normally.
    void endSession();
    // Tells the user what the start recovered of an earlier run's recordings.
    void reportRecovery(const journal::Recovery& recovery);

    // What the web page shows of the recorder.
    web::LiveStatus liveStatus() const;
    // What the recorder has done, for the web page's /metrics and /api/health.
    const RecorderCounters& counters() const { return counters_; }

    // RecordingView
    void showLevels(int32_t left, int32_t right, bool rightPresent) override;
    void showChartPoint(int point, int32_t left, int32_t right) override;
    void showElapsed(Slot slot, const QString& text) override;
    void showLamp(Slot slot, Lamp lamp) override;
    void showRecordButton(Slot slot, bool visible, bool stopPictures) override;
    void setSlotControlsEnabled(Slot slot, bool enabled) override;
    void showDropped(Slot slot, const DroppedRecording& dropped) override;
    void showError(const QString& text, const QString& caption) override;
    void showNote(const QString& text) override;

    // RecordingSink
    void AddEntry(const QString& fileName, const QString& date, const QString& time,
                  const QString& length, int channel) override;
    void SaveDatabase() override;

    // What the settings dialogs change.
    SetupHost& setupHost();
    TChannels channels() const;

    void ApplyChannelMode();
    bool LoadSettings();
    void SaveSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class MainSetup;

    void setUpAudio();
    void connectControls();
    void rbLeftAutoClick();
    void rbRightAutoClick();
    void rbLeftManualClick();
    void rbRightManualClick();
    void rbLeftDisableClick(bool ticked);
    void rbRightDisableClick(bool ticked);
    void bLRecordClick();
    void bRRecordClick();
    void setCaptionsAndHints();
    static void keepApart(QAbstractButton* radio, QWidget* button, int limit);
    void setUpCharts();
    void findMicrophone();
    void applyMixerDevice();
    bool makeRecordsFolder();
    void copyRightArtwork();
    void loadButtonPictures();
    void setRecordButtonPictures(Slot slot, bool showStop);
    bool askFirstRun();
    bool resolveDevice(std::optional<int32_t> stored);
    void showFlags(const RecorderSettings& r);
    void FormClose();
    void deviceLost(const QString& text);
    void applySound(const SampleFormat& sound);
    void makeDropNotes();
    void showCapturing(bool capturing);
    void showStartFailed();
    void commandFailed(RecordingCommand::Failure kind, const QString& text);

    MainParts parts_;
    std::unique_ptr<Ui::TfmMain> ui_;
    std::unique_ptr<TAudio> Audio1;
    std::unique_ptr<ChannelController> controller_;
    std::unique_ptr<MicrophoneLine> microphone_;
    MainSetup setup_{*this};
    RecorderCounters counters_;
    std::unique_ptr<RecordingCommand> command_;
    // Encodes FLAC and Opus recordings; ends before the controller.
    std::unique_ptr<RecordingEncoder> encoder_;
    std::unique_ptr<retention::Sweeper> sweeper_;
    QTimer* hourlySweep_ = nullptr;
    bool protectedOnlyShown_ = false;
    void setUpRetention();
    void requestSweep();
    std::set<RecordingCommand::Failure> commandFailuresShown_;
    QSystemTrayIcon* TrayIcon = nullptr;
    QPointer<TfmSetup> fmSetup;
    QPointer<TfmRecords> fmRecords;
    bool started_ = false;
    bool closed_ = false;
    int32_t shownLevels_[2] = {0, 0};
    // Under each channel: the last recording was too short to keep.
    QLabel* dropNote_[2] = {nullptr, nullptr};
    QTimer* dropNoteTimer_[2] = {nullptr, nullptr};
    // Over each chart while no capture runs.
    QLabel* notCapturing_[2] = {nullptr, nullptr};
};
