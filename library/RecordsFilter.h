#pragma once
// The filter's five criteria and the rebuild of the table from the library
// with the entries that pass them.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QTime>
#include <vector>

#include "library/DateTimeTexts.h"
#include "library/Library.h"
#include "library/RecordsGrid.h"

struct FilterCriteria {
    bool channel = false;
    bool channelLeft = true;  // false: right
    bool channelRight = false;

    bool comment = false;
    QString commentPrefix;

    bool listen = false;
    bool listenNo = false;      // "否"
    bool listenPartly = false;  // "部分"
    bool listenYes = false;     // "是"

    bool date = false;
    QString dateFrom;  // texts of the two date edits
    QString dateTo;

    bool time = false;
    QTime timeFrom;
    QTime timeTo;
};

struct FilterOutcome {
    bool applied = false;  // false: empty library, the table was left alone
    QString error;         // a text that is not a date or time; rows added so far stay
};

// The stored date and time texts already converted, by their bytes; kept
// between filterings of the same library (the formats must stay the same).
struct FilterMemo {
    QHash<QByteArray, QDate> dates;
    QHash<QByteArray, QTime> times;
};

// The rows of `entries` that pass every ticked criterion, in list order. On
// a text that is not a date or time the rows found before it stay.
FilterOutcome FilterRows(const std::vector<LibraryEntry>& entries, const FilterCriteria& criteria,
                         const DateTimeTexts& texts, QDate today, std::vector<int>& rows,
                         FilterMemo* memo = nullptr);
// Rebuilds `grid` from `entries` with the entries that pass every ticked
// criterion, tested in the order channel, comment, listened, date, time.
FilterOutcome ApplyFilter(const std::vector<LibraryEntry>& entries, const FilterCriteria& criteria,
                          RecordsGrid& grid, const DateTimeTexts& texts, QDate today);
