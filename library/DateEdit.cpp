#include "library/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QStyle>

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), TrailingPosition);
    connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);
}

void DateEdit::setDate(QDate date) {
    setText(texts_.dateText(date));
}

// The size hint holds room for 17 'x' beside the frame, margins and the
// drop-down button; the text takes the place of those, and the cursor 1.
int DateEdit::widthToShow(const QString& text) const {
    const QFontMetrics fm(font());
    return sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x')) +
           fm.horizontalAdvance(text) + 1;
}

void DateEdit::showCalendar() {
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate date) {
            setDate(date);
            calendar_->hide();
        });
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) {
            setDate(date);
            calendar_->hide();
        });
    }
    // Opens on the edit's date when it holds one, else on today.
    calendar_->setSelectedDate(texts_.toDate(text()).value_or(QDate::currentDate()));
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
}
