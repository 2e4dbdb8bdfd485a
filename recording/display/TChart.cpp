/*
 * Paints a fixed-scale line series and a sweep line over a background stretched to the widget.
 * plotRect, xPixel and yPixel give the geometry that both painting and repainting use. Each setter
 * calls update, often with a strip from columns, so that only the touched columns repaint. The
 * scaled background is cached until the widget is resized or given a new picture.
 */
#include "recording/display/TChart.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "ui/ProgramLook.h"

namespace {

constexpr int kFrame = 2;  // the background's bezel, kept free of data
const QColor kScreen(24, 36, 31);

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent) {
    // Opaque painting is possible because paintEvent covers the whole widget each time, with
    // either the fill or the stretched pixmap.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < kPoints; ++i) {
        // A new chart starts with kPoints points at y = 0, all in the window colour.
        addPoint(0, ProgramLook::windowColour());
    }
}

void TChart::clearPoints() {
    points_.clear();
    update();
}

void TChart::addPoint(int y, const QColor& colour) {
    points_.push_back({y, colour});
    update();
}

int TChart::pointY(int index) const {
    return index >= 0 && index < pointCount() ? points_[index].y : 0;
}

QColor TChart::pointColour(int index) const {
    return index >= 0 && index < pointCount() ? points_[index].colour : QColor();
}

bool TChart::setPoint(int index, int y) {
    if (index < 0 || index >= pointCount()) {
        return false;
    }
    if (points_[index].y == y) {
        return true;  // nothing to redraw: silence keeps its points
    }
    points_[index].y = y;
    // The two segments that meet at the point.
    update(columns(std::max(index - 1, 0), std::min(index + 1, pointCount() - 1)));
    return true;
}

void TChart::setSweepPoint(int index) {
    if (index == sweepPoint_) {
        return;
    }
    // Only the columns the line leaves and enters are redrawn.
    if (hasSweepLine()) {
        // The old column is repainted first, so the line it held disappears, and then the new
        // column.
        update(columns(sweepPoint_, sweepPoint_));
    }
    sweepPoint_ = index;
    if (hasSweepLine()) {
        update(columns(sweepPoint_, sweepPoint_));
    }
}

QRect TChart::columns(int first, int last) const {
    // A pixel of room either side for rounding.
    const int left = xPixel(first) - 1;
    const int right = xPixel(last) + 1;
    // The rectangle includes both edge pixels, hence the + 1.
    return QRect(left, 0, right - left + 1, height());
}

int TChart::advanceSweep() {
    int next = sweepPoint_ + 1;
    // In an empty series the bound is -1, so `next` becomes 0 and no line is drawn.
    if (next > pointCount() - 1) {
        next = 0;
    }
    setSweepPoint(next);
    return next;
}

void TChart::setSweepEnabled(bool enabled) {
    if (enabled == sweepEnabled_) {
        return;
    }
    sweepEnabled_ = enabled;
    update();
}

void TChart::setBackground(const QPixmap& pixmap) {
    background_ = pixmap;
    // Clearing the cache makes the next paint scale the new picture.
    scaledBackground_ = QPixmap();
    update();
}

QRect TChart::plotRect() const {
    return rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
}

int TChart::xPixel(int index) const {
    const QRect plot = plotRect();
    // The bound of at least 1 prevents a division by zero for a series of zero or one point.
    const int last = std::max(1, pointCount() - 1);
    // Example: at the default 217 x 73 size the plot is 213 wide, so index 50 of 101 points lands
    // at 2 + round(50 * 212 / 100) = 108.
    return plot.left() + static_cast<int>(std::lround(index * (plot.width() - 1.0) / last));
}

int TChart::yPixel(int y) const {
    const QRect plot = plotRect();
    const double span = static_cast<double>(kAxisMax) - kAxisMin;
    // Example: with a plot 69 high, y = 0 gives 2 + round(33000 * 68 / 66000) = 36. Values outside
    // the axis fall outside the plot and are clipped.
    return plot.top() +
           static_cast<int>(std::lround((kAxisMax - y) * (plot.height() - 1.0) / span));
}

QSize TChart::sizeHint() const {
    return QSize(217, 73);
}

bool TChart::hasSweepLine() const {
    return sweepEnabled_ && sweepPoint_ >= 0 && sweepPoint_ < pointCount();
}

void TChart::resizeEvent(QResizeEvent* event) {
    scaledBackground_ = QPixmap();
    QWidget::resizeEvent(event);
}

void TChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isNull()) {
        p.fillRect(rect(), kScreen);
    } else {
        if (scaledBackground_.isNull()) {
            scaledBackground_ =
                background_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        p.drawPixmap(0, 0, scaledBackground_);
    }
    // The clip keeps the series and the sweep line off the bezel.
    p.setClipRect(plotRect());
    drawSeries(p);
    if (hasSweepLine()) {
        drawSweepLine(p);
    }
}

// Each segment takes the colour of the point it ends at; runs of one colour
// go out as a single polyline.
void TChart::drawSeries(QPainter& p) const {
    if (points_.empty()) {
        return;
    }
    QPolygon run;
    QColor runColour = points_.front().colour;
    run << QPoint(xPixel(0), yPixel(points_.front().y));
    auto flush = [&] {
        // A run of one point draws nothing.
        if (run.size() > 1) {
            p.setPen(QPen(runColour, 1));
            p.drawPolyline(run);
        }
    };
    for (int i = 1; i < pointCount(); ++i) {
        const QPoint pt(xPixel(i), yPixel(points_[i].y));
        // A new run starts at the previous point, so the segment into point i takes point i's
        // colour.
        if (points_[i].colour != runColour) {
            const QPoint joint = run.back();
            flush();
            run.clear();
            run << joint;
            runColour = points_[i].colour;
        }
        run << pt;
    }
    flush();
}

// From one pixel below the plotting area's top to one pixel above its bottom.
void TChart::drawSweepLine(QPainter& p) const {
    const QRect plot = plotRect();
    const int x = xPixel(sweepPoint_);
    p.setPen(QPen(ProgramLook::windowColour(), 1));
    p.drawLine(x, plot.top() + 1, x, plot.bottom() - 1);
}
