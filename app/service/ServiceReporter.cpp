#include "app/service/ServiceReporter.h"

#include <algorithm>

#include "app/service/ServiceNotifier.h"

namespace service {

QString statusLine(const RunFacts& f) {
    const QString kept = QStringLiteral("%1 kept").arg(f.kept);
    if (f.deviceLost) {
        return QStringLiteral("device lost, reopening it every 5 s; ") + kept;
    }
    QString doing = QStringLiteral("listening");
    if (f.stereo && f.recording[0] && f.recording[1]) {
        doing = QStringLiteral("recording left and right");
    } else if (f.recording[0]) {
        doing = f.stereo ? QStringLiteral("recording left") : QStringLiteral("recording");
    } else if (f.stereo && f.recording[1]) {
        doing = QStringLiteral("recording right");
    }
    return doing + QStringLiteral(", ") + kept;
}

Reporter::Reporter(Notifier& notifier) : notifier_(notifier) {
    if (notifier_.watchdogUsec() > 0) {
        // Twice per interval, as the manager advises.
        const int64_t ms = std::max<int64_t>(notifier_.watchdogUsec() / 2000, 1);
        watchdog_.setInterval(static_cast<int>(std::min<int64_t>(ms, 24 * 3600 * 1000)));
        connect(&watchdog_, &QTimer::timeout, this, [this] { tick(); });
        watchdog_.start();
    }
}

void Reporter::captureDelivered() {
    delivered_ = true;
    if (!ready_) {
        ready_ = true;
        notifier_.send("READY=1");
    }
}

void Reporter::setStatus(const QString& text) {
    if (text != status_) {
        status_ = text;
        notifier_.send("STATUS=" + text.toUtf8());
    }
}

void Reporter::stopping() {
    watchdog_.stop();
    notifier_.send("STOPPING=1");
}

void Reporter::tick() {
    if (delivered_ || deviceLost_) {
        notifier_.send("WATCHDOG=1");
    }
    delivered_ = false;
}

}  // namespace service
