// Dot-matrix LCD text: 5 x 7 dot characters on a dark glass, unlit dots
// faintly visible. Sized for eight characters ("00:00:00"); longer texts
// shrink the dots so they still fit.
#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

class TLCDLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    static constexpr int kRows = 7;

    explicit TLCDLabel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    // Dot columns the caption needs, with one blank column between
    // characters. Characters without a glyph take a full cell.
    static int columnsFor(const QString& text);

    // Distance between dot centres, and the area the caption's dots cover,
    // for the current size and caption.
    double dotPitch() const;
    QRectF textRect() const;

    // Whether the dot in `column` (counted over the whole caption) and `row`
    // is lit.
    bool dotLit(int column, int row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};
