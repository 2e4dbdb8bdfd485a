#pragma once
// A private PipeWire session for tests: its own D-Bus, pipewire, wireplumber
// and pipewire-pulse, with a null sink as the default sink and its monitor as
// the default source. ALSA's "default" device in this process reaches it
// through ALSA's pulse plugin (PULSE_SERVER).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace mgtest {

class PipeWireServer {
public:
    explicit PipeWireServer(const QString& sinkName = QStringLiteral("mgpwsink"), int rate = 48000);
    ~PipeWireServer();
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    bool ok() const { return ok_; }
    const QString& error() const { return error_; }
    QString sinkName() const { return sink_; }
    bool pactl(const QStringList& args, QString* out = nullptr) const;
    // Starts playing a WAV file into the sink; ends with the session.
    bool startPlay(const QString& wavPath);

private:
    QProcessEnvironment environment() const;
    bool startDaemon(QProcess& p, const QString& program, const QStringList& args = {});

    QTemporaryDir dir_;
    QString sink_;
    QString busAddress_;
    std::vector<std::unique_ptr<QProcess>> processes_;  // in start order
    QByteArray savedServer_;
    bool hadServer_ = false;
    bool ok_ = false;
    QString error_;
};

}  // namespace mgtest
