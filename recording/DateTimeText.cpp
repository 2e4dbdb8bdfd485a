#include "recording/DateTimeText.h"

#include "recording/Clock.h"

QDateTime FileDateTime::now() {
    return start_.addMSecs(static_cast<qint64>(clock_.elapsedMs()));
}

DateTimeText::DateTimeText(const QLocale& locale) : locale_(locale) {
    if (locale.language() == QLocale::C) {
        dateFormat_ = QStringLiteral("yyyy-MM-dd");
        timeFormat_ = QStringLiteral("HH:mm:ss");
    } else {
        dateFormat_ = locale.dateFormat(QLocale::ShortFormat);
        timeFormat_ = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    }
    timeHasMs_ = timeFormat_.contains(u'z');
}

QString DateTimeText::dateText(const QDateTime& at) const {
    const QDate date = at.date();
    if (!lastDate_.isValid() || date != lastDate_) {
        lastDate_ = date;
        lastDateText_ = locale_.toString(date, dateFormat_).left(kMaxLength);
    }
    return lastDateText_;
}

QString DateTimeText::timeText(const QDateTime& at) const {
    QTime time = at.time();
    if (!timeHasMs_) {
        time.setHMS(time.hour(), time.minute(), time.second());  // the text cannot differ
    }
    if (!lastTime_.isValid() || time != lastTime_) {
        lastTime_ = time;
        lastTimeText_ = locale_.toString(time, timeFormat_).left(kMaxLength);
    }
    return lastTimeText_;
}

QString DateTimeText::withoutTimeZone(const QString& format) {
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
