#include "library/RecordsFilter.h"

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
        const QString text = e.text(LibraryEntry::Time);
        const std::optional<QTime> t = texts_.toTime(text);
        if (!t) {
            throw ConversionFailed{text};
        }
        const int ms = t->msecsSinceStartOfDay();
        return ms >= c_.timeFrom.msecsSinceStartOfDay() && ms <= c_.timeTo.msecsSinceStartOfDay();
    }

    QDate date(const QString& text) const {
        const std::optional<QDate> d = texts_.toDate(text);
        if (!d) {
            throw ConversionFailed{text};
        }
        return *d;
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
};

}  // namespace

FilterOutcome ApplyFilter(const std::vector<LibraryEntry>& entries, const FilterCriteria& criteria,
                          RecordsGrid& grid, const DateTimeTexts& texts, QDate today) {
    FilterOutcome outcome;
    if (entries.empty()) {
        return outcome;
    }
    outcome.applied = true;
    RecordsGrid::Batch batch(grid);
    grid.ClearGrid();
    Tester tester(criteria, texts, today);
    try {
        for (const LibraryEntry& e : entries) {
            if (tester.passes(e)) {
                grid.AddGridRow(e.fields);
            }
        }
    } catch (const ConversionFailed& failed) {
        outcome.error = DateTimeTexts::conversionError(failed.text);
    }
    return outcome;
}
