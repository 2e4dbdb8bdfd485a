/*
 * Implements SetupHost with plain public fields and adds two helpers that the dialog tests share.
 * Each getter returns its field, and each setter overwrites it. Every mutating or action call also
 * appends its own text to calls, so a test can compare the exact order of what a dialog did.
 * startSucceeds and recording control what the dialog sees when it starts the recorder or asks
 * about recordings. onNextModal queues work for the next event-loop turn, so it must be called
 * before exec() or before a static function that opens a dialog. child looks up a descendant by
 * type and object name.
 */
#pragma once
// A settings owner for the dialog tests: records every action in order.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/SetupHost.h"

class FakeSetupHost : public SetupHost {
public:
    // Each action or setter call appends one text in call order, with arguments written in, such
    // as "setPreRollMs(500)". Getters never append.
    std::vector<std::string> calls;
    bool recording = false;
    TChannels mode = TChannels::Stereo;
    // Starts at non-default values, so a test can tell whether setDefaultThresholds ran.
    ThresholdValues values = distinctValues();
    int device = 0;
    int preRoll = 0;
    RecordingFormat format;
    SampleFormat capture;
    // waveInCount is the size of this list, so changing names changes both.
    QStringList names{QStringLiteral("Built-in Audio"), QStringLiteral("USB Headset")};
    bool startSucceeds = true;
    bool startsWithSession = false;

    bool anyRecording() const override { return recording; }
    // Clears recording, so a later anyRecording check sees no recording.
    void finishRecordings() override {
        calls.push_back("finishRecordings");
        recording = false;
    }
    TChannels channels() const override { return mode; }
    void setChannels(TChannels m) override {
        calls.push_back(m == TChannels::Mono ? "setChannels(Mono)" : "setChannels(Stereo)");
        mode = m;
    }
    ThresholdValues& thresholds() override { return values; }
    void setDefaultThresholds() override {
        calls.push_back("setDefaultThresholds");
        values.SetDefaultThresholds();
    }

    // Twelve different values, none of them a default: L 1000, 100, 2, 5;
    // R 2000, 200, 3, 6; M 3000, 300, 4, 7.
    static ThresholdValues distinctValues() {
        // Slot set*4+k holds field k of set set. For example, set 1 gives slots 4..7 the values
        // 2000, 200, 3, 6.
        ThresholdValues v;
        for (int set = 0; set < 3; ++set) {
            v.at(set * 4) = 1000 * (set + 1);
            v.at(set * 4 + 1) = 100 * (set + 1);
            v.at(set * 4 + 2) = 2 + set;
            v.at(set * 4 + 3) = 5 + set;
        }
        return v;
    }
    RetentionValues kept;
    RetentionValues retention() const override { return kept; }
    void setRetention(const RetentionValues& v) override {
        calls.push_back("setRetention(" + std::to_string(v.keepDays) + "," +
                        std::to_string(v.keepGB) + "," + std::to_string(v.minFreeMB) + "," +
                        std::to_string(v.keepCommented) + ")");
        kept = v;
    }
    int preRollMs() const override { return preRoll; }
    void setPreRollMs(int ms) override {
        calls.push_back("setPreRollMs(" + std::to_string(ms) + ")");
        preRoll = ms;
    }
    RecordingFormat recordingFormat() const override { return format; }
    void setRecordingFormat(const RecordingFormat& f) override {
        calls.push_back("setRecordingFormat(" + f.name().toStdString() + "," +
                        std::to_string(f.opusKbps) + ")");
        format = f;
    }
    SampleFormat sound() const override { return capture; }
    void setSound(const SampleFormat& s) override {
        calls.push_back("setSound(" + std::to_string(s.rate) + "," + std::to_string(s.bits) + ")");
        capture = s;
    }
    int deviceId() const override { return device; }
    void setDeviceId(int id) override {
        calls.push_back("setDeviceId(" + std::to_string(id) + ")");
        device = id;
    }
    int waveInCount() const override { return names.size(); }
    QStringList waveInNames() const override { return names; }
    void stopRecorder() override { calls.push_back("stopRecorder"); }
    // Logs before returning, so a failed start still shows in calls. Set startSucceeds to false to
    // drive the failure path.
    bool startRecorder() override {
        calls.push_back("startRecorder");
        return startSucceeds;
    }
    void applyChannelMode() override { calls.push_back("applyChannelMode"); }
    void recentreHorizontally() override { calls.push_back("recentreHorizontally"); }
    void showStartFailed() override { calls.push_back("showStartFailed"); }
    void openSoundSettings() override { calls.push_back("openSoundSettings"); }
    bool autostart() const override { return startsWithSession; }
    void setAutostart(bool on) override {
        startsWithSession = on;
        calls.push_back(on ? "setAutostart(on)" : "setAutostart(off)");
    }
};

// Runs `act` on the modal dialog that the next event-loop turn finds open
// (`seen` tells whether there was one). A dialog that `act` leaves open is
// cancelled, so a failing check never leaves a test waiting in exec().
inline void onNextModal(std::function<void(QDialog*)> act, bool* seen = nullptr) {
    // A zero-delay timer fires only once the caller's exec() loop runs, so the dialog is already
    // modal by then.
    QTimer::singleShot(0, [act = std::move(act), seen] {
        // QPointer turns null if act deletes the dialog, so the check after act never touches a
        // destroyed widget.
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (seen != nullptr) {
            *seen = dialog != nullptr;
        }
        if (dialog == nullptr) {
            return;
        }
        act(dialog);
        if (dialog != nullptr && dialog->isVisible()) {
            // Rejecting ends exec() with Rejected, so a test whose act failed before its closing
            // click still returns.
            dialog->reject();
        }
    });
}

// Searches all descendants recursively and returns nullptr when no child matches both the type and
// the name.
template <typename T>
T* child(QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}
