// Level bar made of LED segments: green, then yellow, then red towards the
// top (or the right, when horizontal). Shows a channel level of 0..32767.
#pragma once

#include <QWidget>

class TIgoIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(bool active READ isActive WRITE setActive)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)

public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 32767;

    explicit TIgoIndicator(QWidget* parent = nullptr);

    int value() const { return value_; }
    // Clamps to kMinimum..kMaximum. Ignored while the bar is inactive; a
    // repaint is scheduled only when the value really changes.
    void setValue(int value);

    bool isActive() const { return active_; }
    // An inactive bar is drawn empty and grey.
    void setActive(bool active);

    Qt::Orientation orientation() const { return orientation_; }
    void setOrientation(Qt::Orientation orientation);

    // Segments that fit the current size, and how many of them are lit.
    int segmentCount() const;
    int litSegments() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Zone { Green, Yellow, Red };
    Zone zoneOf(int segment, int count) const;
    QRect segmentRect(int segment) const;
    int length() const;

    int value_ = 0;
    bool active_ = true;
    Qt::Orientation orientation_ = Qt::Vertical;
};
