// Draws the program's pictures into <resources>/images and writes
// <resources>/pictures.qrc with one alias per picture. The PNGs are
// committed, so the build never needs this tool; run it again after
// changing a picture here:
//
//   cmake --build <build> --target mg_draw_pictures
//   QT_QPA_PLATFORM=offscreen <build>/recording/mg_draw_pictures <repo>/resources
//       <build>/app/i18n/morrigalstane_en.qm      (one line)
//
// The buttons that carry a word are drawn once more with the word of the
// English translation (the .qm file), as :/pictures/en/NAME.
//
// Everything is drawn with QPainter from the window's two colours, so the
// pictures share one palette. Buttons and frame pieces are opaque (they sit
// on known backgrounds); the program icon keeps its transparency.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QTranslator>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

namespace pal {
// Shared palette; every picture below takes its colours from these or from fixed colours written
// inline.
const QColor window(229, 224, 203);  // the main window's colour
const QColor panel(69, 93, 82);      // the panels' colour
const QColor panelDark(44, 61, 53);
const QColor panelDeep(30, 42, 37);
const QColor panelLight(104, 136, 121);
const QColor cream(246, 242, 228);
const QColor red(226, 48, 38);
}  // namespace pal

// Filled by loadFonts before any drawing; the drawing functions read them when they build fonts.
QString cjkFamily;    // for the Chinese words
QString latinFamily;  // for REC and the logo

// Registers two font files from fixed paths. addApplicationFont returns -1 on failure, and then
// the family is set by name, so drawing still goes ahead with whatever font matches that name.
void loadFonts() {
    const int cjk =
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    const int latin = QFontDatabase::addApplicationFont(
        "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf");
    // value(0) yields an empty family if the loaded file reports no families.
    cjkFamily = cjk >= 0 ? QFontDatabase::applicationFontFamilies(cjk).value(0)
                         : QStringLiteral("WenQuanYi Micro Hei");
    latinFamily = latin >= 0 ? QFontDatabase::applicationFontFamilies(latin).value(0)
                             : QStringLiteral("DejaVu Sans");
}

// Fonts are sized in pixels, not points, so text size in the PNGs does not depend on the screen's
// DPI.
QFont font(const QString& family, int pixelSize, bool bold = false) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// RGB32 has no alpha channel, so the picture is fully opaque; anti-aliased edges blend into
// `fill`, which is why callers pass the colour of the surface the picture will sit on.
QImage opaque(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Premultiplied ARGB cleared to transparent; only the program icon uses it.
QImage transparent(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// ---- icons drawn inside the buttons ------------------------------------

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Ignores the colour argument and always uses its own red gradient. The gradient's centre is moved
// up and left of the disc's centre to give a highlight, and the radius is half the box's shorter
// side.
void recordDot(QPainter& p, const QRectF& box, const QColor&) {
    const double r = std::min(box.width(), box.height()) / 2.0;
    const QPointF c = box.center();
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.35), r * 1.6);
    g.setColorAt(0, QColor(255, 170, 150));
    g.setColorAt(0.45, QColor(232, 44, 32));
    g.setColorAt(1, QColor(140, 12, 8));
    p.setPen(QPen(QColor(60, 10, 8, 160), 0.8));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

// Square of the box's shorter side, centred in the box, filled with the button's text colour.
void stopSquare(QPainter& p, const QRectF& box, const QColor& c) {
    const double s = std::min(box.width(), box.height());
    QRectF sq(0, 0, s, s);
    sq.moveCenter(box.center());
    p.setPen(QPen(pal::panelDeep, 0.8));
    p.setBrush(c);
    p.drawRoundedRect(sq, 1.2, 1.2);
}

void musicNotes(QPainter& p, const QRectF& box, const QColor& c) {
    // Two beamed eighth notes.
    const double w = box.width(), h = box.height();
    const double x0 = box.left(), y0 = box.top();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath beam;
    // The beam rises from left to right, which is why the right stem starts higher than the left
    // one.
    beam.moveTo(x0 + w * 0.30, y0 + h * 0.10);
    beam.lineTo(x0 + w * 0.98, y0 + h * 0.00);
    beam.lineTo(x0 + w * 0.98, y0 + h * 0.20);
    beam.lineTo(x0 + w * 0.30, y0 + h * 0.30);
    beam.closeSubpath();
    p.drawPath(beam);
    // Stems are at least 1.2 pixels wide so they stay visible in a small box.
    const double stem = std::max(1.2, w * 0.1);
    p.drawRect(QRectF(x0 + w * 0.30, y0 + h * 0.15, stem, h * 0.62));
    p.drawRect(QRectF(x0 + w * 0.98 - stem, y0 + h * 0.05, stem, h * 0.62));
    for (double hx : {x0 + w * 0.30, x0 + w * 0.98 - stem}) {
        // The left head sits lower (0.77 of the height) than the right one (0.67), following the
        // slope of the beam.
        const double top = hx < x0 + w * 0.5 ? h * 0.77 : h * 0.67;
        p.save();
        // Each head is moved left of its stem and tilted by 20 degrees about its own centre; save
        // and restore keep the transform from reaching the next head.
        p.translate(hx - w * 0.12, y0 + top);
        p.rotate(-20);
        p.drawEllipse(QRectF(-w * 0.16, -h * 0.11, w * 0.32, h * 0.24));
        p.restore();
    }
}

void gear(QPainter& p, const QRectF& box, const QColor& c) {
    const double r = std::min(box.width(), box.height()) / 2.0;
    const QPointF ctr = box.center();
    QPainterPath outline;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: two points on the outer radius, two on the inner one.
        const double a = (i / double(teeth * 4)) * 2 * M_PI;
        const double rr = (i % 4 == 1 || i % 4 == 2) ? r : r * 0.72;
        const QPointF pt(ctr.x() + rr * std::cos(a), ctr.y() + rr * std::sin(a));
        i == 0 ? outline.moveTo(pt) : outline.lineTo(pt);
    }
    outline.closeSubpath();
    outline.addEllipse(ctr, r * 0.3, r * 0.3);
    // Odd-even filling leaves the inner disc unpainted, making a hole in the gear.
    outline.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(outline);
}

void infoMark(QPainter& p, const QRectF& box, const QColor& c) {
    // The radius is pulled in by 0.6 so the 1.3-pixel outline stays about inside the box.
    const double r = std::min(box.width(), box.height()) / 2.0 - 0.6;
    const QPointF ctr = box.center();
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ctr, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(ctr.x(), ctr.y() - r * 0.48), r * 0.16, r * 0.16);
    p.drawRoundedRect(QRectF(ctr.x() - r * 0.14, ctr.y() - r * 0.18, r * 0.28, r * 0.78), 0.5, 0.5);
}

// ---- buttons ------------------------------------------------------------

enum class State { Normal, High, Down };

struct ButtonColours {
    QColor top, bottom, border, text;
};

// Normal, and any value not listed, uses the panel's lighter shade fading to a darker one with
// cream text.
ButtonColours coloursFor(State s) {
    switch (s) {
        case State::High:
            return {QColor(140, 178, 158), QColor(78, 110, 96), pal::panelDeep,
                    QColor(255, 253, 244)};
        case State::Down:
            return {QColor(40, 56, 49), QColor(72, 97, 85), pal::panelDeep, QColor(226, 222, 206)};
        case State::Normal:
        default:
            return {pal::panelLight, QColor(56, 78, 68), pal::panelDeep, pal::cream};
    }
}

// Renders one button state on the window colour. The rounded body, its shadow or pressed shift, a
// highlight edge, and a centred glyph with text are drawn in that order, with the radius set to a
// fifth of the height (4.8 for a 24-pixel button).
QImage button(int w, int h, State state, const QString& text, int textPx, const Glyph& glyph,
              double glyphSize) {
    QImage img = opaque(w, h, pal::window);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ButtonColours c = coloursFor(state);
    const double radius = h / 5.0;

    // A faint drop shadow on the window colour lifts the raised states.
    QRectF body = QRectF(0.5, 0.5, w - 1.0, h - 2.0);
    if (state == State::Down) {
        // Pressed: the body moves down one pixel and casts no shadow, so it looks pushed in.
        body.translate(0, 1);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(body.translated(0, 1.2), radius, radius);
    }

    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, c.top);
    // The stops at 0.48 and 0.52 are close together, giving a sharp two-tone split across the
    // middle.
    g.setColorAt(0.48, c.top.darker(112));
    g.setColorAt(0.52, c.bottom.lighter(108));
    g.setColorAt(1, c.bottom);
    p.setPen(QPen(c.border, 1));
    p.setBrush(g);
    p.drawRoundedRect(body, radius, radius);

    // Glassy highlight on the upper half (a shadow edge when pressed).
    p.save();
    // Clip to the body's upper half so the inner edge line only shows along the top.
    p.setClipRect(QRectF(0, 0, w, body.top() + body.height() / 2));
    p.setPen(QPen(state == State::Down ? QColor(0, 0, 0, 70) : QColor(255, 255, 255, 70), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.restore();

    // Glyph and word, centred together.
    const QFont f = font(cjkFamily, textPx);
    const QFontMetricsF fm(f);
    // Example: a 7-pixel glyph gets the 3-pixel minimum gap, and a 14-pixel glyph gets 4.9. A zero
    // glyph size gets no gap.
    const double gap = glyphSize > 0 ? std::max(3.0, glyphSize * 0.35) : 0;
    const double tw = fm.horizontalAdvance(text);
    const double total = glyphSize + gap + tw;
    // Glyph, gap and text are centred as one block. For example, on a 44-pixel button with a
    // 7-pixel glyph, a 3-pixel gap and text 24 pixels wide, the total is 34 and x = 5, so the text
    // starts at 15. Rounding keeps the block on whole pixels.
    double x = std::round((w - total) / 2.0);
    const double cy = body.center().y();
    if (glyph) {
        glyph(p, QRectF(x, cy - glyphSize / 2.0, glyphSize, glyphSize), c.text);
    }
    x += glyphSize + gap;
    p.setFont(f);
    // Offsetting by half of ascent minus descent puts the middle of the text's height on the
    // body's centre line.
    const double baseline = std::round(cy + (fm.ascent() - fm.descent()) / 2.0);
    // A translucent black copy one pixel lower is drawn first, so it shows as a shadow under the
    // real text.
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(QPointF(x, baseline + 1), text);
    p.setPen(c.text);
    p.drawText(QPointF(x, baseline), text);
    return img;
}

// ---- REC lamp -----------------------------------------------------------

QImage recLamp(bool bright) {
    // 57 x 16 on the panel colour, which is the surface the lamp sits on.
    QImage img = opaque(57, 16, pal::panel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A small recessed plate the lamp sits in.
    const QRectF plate(0.5, 0.5, 56, 15);
    QLinearGradient pg(plate.topLeft(), plate.bottomLeft());
    pg.setColorAt(0, QColor(22, 31, 27));
    pg.setColorAt(1, QColor(40, 55, 48));
    p.setPen(QPen(QColor(96, 124, 110), 1));
    p.setBrush(pg);
    // A corner radius of 7.5, half the plate's 15-pixel height, makes both ends fully round.
    p.drawRoundedRect(plate, 7.5, 7.5);

    const QPointF c(9.5, 8);
    if (bright) {
        // Only the lit lamp gets a halo that fades to transparent at radius 8, just past the dot's
        // 4.6.
        QRadialGradient glow(c, 8);
        glow.setColorAt(0, QColor(255, 60, 40, 160));
        glow.setColorAt(1, QColor(255, 60, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 8, 8);
    }
    QRadialGradient dot(c - QPointF(1.4, 1.4), 6);
    if (bright) {
        dot.setColorAt(0, QColor(255, 214, 200));
        dot.setColorAt(0.4, QColor(255, 58, 40));
        dot.setColorAt(1, QColor(170, 16, 10));
    } else {
        dot.setColorAt(0, QColor(128, 50, 44));
        dot.setColorAt(0.5, QColor(92, 26, 22));
        dot.setColorAt(1, QColor(58, 16, 14));
    }
    p.setPen(QPen(QColor(20, 6, 5), 0.8));
    p.setBrush(dot);
    p.drawEllipse(c, 4.6, 4.6);

    QFont f = font(latinFamily, 12, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(f);
    const QColor ink = bright ? QColor(255, 84, 62) : QColor(110, 36, 30);
    if (bright) {
        // The lit state also draws a faint red copy of the text half a pixel lower, so the text
        // appears to glow.
        p.setPen(QColor(255, 60, 40, 90));
        p.drawText(QRectF(19, 0.5, 37, 16), Qt::AlignVCenter | Qt::AlignLeft, "REC");
    }
    p.setPen(ink);
    p.drawText(QRectF(19, 0, 37, 16), Qt::AlignVCenter | Qt::AlignLeft, "REC");
    return img;
}

// ---- level scale beside the bars -----------------------------------------

// Major ticks sit where the strip's four scale labels are centred.
QImage levelScale() {
    const int w = 8, h = 142;
    QImage img = opaque(w, h, pal::panel);
    QPainter p(&img);
    const QColor major(226, 222, 204), minor(150, 176, 162);
    // The major ticks split the 142-pixel strip into three spans. Each span gets three minor ticks
    // at its quarters, computed in integers: between 1 and 47 they fall at 12, 24 and 35.
    const int majors[] = {1, 47, 94, 140};
    for (int i = 0; i < 3; ++i) {
        for (int k = 1; k < 4; ++k) {
            const int y = majors[i] + (majors[i + 1] - majors[i]) * k / 4;
            p.fillRect(0, y, 3, 1, minor);
        }
    }
    // Majors are drawn after minors and are 6 pixels long against 3, so they stand out.
    for (int y : majors) {
        p.fillRect(0, y, 6, 1, major);
    }
    // Vertical line at x 0 from y 1 to 140, joining the first and last major ticks.
    p.fillRect(0, 1, 1, 140, minor);
    return img;
}

// ---- chart background -----------------------------------------------------

// An oscilloscope screen; the chart keeps a 2-pixel border free of data.
QImage chartBackground() {
    const int w = 217, h = 73;
    QImage img = opaque(w, h, pal::panel);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(20, 31, 27));
    g.setColorAt(0.5, QColor(27, 41, 35));
    g.setColorAt(1, QColor(20, 31, 27));
    p.fillRect(img.rect(), g);
    // The grid stays inside a plot inset by two pixels, the border the chart keeps free of data.
    const QRect plot(2, 2, w - 4, h - 4);
    const QColor grid(48, 70, 60), axis(70, 100, 86);
    for (int i = 1; i < 10; ++i) {
        // Ten columns across the 213-pixel plot: the first line falls at x = 2 + 213/10 = 23. The
        // lines are dotted, one pixel in two.
        const int x = plot.left() + plot.width() * i / 10;
        for (int y = plot.top() + 1; y < plot.bottom(); y += 2) {
            img.setPixelColor(x, y, grid);
        }
    }
    for (int i = 1; i < 4; ++i) {
        const int y = plot.top() + plot.height() * i / 4;
        // The middle of the three horizontal lines (y = 2 + 69*2/4 = 36) is solid and brighter,
        // like an axis; the other two are dotted.
        const QColor c = i == 2 ? axis : grid;
        for (int x = plot.left() + 1; x < plot.right(); x += (i == 2 ? 1 : 2)) {
            img.setPixelColor(x, y, c);
        }
    }
    // Sunken bezel.
    p.setPen(QColor(14, 20, 17));
    // Dark top and left edges with a light bottom and right make the screen look recessed; the
    // second dark line just inside deepens it.
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(QColor(110, 140, 125));
    p.drawLine(1, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 1, w - 1, h - 1);
    p.setPen(QColor(10, 15, 13));
    p.drawLine(1, 1, w - 2, 1);
    p.drawLine(1, 1, 1, h - 2);
    return img;
}

// ---- frame pieces -----------------------------------------------------------

// The frame is flat panel colour, like the panels it joins: a gradient here
// would show a seam where a piece meets a panel.
QImage frameBand() {
    return opaque(549, 45, pal::panel);
}

QImage frameSide(int w, int h) {
    return opaque(w, h, pal::panel);
}

// Rounds the inner corner where the band meets a side piece: the window
// colour fills a quarter disc, the panel colour stays in the far corner.
QImage frameCorner(bool panelOnRight) {
    // Example: with the panel on the right, the quarter disc of radius 8 is centred at the
    // bottom-left corner (0, 8), leaving panel colour only in the top-right corner where the disc
    // does not reach.
    const int s = 8;
    QImage img = opaque(s, s, pal::panel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::window);
    const QPointF centre(panelOnRight ? 0 : s, s);
    p.drawEllipse(centre, s, s);
    return img;
}

// ---- program icon and about logo ---------------------------------------------

void drawIcon(QPainter& p, const QRectF& r) {
    // Everything is scaled from the width, so the icon assumes a square rect; save and restore
    // keep the translation and render hint from leaking to the caller.
    const double s = r.width();
    p.save();
    p.translate(r.topLeft());
    p.setRenderHint(QPainter::Antialiasing);

    // Tile.
    const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, QColor(112, 146, 130));
    g.setColorAt(1, QColor(40, 57, 49));
    // Pen widths have a floor of one pixel so outlines survive at 16 pixels.
    p.setPen(QPen(pal::panelDeep, std::max(1.0, s / 64.0)));
    p.setBrush(g);
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);
    // Finer details are drawn only at larger sizes: the inner highlight from 32 pixels and the
    // grille lines from 48.
    if (s >= 32) {
        p.setPen(QPen(QColor(255, 255, 255, 60), std::max(1.0, s / 96.0)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(tile.adjusted(s * 0.02, s * 0.02, -s * 0.02, -s * 0.02), s * 0.18,
                          s * 0.18);
    }

    // Microphone.
    const double cx = s * 0.43;
    const QRectF capsule(cx - s * 0.13, s * 0.15, s * 0.26, s * 0.42);
    QLinearGradient mg(capsule.topLeft(), capsule.topRight());
    mg.setColorAt(0, QColor(255, 252, 240));
    mg.setColorAt(1, QColor(200, 194, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(mg);
    p.drawRoundedRect(capsule, s * 0.13, s * 0.13);
    if (s >= 48) {
        p.setPen(QPen(QColor(120, 112, 90), s / 110.0));
        for (int i = 1; i <= 3; ++i) {
            const double y = capsule.top() + capsule.height() * (0.2 + 0.15 * i);
            p.drawLine(QPointF(capsule.left() + s * 0.05, y),
                       QPointF(capsule.right() - s * 0.05, y));
        }
    }
    const double pen = std::max(1.2, s * 0.055);
    p.setPen(QPen(pal::window, pen, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF yoke(cx - s * 0.2, s * 0.24, s * 0.4, s * 0.44);
    // Qt angles are in sixteenths of a degree, counted anticlockwise from three o'clock; 200 to
    // 340 degrees is the lower part of the ellipse, a U-shaped yoke under the capsule.
    p.drawArc(yoke, 200 * 16, 140 * 16);
    p.drawLine(QPointF(cx, s * 0.68), QPointF(cx, s * 0.8));
    p.drawLine(QPointF(cx - s * 0.12, s * 0.82), QPointF(cx + s * 0.12, s * 0.82));

    // Record dot.
    const QPointF dc(s * 0.73, s * 0.72);
    const double dr = s * 0.15;
    p.setPen(QPen(QColor(255, 250, 236), std::max(1.0, s * 0.03)));
    QRadialGradient rg(dc - QPointF(dr * 0.35, dr * 0.35), dr * 1.5);
    rg.setColorAt(0, QColor(255, 160, 140));
    rg.setColorAt(0.45, pal::red);
    rg.setColorAt(1, QColor(150, 14, 8));
    p.setBrush(rg);
    p.drawEllipse(dc, dr, dr);
    p.restore();
}

// Draws the icon filling the whole transparent square, so only the tile and its contents are
// painted.
QImage icon(int size) {
    QImage img = transparent(size, size);
    QPainter p(&img);
    drawIcon(p, QRectF(0, 0, size, size));
    return img;
}

QImage aboutLogo() {
    const int w = 99, h = 49;
    QImage img = opaque(w, h, pal::window);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The icon is drawn at 40 pixels, 5 pixels down, leaving the right-hand part for the name.
    drawIcon(p, QRectF(0, 5, 40, 40));
    p.setFont(font(latinFamily, 11, true));
    p.setPen(pal::panelDark);
    p.drawText(QRectF(43, 5, 56, 16), Qt::AlignLeft | Qt::AlignVCenter, "Morrigal");
    p.drawText(QRectF(43, 19, 56, 16), Qt::AlignLeft | Qt::AlignVCenter, "stane");
    // A short level trace under the name.
    p.setPen(QPen(pal::red, 1.2));
    QPainterPath wave;
    for (int x = 0; x <= 50; ++x) {
        // A sine wave under a triangular envelope that rises from 0 at x 0 to 1 at x 25 and falls
        // back to 0 at x 50. Both ends therefore rest on y 41, and the swing peaks at 3.2 pixels
        // in the middle.
        const double a = std::sin(x * 0.9) * (x < 25 ? x / 25.0 : (50 - x) / 25.0) * 3.2;
        const QPointF pt(44 + x, 41 + a);
        x == 0 ? wave.moveTo(pt) : wave.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return img;
}

// ---- output -------------------------------------------------------------------

struct Picture {
    // Used both as the resource alias and as the PNG's path under images/, so an alias with "en/"
    // lands in images/en.
    QString alias;
    QImage image;
};

// The words on the buttons; `word` gives them in the picture's language.
void addWordButtons(std::vector<Picture>& out, const QString& prefix,
                    const std::function<QString(const char*)>& word) {
    // Each call adds fifteen pictures, five buttons in each of three states. The state name goes
    // upper case into the start and stop aliases and lower case into the others.
    const struct {
        const char* name;
        State state;
    } states[] = {{"NORMAL", State::Normal}, {"HIGH", State::High}, {"DOWN", State::Down}};
    for (const auto& s : states) {
        const QString up = QString::fromLatin1(s.name);
        const QString low = up.toLower();
        out.push_back({prefix + "BUTTON_START_" + up,
                       button(44, 24, s.state, word(QT_TRANSLATE_NOOP("Pictures", "开始")), 12,
                              recordDot, 7)});
        out.push_back({prefix + "BUTTON_STOP_" + up,
                       button(44, 24, s.state, word(QT_TRANSLATE_NOOP("Pictures", "停止")), 12,
                              stopSquare, 6)});
        out.push_back({prefix + "button_library_" + low,
                       button(112, 28, s.state, word(QT_TRANSLATE_NOOP("Pictures", "音频库")), 13,
                              musicNotes, 14)});
        out.push_back(
            {prefix + "button_settings_" + low,
             button(86, 28, s.state, word(QT_TRANSLATE_NOOP("Pictures", "设置")), 13, gear, 14)});
        out.push_back({prefix + "button_about_" + low,
                       button(72, 28, s.state, word(QT_TRANSLATE_NOOP("Pictures", "关于")), 13,
                              infoMark, 14)});
    }
}

std::vector<Picture> allPictures(const QTranslator* english) {
    std::vector<Picture> out;
    // The untranslated set keeps the source words as written, decoded from UTF-8.
    addWordButtons(out, QString(), [](const char* w) { return QString::fromUtf8(w); });
    if (english) {
        addWordButtons(out, QStringLiteral("en/"), [english](const char* w) {
            const QString t = english->translate("Pictures", w);
            // A word with no English entry keeps its source text, so the English set always has
            // all fifteen buttons.
            return t.isEmpty() ? QString::fromUtf8(w) : t;
        });
    }
    out.push_back({"rec_lamp_bright", recLamp(true)});
    out.push_back({"rec_lamp_dark", recLamp(false)});
    out.push_back({"level_scale", levelScale()});
    out.push_back({"chart_background", chartBackground()});
    out.push_back({"frame_band", frameBand()});
    out.push_back({"frame_edge_right", frameSide(11, 105)});
    out.push_back({"frame_side_left", frameSide(5, 69)});
    out.push_back({"frame_side_right", frameSide(5, 69)});
    out.push_back({"frame_corner_left", frameCorner(false)});
    out.push_back({"frame_corner_right", frameCorner(true)});
    // The same drawing at seven sizes. With the other fixed pictures this gives 33 pictures in
    // all, or 48 with the English set.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        out.push_back({QStringLiteral("app_icon_%1").arg(size), icon(size)});
    }
    out.push_back({"logo", aboutLogo()});
    return out;
}

bool writeQrc(const QString& path, const std::vector<Picture>& pictures) {
    QFile f(path);
    // Truncating replaces any previous pictures.qrc entirely.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    QTextStream out(&f);
    out << "<!-- Written by tools/draw_pictures.cpp; the program loads these as "
           ":/pictures/NAME. -->\n";
    out << "<RCC>\n    <qresource prefix=\"/pictures\">\n";
    for (const Picture& pic : pictures) {
        // Each alias maps to images/ALIAS.png, relative to the .qrc file's folder.
        out << "        <file alias=\"" << pic.alias << "\">images/" << pic.alias
            << ".png</file>\n";
    }
    out << "    </qresource>\n</RCC>\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Created first, because fonts and text drawing need a QGuiApplication.
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <resources folder> [<English .qm file>]\n", argv[0]);
        // A wrong argument count exits with 2, while a failure while working exits with 1.
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    QTranslator english;
    // The .qm file is loaded only when given, and a failed load stops the run before anything is
    // written.
    if (argc == 3 && !english.load(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot load %s\n", argv[2]);
        return 1;
    }
    // mkpath also creates images, which the plain pictures need, and images/en, which the English
    // ones need.
    if (!root.mkpath("images/en")) {
        std::fprintf(stderr, "cannot create %s/images\n", argv[1]);
        return 1;
    }
    // Fonts are registered before any picture is drawn, so every text uses the registered
    // families.
    loadFonts();
    const std::vector<Picture> pictures = allPictures(argc == 3 ? &english : nullptr);
    for (const Picture& pic : pictures) {
        const QString file = root.filePath("images/" + pic.alias + ".png");
        // Stops at the first PNG that cannot be saved, and in that case pictures.qrc is not
        // rewritten.
        if (!pic.image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    if (!writeQrc(root.filePath("pictures.qrc"), pictures)) {
        std::fprintf(stderr, "cannot write pictures.qrc\n");
        return 1;
    }
    std::printf("%zu pictures written\n", pictures.size());
    return 0;
}
