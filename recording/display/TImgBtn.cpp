/*
 * An image button that paints one picture chosen by its state. Pressed and hover pictures fall
 * back to the resting picture, which is pic_ or else picture_. Hover is tracked through the enter,
 * leave and hide events.
 */
#include "recording/display/TImgBtn.h"

#include <QPainter>

TImgBtn::TImgBtn(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void TImgBtn::setPixmap(QPixmap& slot, const QPixmap& pixmap) {
    slot = pixmap;
    // updateGeometry is called because sizeHint depends on the resting picture.
    updateGeometry();
    update();
}

void TImgBtn::setPicture(const QPixmap& pixmap) {
    setPixmap(picture_, pixmap);
}

void TImgBtn::setPic(const QPixmap& pixmap) {
    setPixmap(pic_, pixmap);
}

void TImgBtn::setPicUp(const QPixmap& pixmap) {
    setPixmap(picUp_, pixmap);
}

void TImgBtn::setPicDown(const QPixmap& pixmap) {
    setPixmap(picDown_, pixmap);
}

TImgBtn::State TImgBtn::state() const {
    if (isDown()) {
        return State::Pressed;
    }
    // Pressed wins over hover, and a disabled button never shows its hover picture.
    return hovered_ && isEnabled() ? State::Hover : State::Normal;
}

QPixmap TImgBtn::resting() const {
    return pic_.isNull() ? picture_ : pic_;
}

QPixmap TImgBtn::shownPicture() const {
    switch (state()) {
        case State::Pressed:
            return picDown_.isNull() ? resting() : picDown_;
        case State::Hover:
            return picUp_.isNull() ? resting() : picUp_;
        case State::Normal:
            break;
    }
    return resting();
}

QSize TImgBtn::sizeHint() const {
    const QPixmap shown = resting();
    // The logical size is used, so a high-DPI picture is not doubled in size.
    return shown.isNull() ? QSize(16, 16) : shown.deviceIndependentSize().toSize();
}

void TImgBtn::paintEvent(QPaintEvent*) {
    const QPixmap shown = shownPicture();
    if (shown.isNull()) {
        return;
    }
    QPainter p(this);
    if (!isEnabled()) {
        p.setOpacity(0.5);
    }
    // Centred, so a picture of another size than the button still sits well.
    const QSize size = shown.deviceIndependentSize().toSize();
    // A picture larger than the button gets negative offsets and is cropped evenly on both sides.
    p.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, shown);
}

void TImgBtn::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TImgBtn::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TImgBtn::hideEvent(QHideEvent* event) {
    // A hidden button gets no leave event; do not come back highlighted.
    hovered_ = false;
    // No update is needed, because a hidden button is not painted.
    QAbstractButton::hideEvent(event);
}
