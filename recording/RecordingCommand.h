#pragma once
// A program run after each kept recording (an upload, a message, a
// conversion). Never through a shell and never waited for on the record
// path: a few run at once, the rest wait in order.
#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "recording/ChannelController.h"

class RecordingCommand : public QObject {
    Q_OBJECT
public:
    enum class Failure { NotStarted, ExitCode, Crashed, StoppedAtExit, NotRunAtExit };
    static constexpr int kMaxRunning = 3;
    static constexpr int kExitWaitMs = 10000;

    // `command`: the program, then fixed arguments (split as the words of a
    // shell command, quotes respected, but never run by a shell). Empty: off.
    explicit RecordingCommand(const QString& command, int maxRunning = kMaxRunning);
    ~RecordingCommand() override;

    bool enabled() const { return !command_.isEmpty(); }
    const QString& program() const { return command_.front(); }

    // Starts the command for `kept` now, or as soon as fewer than the maximum run.
    void run(const KeptRecording& kept);
    // Commands started or waiting.
    size_t pending() const { return running_.size() + queue_.size(); }

    // Program exit: lets the running and waiting commands go on for at most
    // `ms`, then stops what still runs and drops what waits (each reported).
    void finish(int ms = kExitWaitMs);

    // Each failure with a line of explanation (in English, for stderr).
    std::function<void(Failure, const QString&)> onFailure;

    // The arguments appended to the command: absolute path, channel word,
    // start as ISO 8601 local time with its offset, whole seconds.
    static QStringList arguments(const KeptRecording& kept);
    static QString isoTime(const QDateTime& at);
    static const char* channelWord(int channel);

signals:
    void idle();  // nothing runs or waits any more

private:
    void startNext();
    void ended(QProcess* process, const QString& file);
    void report(Failure kind, const QString& text);

    QStringList command_;
    int maxRunning_;
    std::deque<QStringList> queue_;  // appended arguments of each waiting run
    std::vector<std::unique_ptr<QProcess>> running_;
};
