#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT turned into a Qt signal on the main thread. The handler
// only writes a byte into a pipe; the work happens in the event loop.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

class SignalPipe : public QObject {
    Q_OBJECT
public:
    SignalPipe();
    ~SignalPipe() override;
    bool ok() const { return notifier_ != nullptr; }
    // True once a stop signal came (for loops that do not run the event loop).
    static bool requested();

signals:
    void stopRequested(int signalNumber);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> notifier_;
};
