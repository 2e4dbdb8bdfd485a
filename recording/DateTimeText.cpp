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
}

QString DateTimeText::dateText(const QDateTime& at) const {
    return locale_.toString(at.date(), dateFormat_).left(kMaxLength);
}

QString DateTimeText::timeText(const QDateTime& at) const {
    return locale_.toString(at.time(), timeFormat_).left(kMaxLength);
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
