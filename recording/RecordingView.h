#pragma once
// What the recording logic shows. The main window implements it; the
// defaults do nothing, so headless runs need no view of their own.
#include <QDateTime>
#include <QString>
#include <cstdint>

enum class Slot { Left = 0, Right = 1 };
enum class Lamp { Hidden, Bright, Dark };

// A recording that ended shorter than its minimum length and was not kept.
struct DroppedRecording {
    int channel = 0;  // 0 left, 1 right, 2 one-channel
    QDateTime start;
    uint32_t lengthMs = 0;   // as measured against the minimum
    int minimumSeconds = 0;  // the slot's Cancel seconds
};

class RecordingView {
public:
    virtual ~RecordingView() = default;

    // The level bars; `rightPresent` is false in one-channel mode, where the
    // right bar is left alone.
    virtual void showLevels(int32_t /*left*/, int32_t /*right*/, bool /*rightPresent*/) {}
    // Point `point` (0..100) of both sweep charts gets these levels.
    virtual void showChartPoint(int /*point*/, int32_t /*left*/, int32_t /*right*/) {}
    virtual void showElapsed(Slot, const QString& /*text*/) {}
    virtual void showLamp(Slot, Lamp) {}
    // The record button: shown or hidden, and its stop (Tag 1) or start pictures.
    virtual void showRecordButton(Slot, bool /*visible*/, bool /*stopPictures*/) {}
    // Mode radios, listen box and record button follow the disable box.
    virtual void setSlotControlsEnabled(Slot, bool /*enabled*/) {}
    // A recording too short to keep has ended; nothing was written.
    virtual void showDropped(Slot, const DroppedRecording&) {}
    // Must not block or run a nested event loop: it is called from the
    // record path.
    virtual void showError(const QString& /*text*/, const QString& /*caption*/) {}
    // A note that needs no answer (recording went on by itself); the same
    // rule: it must not block.
    virtual void showNote(const QString& /*text*/) {}
};

// Where kept recordings go (the library, adapted by the program).
class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    virtual void AddEntry(const QString& fileName, const QString& date, const QString& time,
                          const QString& length, int channel) = 0;
    virtual void SaveDatabase() = 0;
};
