/*
 * Filters library entries into table rows. FilterRows runs each entry through a Tester, which
 * tests channel, comment, listened, date and time in that order and stops at the first failure;
 * stored date and time texts are converted through DateTimeTexts and kept in a FilterMemo. A text
 * that is no date or time is thrown as ConversionFailed and caught in FilterRows, ending the pass
 * with the rows found so far, which ApplyFilter then puts into the grid.
 */
#include "library/RecordsFilter.h"

#include <QHash>
#include <optional>

#include "library/AnsiText.h"

namespace {

// Encoded once and compared byte for byte with each entry's stored channel field.
const QByteArray& textLeft() {
    static const QByteArray t = Library::encode(QStringLiteral("左"));
    return t;
}
const QByteArray& textRight() {
    static const QByteArray t = Library::encode(QStringLiteral("右"));
    return t;
}

struct ConversionFailed {
    QString text;
};

// Holds the criteria and converts the date bounds the first time an entry
// reaches the date test, as the entries' own texts are.
class Tester {
public:
    Tester(const FilterCriteria& c, const DateTimeTexts& texts, QDate today, FilterMemo& memo)
        : c_(c),
          texts_(texts),
          today_(today),
          prefix_(ansi::fromUnicode(c.commentPrefix)),
          memo_(memo) {}

    bool passes(const LibraryEntry& e) {
        return channelPasses(e) && commentPasses(e) && listenedPasses(e) && datePasses(e) &&
               timePasses(e);
    }

private:
    bool channelPasses(const LibraryEntry& e) const {
        if (!c_.channel) {
            return true;
        }
        const QByteArray& ch = e.fields[LibraryEntry::Channel];
        // Left ticked drops right-channel entries and right ticked drops left ones; any other
        // channel text passes, and with both ticked only such other texts remain.
        if (c_.channelLeft && ch == textRight()) {
            return false;
        }
        if (c_.channelRight && ch == textLeft()) {
            return false;
        }
        return true;
    }

    bool commentPasses(const LibraryEntry& e) const {
        // An empty prefix passes every entry; otherwise the stored comment bytes must start with
        // the prefix, ignoring case.
        if (!c_.comment || prefix_.isEmpty()) {
            return true;
        }
        return ansi::startsWithNoCase(e.fields[LibraryEntry::Comment], prefix_);
    }

    bool listenedPasses(const LibraryEntry& e) const {
        if (!c_.listen) {
            return true;
        }
        // A state outside the three known texts passes whatever is ticked.
        const QString state = e.text(LibraryEntry::Listened);
        if (state == QStringLiteral("否") && !c_.listenNo) {
            return false;
        }
        if (state == QStringLiteral("部分") && !c_.listenPartly) {
            return false;
        }
        if (state == QStringLiteral("是") && !c_.listenYes) {
            return false;
        }
        return true;
    }

    bool datePasses(const LibraryEntry& e) {
        if (!c_.date) {
            return true;
        }
        const QDate day = entryDate(e.fields[LibraryEntry::Date]);
        // The bounds are converted once, on the first entry that reaches the date test, and a
        // bound that is no date throws there. Both ends are inclusive, so a start after the end
        // passes nothing.
        if (!from_) {
            from_ = bound(c_.dateFrom);
        }
        if (!to_) {
            to_ = bound(c_.dateTo);
        }
        return day >= *from_ && day <= *to_;
    }

    bool timePasses(const LibraryEntry& e) {
        if (!c_.time) {
            return true;
        }
        const int ms = entryTime(e.fields[LibraryEntry::Time]).msecsSinceStartOfDay();
        // Compared as milliseconds since midnight, both ends inclusive; a range whose start is
        // after its end, running past midnight, passes nothing.
        return ms >= c_.timeFrom.msecsSinceStartOfDay() && ms <= c_.timeTo.msecsSinceStartOfDay();
    }

    QDate date(const QString& text) const {
        const std::optional<QDate> d = texts_.toDate(text);
        if (!d) {
            throw ConversionFailed{text};
        }
        return *d;
    }

    // Libraries hold many entries a day: each stored text is converted once.
    QDate entryDate(const QByteArray& stored) {
        if (const auto known = memo_.dates.constFind(stored); known != memo_.dates.constEnd()) {
            return known.value();
        }
        // A text that fails to convert throws before the insert, so only successful conversions
        // are remembered.
        const QDate d = date(Library::decode(stored));
        memo_.dates.insert(stored, d);
        return d;
    }

    QTime entryTime(const QByteArray& stored) {
        if (const auto known = memo_.times.constFind(stored); known != memo_.times.constEnd()) {
            return known.value();
        }
        const QString text = Library::decode(stored);
        const std::optional<QTime> t = texts_.toTime(text);
        if (!t) {
            throw ConversionFailed{text};
        }
        memo_.times.insert(stored, *t);
        return *t;
    }

    // An edit without digits is empty and stands for today.
    QDate bound(const QString& text) const {
        return DateTimeTexts::holdsNoDigits(text) ? today_ : date(text);
    }

    const FilterCriteria& c_;
    const DateTimeTexts& texts_;
    QDate today_;
    QByteArray prefix_;
    std::optional<QDate> from_, to_;
    FilterMemo& memo_;
};

}  // namespace

FilterOutcome FilterRows(const std::vector<LibraryEntry>& entries, const FilterCriteria& criteria,
                         const DateTimeTexts& texts, QDate today, std::vector<int>& rows,
                         FilterMemo* memo) {
    FilterOutcome outcome;
    rows.clear();
    // An empty list leaves applied false and rows empty, so ApplyFilter keeps the table as it was.
    if (entries.empty()) {
        return outcome;
    }
    outcome.applied = true;
    FilterMemo own;
    // Without a memo from the caller, conversions are kept only for this call.
    Tester tester(criteria, texts, today, memo ? *memo : own);
    try {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (tester.passes(entries[i])) {
                rows.push_back(static_cast<int>(i));
            }
        }
    } catch (const ConversionFailed& failed) {
        // The loop stops at the failing entry; rows already pushed stay in rows.
        outcome.error = DateTimeTexts::conversionError(failed.text);
    }
    return outcome;
}

FilterOutcome ApplyFilter(const std::vector<LibraryEntry>& entries, const FilterCriteria& criteria,
                          RecordsGrid& grid, const DateTimeTexts& texts, QDate today) {
    std::vector<int> rows;
    const FilterOutcome outcome = FilterRows(entries, criteria, texts, today, rows);
    if (!outcome.applied) {
        return outcome;
    }
    RecordsGrid::Batch batch(grid);
    // The table is cleared and refilled even when outcome holds an error, with the rows found
    // before it.
    grid.ClearGrid();
    for (int r : rows) {
        grid.AddGridRow(entries[r].fields);
    }
    return outcome;
}
