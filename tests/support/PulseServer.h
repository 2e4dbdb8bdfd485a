#pragma once
// A private PulseAudio server with one null sink, for tests that need real
// capture or playback. ALSA's "default" device in this process then plays
// into the sink and records from its monitor.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace mgtest {

class PulseServer {
public:
    // Starts the server and points this process at it (PULSE_SERVER).
    // Check ok(); error() tells why it did not start.
    explicit PulseServer(const QString& sinkName = QStringLiteral("mgsink"), int rate = 8000);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ok() const { return ok_; }
    const QString& error() const { return error_; }
    QString sinkName() const { return sink_; }
    QString serverString() const;
    qint64 pid() const;
    bool running() const;

    // Runs pactl against this server; `out` receives its trimmed output.
    bool pactl(const QStringList& args, QString* out = nullptr) const;

    // Plays a WAV file into the sink and waits until it has been played.
    bool play(const QString& wavPath) const;
    // Starts playing and returns at once; the player ends with the server.
    QProcess* startPlay(const QString& wavPath);
    // Waits for every player started with startPlay to end.
    bool waitPlayers();

    // Kills the server abruptly (a vanished sound device) and waits for it.
    void kill();
    // Kills the server and starts a new one on the same socket, with the
    // same sink (a sound server restarted under its clients).
    bool restart();
    // Sends a signal to the server (SIGSTOP: it stalls without going away).
    bool signal(int number) const;
    // Ends the server normally (also done by the destructor).
    void stop();

    // Speech rendered by espeak-ng into a WAV file.
    static bool makeSpeech(const QString& text, const QString& wavPath, QString* error = nullptr);

private:
    QProcessEnvironment clientEnvironment() const;
    void launch();

    QTemporaryDir dir_;
    QString sink_;
    int rate_ = 8000;
    QProcess server_;
    std::vector<std::unique_ptr<QProcess>> players_;
    QByteArray savedServer_, savedClientConfig_;
    bool hadServer_ = false, hadClientConfig_ = false;
    bool ok_ = false;
    QString error_;
};

}  // namespace mgtest
