#pragma once
// Dates and times as the library stores them: texts in the system's short
// date format and long time format (under the C locale yyyy-MM-dd and
// HH:mm:ss), and the way back from such texts.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

class DateTimeTexts {
public:
    static DateTimeTexts forLocale(const QLocale& locale);
    static DateTimeTexts system() { return forLocale(QLocale::system()); }

    const QString& dateFormat() const { return dateFormat_; }
    const QString& timeFormat() const { return timeFormat_; }

    QString dateText(QDate date) const;
    QString timeText(QTime time) const;
    // nullopt when the text is not a date (or time) in these formats.
    std::optional<QDate> toDate(const QString& text) const;
    std::optional<QTime> toTime(const QString& text) const;

    // The message of a text that cannot be converted.
    static QString conversionError(const QString& text);
    // A date edit that holds no digit at all counts as empty.
    static bool holdsNoDigits(const QString& text);

private:
    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
};
