/*
 * Gives file input a wall time: its fixed start plus the milliseconds of samples delivered so far.
 * Turns date-times into the library's record texts, and remakes a text only when the date changes,
 * or when the time changes at the precision the format shows.
 */
#include "recording/DateTimeText.h"

#include "recording/Clock.h"

QDateTime FileDateTime::now() {
    return start_.addMSecs(static_cast<qint64>(clock_.elapsedMs()));
}

DateTimeText::DateTimeText(const QLocale& locale) : rule_(DateTimeTexts::forLocale(locale)) {
    // A 'z' in the format shows milliseconds; without one, every time within a second gives the
    // same text.
    timeHasMs_ = rule_.timeFormat().contains(u'z');
}

QString DateTimeText::dateText(const QDateTime& at) const {
    const QDate date = at.date();
    if (!lastDate_.isValid() || date != lastDate_) {
        lastDate_ = date;
        lastDateText_ = rule_.recordDateText(date);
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
        lastTimeText_ = rule_.recordTimeText(time);
    }
    return lastTimeText_;
}
