#pragma once
// Dates and times as the recorder writes them and the library reads them
// back: texts in the system's short date format and long time format
// without its time-zone field (under the C locale yyyy-MM-dd and HH:mm:ss).
// The one rule for both directions, so the filter reads every text the
// recorder wrote.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

class DateTimeTexts {
public:
    // A recording's texts keep at most this many characters.
    static constexpr int kMaxLength = 10;

    static DateTimeTexts forLocale(const QLocale& locale);
    static DateTimeTexts system() { return forLocale(QLocale::system()); }

    const QLocale& locale() const { return locale_; }
    const QString& dateFormat() const { return dateFormat_; }
    const QString& timeFormat() const { return timeFormat_; }

    // Whole texts, as the date edits show them.
    QString dateText(QDate date) const;
    QString timeText(QTime time) const;
    // A recording's texts: the whole ones cut to kMaxLength.
    QString recordDateText(QDate date) const { return dateText(date).left(kMaxLength); }
    QString recordTimeText(QTime time) const { return timeText(time).left(kMaxLength); }
    // nullopt when the text is not a date (or time) in these formats. A
    // recording's time text cut to kMaxLength is read back too.
    std::optional<QDate> toDate(const QString& text) const;
    std::optional<QTime> toTime(const QString& text) const;

    // `format` without its time-zone field ("t" outside quotes) and the
    // blanks beside it.
    static QString withoutTimeZone(const QString& format);
    // The message of a text that cannot be converted.
    static QString conversionError(const QString& text);
    // A date edit that holds no digit at all counts as empty.
    static bool holdsNoDigits(const QString& text);

private:
    std::optional<QTime> cutTime(const QString& text) const;

    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
};
