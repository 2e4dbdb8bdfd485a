// The recorder's date and time texts and the filter that reads them back:
// one rule, checked over every locale Qt knows.
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>

#include "library/RecordsFilter.h"
#include "recording/DateTimeText.h"

namespace {

// The moment as precise as the time format keeps it.
QTime keptPart(QTime t, const QString& format) {
    QString unquoted;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted) {
            unquoted.append(c);
        }
    }
    const int s = unquoted.contains(u's') ? t.second() : 0;
    const int ms = unquoted.contains(u'z') ? t.msec() : 0;
    return QTime(t.hour(), t.minute(), s, ms);
}

// Morning, noon, afternoon and night; one- and two-digit days, months, hours.
const QDateTime kMoments[] = {
    {QDate(2026, 1, 2), QTime(0, 0, 0)},     {QDate(2026, 12, 13), QTime(9, 3, 5)},
    {QDate(2024, 2, 29), QTime(12, 30, 59)}, {QDate(2025, 10, 7), QTime(13, 4, 45)},
    {QDate(2030, 6, 30), QTime(23, 59, 58)}, {QDate(2027, 11, 11), QTime(11, 11, 11)},
};

struct Tally {
    int checked = 0;         // both texts whole
    int cutTimes = 0;        // the time text cut, the date whole
    int cutDates = 0;        // the date text cut: its year may be gone
    int tooLongToStore = 0;  // more bytes than the library entry keeps
    int outsideBmp = 0;
};

QString where(const QLocale& locale, const QString& date, const QString& time) {
    return locale.name() + " " + locale.bcp47Name() + " '" + date + "' '" + time + "'";
}

// One recording's texts as its library entry, filtered by exactly its day
// and its time: the filter must keep it, without a conversion error.
void expectKeptByItsMoment(const DateTimeTexts& rule, const QString& date, const QString& time,
                           QDate day, QTime at, const QString& place) {
    LibraryEntry e;
    e.setText(LibraryEntry::FileName, QStringLiteral("x.wav"));
    e.setText(LibraryEntry::Date, date);
    e.setText(LibraryEntry::Time, time);
    FilterCriteria c;
    c.date = true;
    c.dateFrom = c.dateTo = rule.dateText(day);  // as the date edits show it
    c.time = true;
    c.timeFrom = c.timeTo = at;
    RecordsGrid grid;
    const FilterOutcome out = ApplyFilter({e}, c, grid, rule, QDate(2026, 12, 13));
    EXPECT_TRUE(out.error.isEmpty()) << place.toStdString() << ": " << out.error.toStdString();
    EXPECT_EQ(grid.rowCount(), 1) << place.toStdString();
}

void expectReadBack(const QLocale& locale, const QDateTime& at, Tally& tally) {
    const DateTimeText recorder(locale);
    const DateTimeTexts& rule = recorder.rule();
    const QString date = recorder.dateText(at);
    const QString time = recorder.timeText(at);
    const QString place = where(locale, date, time);
    LibraryEntry stored;
    stored.setText(LibraryEntry::Date, date);
    stored.setText(LibraryEntry::Time, time);
    const auto outsideBmp = [](const QString& t) {
        return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isSurrogate(); });
    };
    if (outsideBmp(date) || outsideBmp(time)) {
        ++tally.outsideBmp;  // digits Qt reads no dates or times in (Chakma)
        return;
    }
    if (stored.text(LibraryEntry::Date) != date || stored.text(LibraryEntry::Time) != time) {
        ++tally.tooLongToStore;  // the library's fields hold fewer bytes (ccp: 4 per digit)
        return;
    }
    if (rule.dateText(at.date()) != date) {
        ++tally.cutDates;  // cut to ten characters: not the whole day any more
        return;
    }
    EXPECT_EQ(rule.toDate(date), at.date()) << place.toStdString();
    if (rule.timeText(at.time()) != time) {
        // Cut: read back as a moment with the same text (the earliest).
        ++tally.cutTimes;
        const std::optional<QTime> back = rule.toTime(time);
        ASSERT_TRUE(back.has_value()) << place.toStdString();
        EXPECT_EQ(rule.recordTimeText(*back), time) << place.toStdString();
        EXPECT_LE(*back, at.time()) << place.toStdString();
        expectKeptByItsMoment(rule, date, time, at.date(), *back, place);
        return;
    }
    ++tally.checked;
    const QTime kept = keptPart(at.time(), rule.timeFormat());
    EXPECT_EQ(rule.toTime(time), kept) << place.toStdString();
    expectKeptByItsMoment(rule, date, time, at.date(), kept, place);
}

TEST(DateTimeAgreement, FilterReadsBackEveryTextTheRecorderWritesInEveryLocale) {
    QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    locales.append(QLocale::c());
    ASSERT_GT(locales.size(), 500);
    Tally tally;
    for (const QLocale& locale : locales) {
        for (const QDateTime& at : kMoments) {
            expectReadBack(locale, at, tally);
        }
    }
    // Most texts are whole: the checks above are no empty loop.
    EXPECT_GT(tally.checked, 2000)
        << tally.checked << " whole, " << tally.cutTimes << " with a cut time, " << tally.cutDates
        << " with a cut date, " << tally.tooLongToStore << " too long to store";
    EXPECT_GT(tally.cutTimes, 100) << "the cut times are read back too";
}

// Locales where the two rules had drifted apart, and English with its
// AM/PM mark cut off after ten o'clock. (hr_HR's dates are cut to ten
// characters before their year ends: "13. 12. 20", no whole day.)
TEST(DateTimeAgreement, LocalesThatDisagreedBeforeReadTheirOwnTexts) {
    const QDateTime moments[] = {{QDate(2026, 12, 13), QTime(9, 3, 5)},
                                 {QDate(2026, 12, 13), QTime(12, 30, 59)}};
    for (const char* name : {"zh_TW", "zh_HK", "zh_MO", "es_ES", "ca_ES", "eu_ES", "fa_IR", "en_US",
                             "de_DE", "zh_CN"}) {
        const QLocale locale{QString::fromLatin1(name)};
        const DateTimeText recorder(locale);
        for (const QDateTime& at : moments) {
            const QString date = recorder.dateText(at);
            const QString time = recorder.timeText(at);
            const QString place = where(locale, date, time);
            ASSERT_EQ(recorder.rule().toDate(date), at.date()) << place.toStdString();
            const std::optional<QTime> back = recorder.rule().toTime(time);
            ASSERT_TRUE(back.has_value()) << place.toStdString();
            EXPECT_EQ(back->hour(), at.time().hour()) << place.toStdString();
            EXPECT_EQ(back->minute(), at.time().minute()) << place.toStdString();
            expectKeptByItsMoment(recorder.rule(), date, time, at.date(), *back, place);
        }
    }
}

}  // namespace
