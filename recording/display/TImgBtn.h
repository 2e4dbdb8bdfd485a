// Button drawn entirely by pictures: `Pic` at rest, `PicUp` while the mouse
// is over it, `PicDown` while it is held down. `Picture` is what shows
// when no `Pic` is set. A missing hover or pressed picture falls back to
// the resting one.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class TImgBtn : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QPixmap Picture READ picture WRITE setPicture)
    Q_PROPERTY(QPixmap Pic READ pic WRITE setPic)
    Q_PROPERTY(QPixmap PicUp READ picUp WRITE setPicUp)
    Q_PROPERTY(QPixmap PicDown READ picDown WRITE setPicDown)
    Q_PROPERTY(int Tag READ tag WRITE setTag)

public:
    enum class State { Normal, Hover, Pressed };

    explicit TImgBtn(QWidget* parent = nullptr);

    QPixmap picture() const { return picture_; }
    void setPicture(const QPixmap& pixmap);
    QPixmap pic() const { return pic_; }
    void setPic(const QPixmap& pixmap);
    QPixmap picUp() const { return picUp_; }
    void setPicUp(const QPixmap& pixmap);
    QPixmap picDown() const { return picDown_; }
    void setPicDown(const QPixmap& pixmap);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    State state() const;
    // The picture drawn for the current state.
    QPixmap shownPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPixmap resting() const;
    void setPixmap(QPixmap& slot, const QPixmap& pixmap);

    QPixmap picture_, pic_, picUp_, picDown_;
    int tag_ = 0;
    bool hovered_ = false;
};
