#include "library/RecordsFilter.h"

#include <QHash>
#include <optional>

#include "library/AnsiText.h"

namespace {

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
    Tester(const FilterCriteria& c, const DateTimeTexts& texts, QDate today)
        : c_(c), texts_(texts), today_(today), prefix_(ansi::fromUnicode(c.commentPrefix)) {}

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
        if (c_.channelLeft && ch == textRight()) {
            return false;
        }
        if (c_.channelRight && ch == textLeft()) {
            return false;
        }
        return true;
    }

    bool commentPasses(const LibraryEntry& e) const {
        if (!c_.comment || prefix_.isEmpty()) {
            return true;
        }
        return ansi::startsWithNoCase(e.fields[LibraryEntry::Comment], prefix_);
    }

    bool listenedPasses(const LibraryEntry& e) const {
        if (!c_.listen) {
            return true;
        }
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
        const QDate day = date(e.text(LibraryEntry::Date));
        if (!from_) {
            from_ = bound(c_.dateFrom);
        }
        if (!to_) {
            to_ = bound(c_.dateTo);
        }
        return day >= *from_ && day <= *to_;
    }

    bool timePasses(const LibraryEntry& e) const {
        if (!c_.time) {
            return true;
        }
        const int ms = time(e.text(LibraryEntry::Time)).msecsSinceStartOfDay();
        return ms >= c_.timeFrom.msecsSinceStartOfDay() && ms <= c_.timeTo.msecsSinceStartOfDay();
    }

    // Libraries hold many entries a day: each text is converted once.
    QDate date(const QString& text) const {
        if (const auto known = dates_.constFind(text); known != dates_.constEnd()) {
            return known.value();
        }
        const std::optional<QDate> d = texts_.toDate(text);
        if (!d) {
            throw ConversionFailed{text};
        }
        dates_.insert(text, *d);
        return *d;
    }

    QTime time(const QString& text) const {
        if (const auto known = times_.constFind(text); known != times_.constEnd()) {
            return known.value();
        }
        const std::optional<QTime> t = texts_.toTime(text);
        if (!t) {
            throw ConversionFailed{text};
        }
        times_.insert(text, *t);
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
    mutable QHash<QString, QDate> dates_;
    mutable QHash<QString, QTime> times_;
};

}  // namespace

FilterOutcome FilterRows(const std::vector<LibraryEntry>& entries, const FilterCriteria& criteria,
                         const DateTimeTexts& texts, QDate today, std::vector<int>& rows) {
    FilterOutcome outcome;
    rows.clear();
    if (entries.empty()) {
        return outcome;
    }
    outcome.applied = true;
    Tester tester(criteria, texts, today);
    try {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (tester.passes(entries[i])) {
                rows.push_back(static_cast<int>(i));
            }
        }
    } catch (const ConversionFailed& failed) {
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
    grid.ClearGrid();
    for (int r : rows) {
        grid.AddGridRow(entries[r].fields);
    }
    return outcome;
}
