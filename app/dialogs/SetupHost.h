#pragma once
// What the settings dialog needs from the window that owns the settings. The
// dialogs keep nothing of their own: every value they show or change lives
// behind this interface (the main window implements it).
#include <QStringList>

#include "app/settings/RecorderSettings.h"
#include "audio/Audio.h"
#include "recording/RecordingFormat.h"
#include "recording/Thresholds.h"

class QWidget;

class SetupHost {
public:
    virtual ~SetupHost() = default;

    // A recording runs on the left or the right slot.
    virtual bool anyRecording() const = 0;
    // Ends every recording in progress the normal way (kept if long enough).
    // Called before the recorder stops for a mode switch, so that a
    // recording that began while the settings dialog was open is never
    // carried across a change of the buffer shape.
    virtual void finishRecordings() = 0;

    // The recorder's channel mode; set only between stopRecorder() and
    // startRecorder().
    virtual TChannels channels() const = 0;
    virtual void setChannels(TChannels mode) = 0;

    // The twelve thresholds; the dialogs store each value whole.
    virtual ThresholdValues& thresholds() = 0;
    virtual void setDefaultThresholds() = 0;

    // Sound kept from before each automatic start, in milliseconds (0..10000).
    virtual int preRollMs() const = 0;
    virtual void setPreRollMs(int ms) = 0;

    // The kind of file the next recordings become, and Opus's bit rate.
    virtual RecordingFormat recordingFormat() const = 0;
    virtual void setRecordingFormat(const RecordingFormat& format) = 0;

    // The rate and sample size of capture and recordings; set only between
    // stopRecorder() and startRecorder(), with no recording running.
    virtual SampleFormat sound() const = 0;
    virtual void setSound(const SampleFormat& sound) = 0;

    // What retention removes; a change is stored and applied at once.
    virtual RetentionValues retention() const = 0;
    virtual void setRetention(const RetentionValues& values) = 0;

    // Wave-in device in use (-1: none chosen) and the devices present.
    virtual int deviceId() const = 0;
    virtual void setDeviceId(int id) = 0;
    virtual int waveInCount() const = 0;
    // One name per wave-in device, in device-number order.
    virtual QStringList waveInNames() const = 0;

    // Stops capture; returns once the device has handed back its buffers.
    virtual void stopRecorder() = 0;
    virtual bool startRecorder() = 0;
    // Hands the device to the engine and fits the window to the mode.
    virtual void applyChannelMode() = 0;
    // Centres the main window horizontally on its screen, top unchanged
    // (CentreHorizontally does it).
    virtual void recentreHorizontally() = 0;
    // Error box "初始化录音设备失败！" (ShowStartFailed does it).
    virtual void showStartFailed() = 0;
    // Opens the desktop's sound settings (OpenSoundSettings does it).
    virtual void openSoundSettings() = 0;

    // The program starts with the user's session (hidden in the
    // notification area); setting it may fail, and then says so.
    virtual bool autostart() const = 0;
    virtual void setAutostart(bool on) = 0;
};

// The error box for a recorder that cannot be started again.
// `detail` (what failed and what to try) goes on the lines below.
void ShowStartFailed(QWidget* parent, const QString& detail = {});
