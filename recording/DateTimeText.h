#pragma once
// The start date and time of a recording as texts: the system locale's short
// date format and long time format (without a time-zone field), each cut to
// 10 characters. Under the C/POSIX locale: yyyy-MM-dd and HH:mm:ss.
#include <QDateTime>
#include <QLocale>
#include <QString>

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
    static constexpr int kMaxLength = 10;

    explicit DateTimeText(const QLocale& locale = QLocale::system());

    QString dateText(const QDateTime& at) const;
    QString timeText(const QDateTime& at) const;
    const QString& dateFormat() const { return dateFormat_; }
    const QString& timeFormat() const { return timeFormat_; }

    // `format` without its time-zone field ("t") and the blanks beside it.
    static QString withoutTimeZone(const QString& format);

private:
    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
    bool timeHasMs_ = false;
    // The last texts made: a run of recordings mostly shares the date, and
    // the two channels often share the second.
    mutable QDate lastDate_;
    mutable QString lastDateText_;
    mutable QTime lastTime_;
    mutable QString lastTimeText_;
};
