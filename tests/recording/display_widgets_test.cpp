// Rules of the display widgets: level bar clamping and inactive state, the
// LCD label's dots and fit, the image button's picture per state, and the
// sweep chart's points, wrap and sweep line. Drawing is checked on grabbed
// pixels, so a widget that computes the right numbers but paints the wrong
// thing fails too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <memory>

#include "recording/display/TChart.h"
#include "recording/display/TImgBtn.h"
#include "recording/display/TLCDLabel.h"
#include "ui/ProgramLook.h"
#include "ui/TIgoIndicator.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The filter counts from construction on, so paints that came before it are ignored.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++count;
        }
        // Returning false lets the widget still receive and handle the paint event.
        return false;
    }
};

// Three rounds, so events posted while earlier ones are delivered, such as paints following update
// requests, are handled too.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

QImage grabOf(QWidget* w) {
    // RGB32 drops alpha, so pixels compare equal to opaque QColors.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isBright(const QColor& c) {
    // Bright means any channel is above 180, which catches lit segments and dots of any hue.
    return std::max({c.red(), c.green(), c.blue()}) > 180;
}

bool isGrey(const QColor& c) {
    // Grey means all channels lie within 16 of each other.
    return std::abs(c.red() - c.green()) < 16 && std::abs(c.green() - c.blue()) < 16;
}

QPixmap solid(const QColor& c, QSize size = QSize(44, 24)) {
    // The default size matches the 44 × 24 button, so the picture fills it.
    QPixmap p(size);
    p.fill(c);
    return p;
}

// ---- TIgoIndicator -------------------------------------------------------

struct ClampCase {
    int in;
    int shown;
};

class IndicatorClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(IndicatorClamp, ValueIsClampedToLevelRange) {
    TIgoIndicator bar;
    // Starting from a non-zero value means a result of 0 proves the clamp acted.
    bar.setValue(1234);  // so that clamping to 0 is a visible change too
    bar.setValue(GetParam().in);
    EXPECT_EQ(bar.value(), GetParam().shown);
}

// The shown range is 0 to 32767. The INT_MIN and INT_MAX rows check that extreme inputs land on
// the ends.
INSTANTIATE_TEST_SUITE_P(Values, IndicatorClamp,
                         ::testing::Values(ClampCase{0, 0}, ClampCase{1, 1},
                                           ClampCase{18000, 18000}, ClampCase{32512, 32512},
                                           ClampCase{32767, 32767}, ClampCase{32768, 32767},
                                           ClampCase{INT_MAX, 32767}, ClampCase{-1, 0},
                                           ClampCase{-32768, 0}, ClampCase{INT_MIN, 0}));

// Centre of the first and the last segment of a 16 x 142 vertical bar and of
// a 141 x 16 horizontal one (segments 3 pixels long, 1 pixel gap, 1 pixel
// frame).
struct BarShape {
    Qt::Orientation orientation;
    QSize size;
    QPoint lowEnd, highEnd;
};

class IndicatorDrawing : public ::testing::TestWithParam<BarShape> {
protected:
    void SetUp() override {
        bar.setOrientation(GetParam().orientation);
        bar.resize(GetParam().size);
    }
    QColor at(const QPoint& p) { return grabOf(&bar).pixelColor(p); }
    TIgoIndicator bar;
};

TEST_P(IndicatorDrawing, FullBarIsGreenAtLowEndAndRedAtHighEnd) {
    // 35 segments take 35 × 3 + 34 gaps = 139 pixels. That fits both the vertical bar's 140 inner
    // pixels and the horizontal one's 139 after the frame.
    EXPECT_EQ(bar.segmentCount(), 35);
    bar.setValue(TIgoIndicator::kMaximum);
    EXPECT_EQ(bar.litSegments(), bar.segmentCount());
    const QColor low = at(GetParam().lowEnd), high = at(GetParam().highEnd);
    // Hue is judged by a margin of 80 between green and red, on top of brightness.
    EXPECT_TRUE(isBright(low) && low.green() > low.red() + 80) << low.name().toStdString();
    EXPECT_TRUE(isBright(high) && high.red() > high.green() + 80) << high.name().toStdString();
}

TEST_P(IndicatorDrawing, EmptyBarShowsNoLitSegment) {
    bar.setValue(0);
    EXPECT_EQ(bar.litSegments(), 0);
    EXPECT_FALSE(isBright(at(GetParam().lowEnd)));
    EXPECT_FALSE(isBright(at(GetParam().highEnd)));
}

TEST_P(IndicatorDrawing, HalfLevelLightsAboutHalfTheSegments) {
    bar.setValue(TIgoIndicator::kMaximum / 2);
    // 35 / 2 is 17 in integers, with one segment of slack either way.
    EXPECT_NEAR(bar.litSegments(), bar.segmentCount() / 2, 1);
    EXPECT_TRUE(isBright(at(GetParam().lowEnd)));
    EXPECT_FALSE(isBright(at(GetParam().highEnd)));
}

TEST_P(IndicatorDrawing, InactiveBarIsGreyEmptyAndIgnoresValues) {
    bar.setValue(30000);
    bar.setActive(false);
    bar.setValue(100);
    // The value is kept while inactive, yet no segment is lit and both ends draw dark grey.
    EXPECT_EQ(bar.value(), 30000) << "an inactive bar must ignore new values";
    EXPECT_EQ(bar.litSegments(), 0);
    for (const QPoint& p : {GetParam().lowEnd, GetParam().highEnd}) {
        const QColor c = at(p);
        EXPECT_TRUE(isGrey(c) && !isBright(c)) << c.name().toStdString();
    }
    bar.setActive(true);
    bar.setValue(100);
    EXPECT_EQ(bar.value(), 100);
}

// Vertical low end (8,139) is the middle of rows 138–140, the bottom segment; high end (8,3) is
// the middle of rows 2–4. Horizontally the segments are centred on 2 and 138.
INSTANTIATE_TEST_SUITE_P(
    Shapes, IndicatorDrawing,
    ::testing::Values(BarShape{Qt::Vertical, QSize(16, 142), QPoint(8, 139), QPoint(8, 3)},
                      BarShape{Qt::Horizontal, QSize(141, 16), QPoint(2, 8), QPoint(138, 8)}));

TEST(Indicator, RepaintsOnlyWhenTheValueChanges) {
    TIgoIndicator bar;
    bar.resize(16, 142);
    bar.show();
    settle();
    PaintCounter paints(&bar);

    bar.setValue(32767);
    settle();
    EXPECT_GE(paints.count, 1) << "a new value must be drawn";

    paints.count = 0;
    bar.setValue(32767);
    // Both the repeated value and the value clamped to it leave the shown value unchanged, so
    // neither paints.
    bar.setValue(40000);  // clamps to the value already shown
    settle();
    EXPECT_EQ(paints.count, 0);

    bar.setValue(5);
    settle();
    EXPECT_GE(paints.count, 1);
}

// ---- TLCDLabel -------------------------------------------------------------

TEST(LcdLabel, CaptionStartsAtZeroAndIsKept) {
    TLCDLabel lcd;
    EXPECT_EQ(lcd.caption(), "00:00:00");
    lcd.setCaption("01:05:09");
    EXPECT_EQ(lcd.caption(), "01:05:09");
}

TEST(LcdLabel, DotsSpellTheCaption) {
    TLCDLabel lcd;
    // Each character is five dot columns plus one gap column, and ':' is one column. "1:7" is
    // 5+1+1+1+5 = 13 columns, in rows 0 to 6.
    lcd.setCaption("1:7");
    // '1': top row has only its middle dot; bottom row is three dots wide.
    EXPECT_FALSE(lcd.dotLit(1, 0));
    EXPECT_TRUE(lcd.dotLit(2, 0));
    EXPECT_TRUE(lcd.dotLit(1, 6) && lcd.dotLit(2, 6) && lcd.dotLit(3, 6));
    EXPECT_FALSE(lcd.dotLit(5, 2)) << "gap column between characters";
    // ':' is one column wide with dots in rows 2 and 4.
    EXPECT_TRUE(lcd.dotLit(6, 2) && lcd.dotLit(6, 4));
    EXPECT_FALSE(lcd.dotLit(6, 3));
    // '7': full top row.
    for (int col = 8; col < 13; ++col) {
        // '7' starts at column 8, after '1' (0–4), a gap (5), ':' (6) and a gap (7).
        EXPECT_TRUE(lcd.dotLit(col, 0)) << col;
    }
    EXPECT_FALSE(lcd.dotLit(13, 0)) << "past the caption";
    EXPECT_EQ(TLCDLabel::columnsFor("1:7"), 13);
}

struct FitCase {
    const char* caption;
    double minPitch;
};

class LcdFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LcdFit, CaptionFitsInsideTheLabel) {
    TLCDLabel lcd;
    lcd.resize(138, 32);
    lcd.setCaption(GetParam().caption);
    const QRectF text = lcd.textRect();
    // The text must stay at least 2 pixels inside every edge.
    EXPECT_TRUE(QRectF(lcd.rect()).adjusted(2, 2, -2, -2).contains(text))
        << text.x() << "," << text.y() << " " << text.width() << "x" << text.height();
    EXPECT_GE(lcd.dotPitch(), GetParam().minPitch) << "dots too small to read";
}

// Longer captions may use smaller dots, down to the minimum pitch given in each row.
INSTANTIATE_TEST_SUITE_P(Captions, LcdFit,
                         ::testing::Values(FitCase{"00:00:00", 3.2}, FitCase{"00:00:59", 3.2},
                                           FitCase{"100:00:00", 2.8}, FitCase{"1000:00:00", 2.4}));

TEST(LcdLabel, LongerCaptionShrinksTheDots) {
    TLCDLabel lcd;
    lcd.resize(138, 32);
    // The caption is still "00:00:00" here, so this is the eight-character pitch.
    const double eight = lcd.dotPitch();
    lcd.setCaption("100:00:00");
    EXPECT_LT(lcd.dotPitch(), eight);
    lcd.setCaption("0");
    EXPECT_DOUBLE_EQ(lcd.dotPitch(), eight) << "short texts keep the eight-digit dot size";
}

TEST(LcdLabel, LitAndUnlitDotsAreDrawnWhereTheGlyphSaysSo) {
    TLCDLabel lcd;
    lcd.resize(138, 32);
    lcd.setCaption("00:00:00");
    const QImage img = grabOf(&lcd);
    const QRectF area = lcd.textRect();
    const double pitch = lcd.dotPitch();
    // Probes 0.39 of a pitch into each dot cell, inside the dot drawn there.
    auto dotCentre = [&](int col, int row) {
        return QPointF(area.left() + col * pitch + pitch * 0.39,
                       area.top() + row * pitch + pitch * 0.39)
            .toPoint();
    };
    // '0' leaves its top-left corner unlit and lights the column next to it.
    ASSERT_TRUE(lcd.dotLit(1, 0));
    ASSERT_FALSE(lcd.dotLit(0, 0));
    EXPECT_TRUE(isBright(img.pixelColor(dotCentre(1, 0))));
    EXPECT_FALSE(isBright(img.pixelColor(dotCentre(0, 0))));

    lcd.setCaption("        ");
    const QImage blank = grabOf(&lcd);
    int bright = 0;
    for (int y = 0; y < blank.height(); ++y) {
        for (int x = 0; x < blank.width(); ++x) {
            bright += isBright(blank.pixelColor(x, y));
        }
    }
    // Eight spaces light nothing, so unlit dots are drawn without any bright pixel.
    EXPECT_EQ(bright, 0);
}

// ---- TImgBtn -------------------------------------------------------------

class ImageButton : public ::testing::Test {
protected:
    void SetUp() override {
        btn.resize(44, 24);
        // Red at rest, green on hover and blue when pressed, so the centre pixel alone tells which
        // picture shows.
        btn.setPicture(solid(Qt::red));
        btn.setPic(solid(Qt::red));
        btn.setPicUp(solid(Qt::green));
        btn.setPicDown(solid(Qt::blue));
        btn.show();
        settle();
        // The offscreen window opens under the pointer; start away from it.
        leave();
    }
    // Samples the centre of the 44 × 24 button.
    QColor shown() { return grabOf(&btn).pixelColor(22, 12); }
    void enter() {
        // Local, scene and global positions are all (5,5), inside the button.
        QEnterEvent ev(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&btn, &ev);
    }
    void leave() {
        QEvent ev(QEvent::Leave);
        QApplication::sendEvent(&btn, &ev);
    }
    TImgBtn btn;
};

TEST_F(ImageButton, ShowsThePictureOfEachState) {
    EXPECT_EQ(btn.state(), TImgBtn::State::Normal);
    EXPECT_EQ(shown(), QColor(Qt::red));

    enter();
    EXPECT_EQ(btn.state(), TImgBtn::State::Hover);
    EXPECT_EQ(shown(), QColor(Qt::green));

    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(22, 12));
    EXPECT_EQ(btn.state(), TImgBtn::State::Pressed);
    EXPECT_EQ(shown(), QColor(Qt::blue));

    QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(22, 12));
    // After release the pointer is still inside, so the hover picture returns, not the resting
    // one.
    EXPECT_EQ(shown(), QColor(Qt::green)) << "still under the mouse";

    leave();
    EXPECT_EQ(shown(), QColor(Qt::red));
}

TEST_F(ImageButton, ClickIsEmittedOnceOnRelease) {
    QSignalSpy clicks(&btn, &TImgBtn::clicked);
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);

    btn.setEnabled(false);
    QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1) << "a disabled button does not click";
}

TEST_F(ImageButton, MissingStatePicturesFallBackToTheRestingOne) {
    // Null pixmaps count as missing pictures.
    btn.setPicUp(QPixmap());
    btn.setPicDown(QPixmap());
    enter();
    EXPECT_EQ(shown(), QColor(Qt::red));
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(22, 12));
    EXPECT_EQ(shown(), QColor(Qt::red));
    QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(22, 12));

    // Without Pic, Picture is what shows.
    btn.setPic(QPixmap());
    btn.setPicture(solid(Qt::yellow));
    leave();
    // Sending Leave after the release returns the button to rest, where Picture now shows.
    EXPECT_EQ(shown(), QColor(Qt::yellow));
}

TEST_F(ImageButton, PropertiesAreReachableByName) {
    // Forms and the record-button code set them through the meta-object.
    EXPECT_TRUE(btn.setProperty("PicUp", solid(Qt::cyan)));
    // setProperty returns true only for a declared property. An unknown name would become a
    // dynamic property and return false.
    EXPECT_TRUE(btn.setProperty("Tag", 1));
    EXPECT_EQ(btn.tag(), 1);
    EXPECT_EQ(btn.property("Tag").toInt(), 1);
    enter();
    EXPECT_EQ(shown(), QColor(Qt::cyan));
    EXPECT_FALSE(btn.property("Picture").value<QPixmap>().isNull());
}

// ---- TChart --------------------------------------------------------------

TEST(Chart, HoldsOneHundredAndOnePointsFromZeroToHundred) {
    TChart chart;
    chart.resize(217, 73);
    // A new chart already holds all 101 points.
    EXPECT_EQ(chart.pointCount(), TChart::kPoints);
    EXPECT_EQ(TChart::kPoints, 101);
    // Point 0 and point 100 map onto the plot's left and right edges.
    EXPECT_EQ(chart.xPixel(0), chart.plotRect().left());
    EXPECT_EQ(chart.xPixel(100), chart.plotRect().right());
    EXPECT_LT(chart.xPixel(49), chart.xPixel(50));

    chart.clearPoints();
    EXPECT_EQ(chart.pointCount(), 0);
    for (int i = 0; i < 101; ++i) {
        // With i % 30, point 29 holds 29 and point 30 wraps to 0.
        chart.addPoint(i % 30, ProgramLook::windowColour());
    }
    EXPECT_EQ(chart.pointCount(), 101);
    EXPECT_EQ(chart.pointY(29), 29);
    EXPECT_EQ(chart.pointY(30), 0);
    // The point keeps the colour it was given, the same 229,224,203 the window uses.
    EXPECT_EQ(chart.pointColour(100), QColor(229, 224, 203));
}

TEST(Chart, SetPointChangesOnlyThatPoint) {
    TChart chart;
    // A new chart's points are all 0; only point 7 changes.
    EXPECT_TRUE(chart.setPoint(7, 32512));
    EXPECT_EQ(chart.pointY(7), 32512);
    EXPECT_EQ(chart.pointY(6), 0);
    EXPECT_EQ(chart.pointY(8), 0);
    for (int bad : {-1, 101, 5000}) {
        // Valid indices are 0 to 100; rejected writes leave the count at 101.
        EXPECT_FALSE(chart.setPoint(bad, 1)) << bad;
    }
    EXPECT_EQ(chart.pointCount(), 101);
}

TEST(Chart, SetPointRepaints) {
    TChart chart;
    chart.resize(217, 73);
    chart.show();
    settle();
    PaintCounter paints(&chart);
    chart.setPoint(3, 1000);
    settle();
    EXPECT_GE(paints.count, 1);
}

// Paint events and the area each one covers.
class PaintAreas : public QObject {
public:
    explicit PaintAreas(QWidget* w) { w->installEventFilter(this); }
    std::vector<QRect> areas;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            areas.push_back(static_cast<QPaintEvent*>(e)->region().boundingRect());
        }
        return false;
    }
};

TEST(Chart, SilenceAndASweepStepRedrawOnlyWhatChanged) {
    TChart chart;
    chart.resize(217, 73);
    chart.setSweepPoint(40);
    chart.show();
    settle();
    PaintAreas paints(&chart);
    // Point 41 already holds 0, so the write changes nothing.
    chart.setPoint(41, 0);  // the value it holds
    settle();
    EXPECT_TRUE(paints.areas.empty()) << "an unchanged point redraws nothing";

    chart.setSweepPoint(41);
    settle();
    ASSERT_EQ(paints.areas.size(), 1u);
    const QRect area = paints.areas[0];
    EXPECT_TRUE(area.contains(chart.xPixel(40), 10)) << "the old line is wiped";
    EXPECT_TRUE(area.contains(chart.xPixel(41), 10)) << "the new line is drawn";
    // One area covers both the old and the new line's columns, narrower than 21 pixels (a tenth of
    // 217) and as tall as the chart.
    EXPECT_LT(area.width(), chart.width() / 10);
    EXPECT_EQ(area.height(), chart.height());
}

// What the screen shows after many partial redraws equals a full redraw.
TEST(Chart, PartialRedrawsLeaveTheSameScreenAsAFullOne) {
    TChart chart;
    chart.resize(217, 73);
    chart.show();
    settle();
    // A fixed linear congruential sequence, so every run writes the same values.
    uint32_t seed = 1;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int point = chart.advanceSweep();
        // seed >> 16 is below 65536, so the modulo leaves it as is and the value runs from -33000
        // to 32535. Every seventh write is 0.
        chart.setPoint(point, i % 7 == 0 ? 0 : static_cast<int>(seed >> 16) % 66000 - 33000);
        // Settling only every 50 writes lets many changes pile up between paints.
        if (i % 50 == 0) {
            settle();
        }
    }
    settle();
    // grabWindow reads what earlier paints left on screen, while grab renders the whole widget
    // anew. Equal images mean no stale pixels were left behind.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(chart.winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage full = grabOf(&chart);
    ASSERT_EQ(shown.size(), full.size());
    EXPECT_EQ(shown, full);
}

TEST(Chart, SweepWrapsFromTheLastPointToTheFirst) {
    TChart chart;
    // -1 means no buffer has arrived yet.
    EXPECT_EQ(chart.sweepPoint(), -1);
    EXPECT_EQ(chart.advanceSweep(), 0) << "the first buffer writes point 0";
    for (int i = 1; i <= 100; ++i) {
        ASSERT_EQ(chart.advanceSweep(), i);
    }
    EXPECT_EQ(chart.advanceSweep(), 0) << "the 102nd buffer writes point 0 again";
    EXPECT_EQ(chart.sweepPoint(), 0);
}

TEST(Chart, AxisIsFixedToPlusMinus33000) {
    TChart chart;
    chart.resize(217, 73);
    const QRect plot = chart.plotRect();
    EXPECT_EQ(chart.yPixel(TChart::kAxisMax), plot.top());
    EXPECT_EQ(chart.yPixel(TChart::kAxisMin), plot.bottom());
    EXPECT_NEAR(chart.yPixel(0), plot.center().y(), 1);
    // Larger values sit higher, at smaller y.
    EXPECT_LT(chart.yPixel(32512), chart.yPixel(18000));
}

class ChartDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(217, 73);
        // A black background under 101 red zero points, so the series and the sweep line stand out
        // by colour.
        chart.setBackground(solid(Qt::black, QSize(10, 10)));
        chart.clearPoints();
        for (int i = 0; i < 101; ++i) {
            chart.addPoint(0, Qt::red);
        }
    }
    TChart chart;
    // The sweep line is drawn in the window colour.
    const QColor sweepColour = QColor(229, 224, 203);
};

TEST_F(ChartDrawing, SeriesIsDrawnAtItsPointsWithoutRescaling) {
    chart.setPoint(60, 30000);
    const QImage img = grabOf(&chart);
    EXPECT_EQ(img.pixelColor(chart.xPixel(60), chart.yPixel(30000)), QColor(Qt::red));
    // The other points stay on the zero line: the axis did not follow the data.
    EXPECT_EQ(img.pixelColor(chart.xPixel(10), chart.yPixel(0)), QColor(Qt::red));
    // A rescaled axis would have moved the zero line; black here means point 10 was not drawn at
    // 30000.
    EXPECT_EQ(img.pixelColor(chart.xPixel(10), chart.yPixel(30000)), QColor(Qt::black));
}

TEST_F(ChartDrawing, EachSegmentTakesItsEndPointsColour) {
    chart.clearPoints();
    for (int i = 0; i < 101; ++i) {
        // Points 0 to 50 are red and 51 to 100 green. The probes at 20 and 80 lie far from the
        // switch.
        chart.addPoint(0, i <= 50 ? QColor(Qt::red) : QColor(Qt::green));
    }
    const QImage img = grabOf(&chart);
    const int y = chart.yPixel(0);
    EXPECT_EQ(img.pixelColor(chart.xPixel(20), y), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(chart.xPixel(80), y), QColor(Qt::green));
}

TEST_F(ChartDrawing, SweepLineSpansThePlotInsideOnePixelMargins) {
    for (int point : {0, 40, 100}) {
        chart.setSweepPoint(point);
        const QImage img = grabOf(&chart);
        const QRect plot = chart.plotRect();
        const int x = chart.xPixel(point);
        // Only the rows strictly inside the plot carry the line; the top and bottom rows do not.
        for (int y = plot.top() + 1; y <= plot.bottom() - 1; ++y) {
            ASSERT_EQ(img.pixelColor(x, y), sweepColour) << "point " << point << " row " << y;
        }
        EXPECT_NE(img.pixelColor(x, plot.top()), sweepColour) << point;
        EXPECT_NE(img.pixelColor(x, plot.bottom()), sweepColour) << point;
        // Point 100 lies on the plot's right edge, so its left neighbour is checked instead.
        const int beside = point == 100 ? x - 1 : x + 1;
        EXPECT_EQ(img.pixelColor(beside, plot.top() + 5), QColor(Qt::black)) << point;
    }
}

TEST_F(ChartDrawing, NoSweepLineBeforeTheFirstBufferOrWhenDisabled) {
    const int row = chart.plotRect().top() + 5;
    auto lineColumns = [&] {
        const QImage img = grabOf(&chart);
        int n = 0;
        for (int x = 0; x < img.width(); ++x) {
            // Counts the columns of the probe row that show the sweep colour.
            n += img.pixelColor(x, row) == sweepColour;
        }
        return n;
    };
    EXPECT_EQ(lineColumns(), 0) << "sweep point -1";
    chart.setSweepPoint(30);
    EXPECT_EQ(lineColumns(), 1);
    chart.setSweepEnabled(false);
    EXPECT_EQ(lineColumns(), 0) << "disabled, as the right chart in one-channel mode";
    chart.setSweepEnabled(true);
    chart.setSweepPoint(-1);
    EXPECT_EQ(lineColumns(), 0);
}

TEST(Chart, BackgroundPictureIsStretchedOverTheChart) {
    TChart chart;
    chart.resize(217, 73);
    chart.setBackground(solid(Qt::blue, QSize(20, 10)));
    // background() returns the picture at the size it was set; stretching happens only when
    // drawing.
    EXPECT_EQ(chart.background().size(), QSize(20, 10));
    const QImage img = grabOf(&chart);
    // Both opposite corners of the 217 × 73 chart show the 20 × 10 picture.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(216, 72), QColor(Qt::blue));
}

}  // namespace
