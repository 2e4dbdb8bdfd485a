#include "library/DateTimeTexts.h"

#include <QCoreApplication>
#include <QHash>
#include <map>
#include <mutex>

namespace {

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
    if (time.isValid()) {
        return time;
    }
    if (text.size() == kMaxLength) {
        return cutTime(text);
    }
    return std::nullopt;
}

// A recording's time text cut to ten characters ("12:30:59 P" of
// "12:30:59 PM") no longer parses: it is looked up among the cut texts of
// every second of the day, made once per locale and format. Where the cut
// left several seconds alike, the earliest is taken.
std::optional<QTime> DateTimeTexts::cutTime(const QString& text) const {
    static std::mutex mutex;
    static std::map<QString, QHash<QString, QTime>> tables;
    const std::lock_guard lock(mutex);
    QHash<QString, QTime>& table = tables[locale_.name() + u'|' + timeFormat_];
    if (table.isEmpty()) {
        for (int s = 86399; s >= 0; --s) {
            const QTime t = QTime::fromMSecsSinceStartOfDay(s * 1000);
            const QString cut = recordTimeText(t);
            if (cut.size() == kMaxLength) {
                table.insert(cut, t);
            }
        }
        table.insert(QString(), QTime());  // built, also when no text is cut
    }
    const auto it = table.constFind(text);
    if (it == table.constEnd() || !it->isValid()) {
        return std::nullopt;
    }
    return *it;
}

QString DateTimeTexts::withoutTimeZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && c == u't') {
            continue;
        }
        out.append(c);
    }
    return out.simplified();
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
