#include "library/DateTimeTexts.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The time zone does not belong in a library time text.
QString withoutTimeZone(QString format) {
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    return format.replace(zone, QStringLiteral(" ")).trimmed();
}

bool twoDigitYear(const QString& format) {
    return format.contains(QStringLiteral("yy")) && !format.contains(QStringLiteral("yyyy"));
}

}  // namespace

DateTimeTexts DateTimeTexts::forLocale(const QLocale& locale) {
    DateTimeTexts t;
    t.locale_ = locale;
    if (locale.language() == QLocale::C) {
        t.dateFormat_ = QStringLiteral("yyyy-MM-dd");
        t.timeFormat_ = QStringLiteral("HH:mm:ss");
    } else {
        t.dateFormat_ = locale.dateFormat(QLocale::ShortFormat);
        t.timeFormat_ = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    }
    return t;
}

QString DateTimeTexts::dateText(QDate date) const {
    return locale_.toString(date, dateFormat_);
}

QString DateTimeTexts::timeText(QTime time) const {
    return locale_.toString(time, timeFormat_);
}

std::optional<QDate> DateTimeTexts::toDate(const QString& text) const {
    QDate date = locale_.toDate(text.trimmed(), dateFormat_);
    if (!date.isValid()) {
        return std::nullopt;
    }
    if (twoDigitYear(dateFormat_)) {
        // Two-digit years fall within fifty years of today, not in the 1900s.
        const int now = QDate::currentDate().year();
        while (date.year() < now - 50) {
            date = date.addYears(100);
        }
    }
    return date;
}

std::optional<QTime> DateTimeTexts::toTime(const QString& text) const {
    const QTime time = locale_.toTime(text.trimmed(), timeFormat_);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

QString DateTimeTexts::conversionError(const QString& text) {
    return QCoreApplication::translate("DateTimeTexts", "'%1' 是无效日期和时间").arg(text);
}

bool DateTimeTexts::holdsNoDigits(const QString& text) {
    for (QChar c : text) {
        if (c.isDigit()) {
            return false;
        }
    }
    return true;
}
