#pragma once
// A date typed as text, with a drop-down calendar. The text may be anything
// the user types; the filter converts it when it applies.
#include <QLineEdit>

#include "library/DateTimeTexts.h"

class QCalendarWidget;

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    void setDateTexts(const DateTimeTexts& texts) { texts_ = texts; }
    void setDate(QDate date);
    // The width at which `text` shows whole beside the drop-down button.
    int widthToShow(const QString& text) const;
    // Opens the calendar under the edit (the drop-down button does this).
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }

private:
    DateTimeTexts texts_ = DateTimeTexts::system();
    QCalendarWidget* calendar_ = nullptr;
};
