#pragma once
// What a headless run tells the service manager: ready once capture
// delivers, a status line when what it does changes, the stop, and the
// watchdog's pings, sent only while capture buffers keep arriving (or the
// lost device is being reopened), so a stalled capture or a hung main loop
// gets the service restarted.
#include <QObject>
#include <QString>
#include <QTimer>

namespace service {

class Notifier;

// What the recorder does, for the status line.
struct RunFacts {
    bool stereo = true;
    bool recording[2] = {false, false};  // left (or the single channel), right
    int kept = 0;
    bool deviceLost = false;

    bool operator==(const RunFacts& o) const {
        return stereo == o.stereo && recording[0] == o.recording[0] &&
               recording[1] == o.recording[1] && kept == o.kept && deviceLost == o.deviceLost;
    }
};
// "listening, 2 kept", "recording left and right, 2 kept", ...
QString statusLine(const RunFacts& facts);

class Reporter : public QObject {
public:
    explicit Reporter(Notifier& notifier);

    // A capture buffer arrived.
    void captureDelivered();
    // The device went away and is being reopened: the program works as it
    // should, and restarting it would not bring the device back.
    void setDeviceLost(bool lost) { deviceLost_ = lost; }
    // Sent when it differs from the last one.
    void setStatus(const QString& text);
    // The close sequence begins.
    void stopping();

    bool ready() const { return ready_; }

private:
    void tick();

    Notifier& notifier_;
    QTimer watchdog_;
    bool ready_ = false;
    bool delivered_ = false;  // since the last tick
    bool deviceLost_ = false;
    QString status_;
};

}  // namespace service
