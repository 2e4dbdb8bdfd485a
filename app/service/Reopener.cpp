/*
 * Retries a failed open on a repeating timer; the first success stops the timer and calls
 * onReopened. lost() restarts the interval each time it is called.
 */
#include "app/service/Reopener.h"

namespace service {

Reopener::Reopener(std::function<bool()> open, int intervalMs) : open_(std::move(open)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { attempt(); });
}

void Reopener::lost() {
    timer_.start();
}

void Reopener::attempt() {
    if (!open_()) {
        return;  // the timer tries again
    }
    timer_.stop();
    if (onReopened) {
        onReopened();
    }
}

}  // namespace service
