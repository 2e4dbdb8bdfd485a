/*
 * Draws a caption as a grid of round dots: each character maps to a glyph some dot columns wide,
 * one blank column separates characters, and the caption is centred in the widget. dotPitch picks
 * the dot spacing from the widget size and the wider of the caption and "00:00:00". textRect
 * places the caption's columns at that pitch, and dotLit walks the caption to tell whether one dot
 * is on. paintEvent combines all three to draw the bezel, the glass and a lit or unlit dot for
 * every glyph cell, while setCaption repaints only when the text changes.
 */
#include "recording/display/TLCDLabel.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// One character: its width in dot columns and seven rows of dots, the
// leftmost column in the highest of the `width` low bits.
struct Glyph {
    char ch;
    int width;
    // Column c of a glyph lives in bit (width - 1 - c) of each row, so a one-column glyph uses
    // only bit 0.
    std::array<std::uint8_t, TLCDLabel::kRows> rows;
};

// Width given to characters that have no entry in kGlyphs (see kBlank).
constexpr int kCellWidth = 5;

constexpr Glyph kGlyphs[] = {
    {'0', 5, {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', 5, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', 5, {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', 5, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', 5, {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', 5, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', 5, {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', 5, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', 5, {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', 5, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', 1, {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}},
    {'.', 1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
    {'-', 5, {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'+', 5, {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {' ', 5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// Characters without a glyph show as an empty cell.
constexpr Glyph kBlank{'?', kCellWidth, {0, 0, 0, 0, 0, 0, 0}};

// Linear search comparing against each entry as a Latin-1 character; the first match wins, and any
// character not in the table, such as a letter, gets kBlank.
const Glyph& glyphFor(QChar c) {
    for (const Glyph& g : kGlyphs) {
        if (c == QLatin1Char(g.ch)) {
            return g;
        }
    }
    return kBlank;
}

constexpr int kMargin = 3;  // bezel and glass edge
// Share of the pitch a dot's diameter takes; the remaining share is the dark gap between
// neighbouring dots.
constexpr double kDotShare = 0.78;

const QColor kBezel(14, 20, 17);
const QColor kGlassTop(22, 32, 28);
const QColor kGlassBottom(30, 44, 38);
const QColor kDotOn(255, 200, 84);
const QColor kDotOff(40, 50, 40);

}  // namespace

TLCDLabel::TLCDLabel(QWidget* parent) : QWidget(parent), caption_(QStringLiteral("00:00:00")) {
    // paintEvent fills every pixel of rect(), so Qt can skip clearing the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLCDLabel::setCaption(const QString& caption) {
    // Equal text returns early so no repaint is scheduled.
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    update();
}

int TLCDLabel::columnsFor(const QString& text) {
    int columns = 0;
    for (QChar c : text) {
        columns += glyphFor(c).width;
    }
    // Example: "00:00:00" has six digits of 5 columns and two colons of 1, 32 columns, plus 7
    // gaps, 39 in all. An empty text gives 0 rather than -1.
    return text.isEmpty() ? 0 : columns + static_cast<int>(text.size()) - 1;
}

double TLCDLabel::dotPitch() const {
    const double roomW = width() - 2.0 * kMargin;
    const double roomH = height() - 2.0 * kMargin;
    // Empty or short captions use the pitch of eight digits at most, so
    // the dots do not grow when the text gets shorter.
    const int columns = std::max(columnsFor(caption_), columnsFor(QStringLiteral("00:00:00")));
    // Example: at the 138 x 32 size hint the room is 132 x 26, so min(132/39, 26/7) gives a pitch
    // of about 3.38. The max with 0 keeps a widget smaller than the two margins from yielding a
    // negative pitch.
    return std::max(0.0, std::min(roomW / columns, roomH / kRows));
}

QRectF TLCDLabel::textRect() const {
    const double pitch = dotPitch();
    // Uses the caption's own columns, not the eight-character floor, so a short caption is centred
    // at its own width.
    const double w = columnsFor(caption_) * pitch;
    const double h = kRows * pitch;
    return QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h);
}

bool TLCDLabel::dotLit(int column, int row) const {
    // Rows outside 0..6 and negative columns are unlit; a column past the caption's end falls out
    // of the loop and is unlit too.
    if (row < 0 || row >= kRows || column < 0) {
        return false;
    }
    int left = 0;
    for (QChar c : caption_) {
        const Glyph& g = glyphFor(c);
        if (column < left + g.width) {
            // Example: for a 5-wide glyph starting at column 6, column 6 reads bit 4 and column 10
            // reads bit 0.
            const int bit = g.width - 1 - (column - left);
            return (g.rows[row] >> bit) & 1;
        }
        // Step over this glyph and the single gap column after it.
        left += g.width + 1;
        if (column < left) {
            return false;  // the blank column between characters
        }
    }
    return false;
}

QSize TLCDLabel::sizeHint() const {
    return QSize(138, 32);
}

void TLCDLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Bezel colour on the whole widget, then the glass inset by one pixel, so the bezel shows as a
    // one-pixel rim.
    p.fillRect(rect(), kBezel);
    QLinearGradient glass(0, 0, 0, height());
    glass.setColorAt(0, kGlassTop);
    glass.setColorAt(1, kGlassBottom);
    p.fillRect(rect().adjusted(1, 1, -1, -1), glass);

    const double pitch = dotPitch();
    // A zero pitch leaves just the bezel and glass.
    if (pitch <= 0) {
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF area = textRect();
    const double dot = pitch * kDotShare;
    const int columns = columnsFor(caption_);
    int charLeft = 0;
    // Walk the characters so gaps between them stay dark and each cell
    // shows its unlit dots.
    for (QChar c : caption_) {
        const Glyph& g = glyphFor(c);
        for (int col = charLeft; col < charLeft + g.width && col < columns; ++col) {
            for (int row = 0; row < kRows; ++row) {
                // Dots start at whole multiples of the pitch from textRect's corner; with
                // kDotShare below 1 the last dot ends short of the rect's right edge.
                const QRectF r(area.left() + col * pitch, area.top() + row * pitch, dot, dot);
                p.setBrush(dotLit(col, row) ? kDotOn : kDotOff);
                p.drawRoundedRect(r, dot * 0.25, dot * 0.25);
            }
        }
        // Skip the glyph and its gap column, the same count columnsFor and dotLit use, so gap
        // columns get no dot and stay glass.
        charLeft += g.width + 1;
    }
}
