/*
 * Draws the level bar as a row of fixed-pitch segments fitted to the widget's current length,
 * lights a share of them in proportion to the value, and colours each one by its position along
 * the bar. The setters store state and schedule a repaint only when something changes;
 * setOrientation also calls updateGeometry so the new size hint takes effect. paintEvent
 * recomputes the segment count and the lit count from the current size, so a resize needs no
 * bookkeeping of its own. Both orientations share the segment geometry, with only the axes
 * swapped.
 */
#include "ui/TIgoIndicator.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kBorder = 1;  // dark frame around the segments
// Each segment is kPitch - kGap = 3 pixels long, followed by a 1-pixel gap.
constexpr int kPitch = 4;   // one segment and its gap, along the bar
constexpr int kGap = 1;
constexpr int kInset = 2;  // segments keep this distance from the long sides

// Share of the segments in the green and the yellow zone.
constexpr double kGreenShare = 0.70;
// The shares apply to segment positions: with 35 segments, segment 24 (25/35 ≈ 0.714) is the first
// yellow one and segment 30 (31/35 ≈ 0.886) the first red one.
constexpr double kYellowShare = 0.88;

const QColor kFrame(20, 28, 24);
const QColor kBack(28, 38, 33);

}  // namespace

TIgoIndicator::TIgoIndicator(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle before drawing segments, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TIgoIndicator::setValue(int value) {
    // The stored value stays frozen while the bar is inactive and shows again once it is
    // reactivated.
    if (!active_) {
        return;
    }
    const int clamped = std::clamp(value, kMinimum, kMaximum);
    if (clamped == value_) {
        return;
    }
    value_ = clamped;
    update();
}

void TIgoIndicator::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    update();
}

void TIgoIndicator::setOrientation(Qt::Orientation orientation) {
    if (orientation == orientation_) {
        return;
    }
    orientation_ = orientation;
    updateGeometry();
    update();
}

int TIgoIndicator::length() const {
    return orientation_ == Qt::Vertical ? height() : width();
}

int TIgoIndicator::segmentCount() const {
    // Adding one gap accounts for the last segment, which needs no gap after it: a height of 142
    // gives (142 - 2 + 1) / 4 = 35 segments.
    const int room = length() - 2 * kBorder + kGap;
    return std::max(0, room / kPitch);
}

int TIgoIndicator::litSegments() const {
    if (!active_) {
        return 0;
    }
    const long long count = segmentCount();
    // Rounds to the nearest segment: a value of 16384 with 35 segments gives (573440 + 16383) /
    // 32767 = 18. kMaximum lights every segment.
    return static_cast<int>((value_ * count + kMaximum / 2) / kMaximum);
}

QSize TIgoIndicator::sizeHint() const {
    // Both hints yield 35 segments.
    return orientation_ == Qt::Vertical ? QSize(16, 142) : QSize(141, 16);
}

TIgoIndicator::Zone TIgoIndicator::zoneOf(int segment, int count) const {
    // Using segment + 1 gives the last segment a share of 1.0, so it is always red.
    const double share = (segment + 1) / static_cast<double>(count);
    if (share <= kGreenShare) {
        return Zone::Green;
    }
    return share <= kYellowShare ? Zone::Yellow : Zone::Red;
}

// Segment 0 is at the bottom of a vertical bar and at the left of a
// horizontal one.
QRect TIgoIndicator::segmentRect(int segment) const {
    const int along = kBorder + segment * kPitch;
    const int size = kPitch - kGap;
    if (orientation_ == Qt::Vertical) {
        // The y coordinate is measured up from the bottom edge, so segment 0 sits at the bottom.
        return QRect(kInset, height() - along - size, width() - 2 * kInset, size);
    }
    return QRect(along, kInset, size, height() - 2 * kInset);
}

void TIgoIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kFrame);
    p.fillRect(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder), kBack);

    struct Shades {
        QColor on, off;
    };
    static const Shades kGreen{QColor(84, 230, 96), QColor(30, 70, 38)};
    static const Shades kYellow{QColor(246, 222, 64), QColor(74, 68, 28)};
    static const Shades kRed{QColor(255, 64, 48), QColor(82, 30, 26)};
    // An inactive bar draws every segment in this grey, whatever its zone.
    static const QColor kGreyOff(58, 64, 61);

    const int count = segmentCount();
    const int lit = litSegments();
    for (int i = 0; i < count; ++i) {
        QColor colour = kGreyOff;
        if (active_) {
            const Zone zone = zoneOf(i, count);
            const Shades& s = zone == Zone::Green ? kGreen : zone == Zone::Yellow ? kYellow : kRed;
            // Lighting grows from segment 0, because only indices below lit are drawn in the on
            // shade.
            colour = i < lit ? s.on : s.off;
        }
        p.fillRect(segmentRect(i), colour);
    }
}
