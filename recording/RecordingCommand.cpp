/*
 * Runs one external program per kept recording, never through a shell. Run appends the recording's
 * path, channel word, ISO start time and whole seconds to the fixed arguments and queues them.
 * StartNext starts queued runs while fewer than maxRunning_ are in running_. Ended reports how a
 * process ended, frees its slot and starts the next run, and emits idle once nothing is left.
 * Finish waits for idle in a local event loop, then kills what still runs and drops what still
 * waits.
 */
#include "recording/RecordingCommand.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

RecordingCommand::RecordingCommand(const QString& command, int maxRunning)
    : command_(QProcess::splitCommand(command)), maxRunning_(std::max(1, maxRunning)) {}

RecordingCommand::~RecordingCommand() {
    for (auto& p : running_) {
        // Disconnecting first keeps ended from running during the kill and editing running_ while
        // it is being iterated.
        p->disconnect(this);
        p->kill();
        p->waitForFinished(1000);
    }
}

const char* RecordingCommand::channelWord(int channel) {
    switch (channel) {
        case 0:
            return "left";
        case 1:
            return "right";
        default:
            return "mono";
    }
}

QString RecordingCommand::isoTime(const QDateTime& at) {
    const int offset = at.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    // The UTC offset is written as ±HH:MM. For example, 19800 s gives 330 min and "+05:30", and
    // -3600 s gives "-01:00".
    return at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(QChar(offset < 0 ? u'-' : u'+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QStringList RecordingCommand::arguments(const KeptRecording& kept) {
    return {kept.path, QString::fromLatin1(channelWord(kept.channel)), isoTime(kept.start),
            QString::number(kept.lengthMs / 1000)};
}

void RecordingCommand::run(const KeptRecording& kept) {
    if (!enabled()) {
        return;
    }
    queue_.push_back(arguments(kept));
    startNext();
}

void RecordingCommand::startNext() {
    while (!queue_.empty() && static_cast<int>(running_.size()) < maxRunning_) {
        const QStringList appended = queue_.front();
        queue_.pop_front();
        auto process = std::make_unique<QProcess>();
        QProcess* p = process.get();
        // The command's own errors show where ours do; its output is not ours
        // (the headless modes list recordings on stdout).
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardInputFile(QProcess::nullDevice());
        // The first appended argument is the recording's path; it names the recording in every
        // failure text.
        const QString file = appended.front();
        connect(p, &QProcess::finished, this, [this, p, file] { ended(p, file); });
        // A process that fails to start never emits finished, so ended is called here for that
        // case only; any other error is followed by finished, which calls ended once.
        connect(p, &QProcess::errorOccurred, this, [this, p, file](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                ended(p, file);
            }
        });
        // The process joins running_ before start, so ended finds it there whichever way its
        // signal arrives.
        running_.push_back(std::move(process));
        p->start(command_.front(), command_.mid(1) + appended);
    }
}

void RecordingCommand::ended(QProcess* p, const QString& file) {
    if (p->error() == QProcess::FailedToStart) {
        report(Failure::NotStarted,
               tr("无法为 %2 启动 %1：%3").arg(program(), file, p->errorString()));
    } else if (p->exitStatus() == QProcess::CrashExit) {
        report(Failure::Crashed, tr("%1 处理 %2 时崩溃").arg(program(), file));
    } else if (p->exitCode() != 0) {
        report(Failure::ExitCode,
               tr("%1 处理 %3 时以代码 %2 退出").arg(program()).arg(p->exitCode()).arg(file));
    }
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (it->get() == p) {
            // Release hands ownership to deleteLater, so erase removes only the pointer and the
            // QProcess is not destroyed while its signal is still running.
            it->release()->deleteLater();  // inside one of its own signals
            running_.erase(it);
            break;
        }
    }
    // The freed slot goes to the next waiting run, if any, before idle is checked.
    startNext();
    if (pending() == 0) {
        emit idle();
    }
}

void RecordingCommand::report(Failure kind, const QString& text) {
    if (onFailure) {
        onFailure(kind, text);
    }
}

void RecordingCommand::finish(int ms) {
    if (pending() != 0) {
        QEventLoop loop;
        // Quits on whichever comes first, the timeout or idle; the processes' signals are
        // delivered inside this loop, so ended keeps starting queued runs while it waits.
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        connect(this, &RecordingCommand::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!queue_.empty()) {
        report(Failure::NotRunAtExit,
               tr("退出时 %1 没有为 %2 个录音运行").arg(program()).arg(queue_.size()));
        queue_.clear();
    }
    // Swapping leaves running_ empty, and disconnecting stops the kill from calling ended on these
    // processes.
    std::vector<std::unique_ptr<QProcess>> left;
    left.swap(running_);
    for (auto& p : left) {
        p->disconnect(this);
        p->kill();
        p->waitForFinished(1000);
        report(Failure::StoppedAtExit,
               tr("退出时 %1 仍在运行，已被停止（%2）")
                   .arg(program(), p->arguments().value(p->arguments().size() - 4)));
    }
}
