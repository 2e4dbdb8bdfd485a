#include "library/DateTimeTexts.h"

#include <QCoreApplication>
#include <vector>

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

namespace {

// The hour, minute and second fields of a time format, in their order.
struct TimeFields {
    std::vector<QChar> order;  // 'h', 'm', 's'
};

TimeFields timeFields(const QString& format) {
    TimeFields f;
    bool quoted = false;
    QChar last;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            last = QChar();
            continue;
        }
        const QChar lower = c.toLower();
        if (!quoted && (lower == u'h' || lower == u'm' || lower == u's') && lower != last) {
            f.order.push_back(lower);
        }
        last = quoted ? QChar() : lower;
    }
    return f;
}

// The runs of digits (any script) of a text, and whether the last one ends it.
std::vector<int> digitRuns(const QString& text, bool& lastAtEnd) {
    std::vector<int> runs;
    bool inRun = false;
    for (QChar c : text) {
        const int d = c.digitValue();
        if (d >= 0 && inRun) {
            runs.back() = runs.back() * 10 + d;
        } else if (d >= 0) {
            runs.push_back(d);
        }
        inRun = d >= 0;
    }
    lastAtEnd = inRun;
    return runs;
}

// The values a field may have had: the one read, or every one when it was
// cut off, or those that begin with the digits left of it.
std::vector<int> fieldValues(std::optional<int> read, bool partial, int count) {
    std::vector<int> out;
    for (int v = 0; v < count; ++v) {
        if (!read || v == *read || (partial && v / 10 == *read)) {
            out.push_back(v);
        }
    }
    return out;
}

}  // namespace

// A recording's time text cut to ten characters ("12:30:59 P" of
// "12:30:59 PM") no longer parses. The fields it still shows give the few
// times it can be; each is made into its text again and compared. Where the
// cut left several alike, the earliest is taken.
std::optional<QTime> DateTimeTexts::cutTime(const QString& text) const {
    const TimeFields fields = timeFields(timeFormat_);
    bool lastAtEnd = false;
    const std::vector<int> runs = digitRuns(text, lastAtEnd);
    std::optional<int> minute, second;
    bool partial[3] = {false, false, false};
    for (size_t i = 0; i < runs.size() && i < fields.order.size(); ++i) {
        const int slot = fields.order[i] == u'h' ? 0 : fields.order[i] == u'm' ? 1 : 2;
        if (slot == 1) {
            minute = runs[i];
        } else if (slot == 2) {
            second = runs[i];
        }
        partial[slot] = lastAtEnd && i + 1 == runs.size();
    }
    // Every hour: a 12-hour text's mark may be cut; the texts decide.
    std::optional<QTime> earliest;
    for (int h = 0; h < 24; ++h) {
        for (int m : fieldValues(minute, partial[1], 60)) {
            for (int sec : fieldValues(second, partial[2], 60)) {
                const QTime t(h, m, sec);
                if ((!earliest || t < *earliest) && recordTimeText(t) == text) {
                    earliest = t;
                }
            }
        }
    }
    return earliest;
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
