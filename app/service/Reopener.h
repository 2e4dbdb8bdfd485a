#pragma once
// A capture device that went away is opened again every few seconds until
// it comes back (a USB card plugged in again, a sound server restarted).
#include <QObject>
#include <QTimer>
#include <functional>

namespace service {

class Reopener : public QObject {
public:
    static constexpr int kIntervalMs = 5000;

    // `open` tries once and tells whether capture runs again.
    explicit Reopener(std::function<bool()> open, int intervalMs = kIntervalMs);

    // The device went away: tries begin after one interval.
    void lost();
    bool waiting() const { return timer_.isActive(); }

    // Capture runs again.
    std::function<void()> onReopened;

private:
    void attempt();

    std::function<bool()> open_;
    QTimer timer_;
};

}  // namespace service
