/*
 * Turns what the recorder does into service-manager messages. statusLine builds the status text
 * from RunFacts. Reporter sends READY once, on the first delivered buffer, and sends STATUS only
 * when the text changes. Timer ticks ping only if a buffer arrived since the previous tick or the
 * device is lost, so a stalled capture stops the pings.
 */
#include "app/service/ServiceReporter.h"

#include <QCoreApplication>
#include <algorithm>

#include "app/service/ServiceNotifier.h"

namespace service {

namespace {

QString said(const char* text) {
    return QCoreApplication::translate("ServiceReporter", text);
}

}  // namespace

QString statusLine(const RunFacts& f) {
    // A lost device takes precedence over anything the channels report.
    if (f.deviceLost) {
        return said(QT_TRANSLATE_NOOP("ServiceReporter", "设备丢失，每 5 秒重新打开；已保存 %1 个"))
            .arg(f.kept);
    }
    const char* doing = QT_TRANSLATE_NOOP("ServiceReporter", "正在监听");
    // In mono only recording[0] counts, as plain recording; the right flag is ignored.
    if (f.stereo && f.recording[0] && f.recording[1]) {
        doing = QT_TRANSLATE_NOOP("ServiceReporter", "正在录制左右声道");
    } else if (f.recording[0]) {
        doing = f.stereo ? QT_TRANSLATE_NOOP("ServiceReporter", "正在录制左声道")
                         : QT_TRANSLATE_NOOP("ServiceReporter", "正在录音");
    } else if (f.stereo && f.recording[1]) {
        doing = QT_TRANSLATE_NOOP("ServiceReporter", "正在录制右声道");
    }
    return said(QT_TRANSLATE_NOOP("ServiceReporter", "%1，已保存 %2 个"))
        .arg(said(doing), QString::number(f.kept));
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
        // Sent at most once; a failed send does not reset ready_.
        notifier_.send("READY=1");
    }
}

void Reporter::setStatus(const QString& text) {
    // Repeating the last text sends nothing.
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
    // Reset on every tick, so the next ping needs a fresh buffer.
    delivered_ = false;
}

}  // namespace service
