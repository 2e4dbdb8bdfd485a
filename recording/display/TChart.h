// Sweep chart with one line series: point i sits at x = i, the vertical
// axis is fixed to -33000..33000, and there are no axes, legend, title or
// zoom. After the series a vertical "sweep" line marks the newest point.
// A changed point or a moved sweep line redraws only the columns it touches;
// a point set to the value it holds redraws nothing.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <vector>

class TChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap background READ background WRITE setBackground)
    Q_PROPERTY(bool sweepEnabled READ sweepEnabled WRITE setSweepEnabled)

public:
    static constexpr int kAxisMin = -33000;
    static constexpr int kAxisMax = 33000;
    // The series always holds this many points once the window has set it up.
    static constexpr int kPoints = 101;

    explicit TChart(QWidget* parent = nullptr);

    // The series. A new chart holds kPoints points at y = 0.
    void clearPoints();
    void addPoint(int y, const QColor& colour);
    int pointCount() const { return static_cast<int>(points_.size()); }
    int pointY(int index) const;
    QColor pointColour(int index) const;
    // Overwrites one point's y and redraws; an index outside the series is
    // ignored (returns false).
    bool setPoint(int index, int y);

    // The point under the sweep line; -1 (or any index outside the series)
    // draws no line.
    int sweepPoint() const { return sweepPoint_; }
    void setSweepPoint(int index);
    // Moves the sweep to the next point, from the last one back to 0, and
    // returns it: -1 -> 0 -> 1 ... -> pointCount() - 1 -> 0.
    int advanceSweep();

    bool sweepEnabled() const { return sweepEnabled_; }
    void setSweepEnabled(bool enabled);

    // Drawn stretched over the whole chart; the default is a plain dark
    // screen.
    QPixmap background() const { return background_; }
    void setBackground(const QPixmap& pixmap);

    // Geometry of the plotting area, and where a point lands in it.
    QRect plotRect() const;
    int xPixel(int index) const;
    int yPixel(int y) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Point {
        int y;
        QColor colour;
    };

    bool hasSweepLine() const;
    // The full-height strip from point `first`'s column to point `last`'s.
    QRect columns(int first, int last) const;
    void drawSeries(QPainter& p) const;
    void drawSweepLine(QPainter& p) const;

    std::vector<Point> points_;
    int sweepPoint_ = -1;
    bool sweepEnabled_ = true;
    QPixmap background_;
    QPixmap scaledBackground_;
};
