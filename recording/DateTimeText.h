#pragma once
// The start date and time of a recording as texts, made by the library's
// rule (DateTimeTexts: the one the filter reads them back with), each cut to
// 10 characters.
#include <QDateTime>
#include <QLocale>
#include <QString>

#include "library/DateTimeTexts.h"

class DateTimeSource {
public:
    virtual ~DateTimeSource() = default;
    virtual QDateTime now() = 0;
};

class SystemDateTime : public DateTimeSource {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

class SampleClock;

// File input: a fixed start plus the position reached in the file.
class FileDateTime : public DateTimeSource {
public:
    FileDateTime(QDateTime start, const SampleClock& clock)
        : start_(std::move(start)), clock_(clock) {}
    QDateTime now() override;

private:
    QDateTime start_;
    const SampleClock& clock_;
};

class DateTimeText {
public:
    static constexpr int kMaxLength = DateTimeTexts::kMaxLength;

    explicit DateTimeText(const QLocale& locale = QLocale::system());

    QString dateText(const QDateTime& at) const;
    QString timeText(const QDateTime& at) const;
    const QString& dateFormat() const { return rule_.dateFormat(); }
    const QString& timeFormat() const { return rule_.timeFormat(); }
    const DateTimeTexts& rule() const { return rule_; }

private:
    DateTimeTexts rule_;
    bool timeHasMs_ = false;
    // The last texts made: a run of recordings mostly shares the date, and
    // the two channels often share the second.
    mutable QDate lastDate_;
    mutable QString lastDateText_;
    mutable QTime lastTime_;
    mutable QString lastTimeText_;
};
