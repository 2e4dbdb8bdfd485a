/*
 * Turns a page's URL query into a View: the sort key and its direction, the filter's criteria when
 * the query carries "filter", and an id built from the same items, so that equal queries reach the
 * same cached order in LibraryIndex. Only the fixed list of item names is read, so any other item
 * in the query changes neither the view nor its id.
 */
#include "web/LibraryQuery.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include "library/DateTimeTexts.h"

namespace web {
namespace {

// The filter's criteria from the page's query; null when it sent none.
std::optional<FilterCriteria> criteriaFrom(const QUrlQuery& q) {
    if (!q.hasQueryItem(QStringLiteral("filter"))) {
        return std::nullopt;
    }
    auto value = [&q](const char* key) {
        return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    // The "filter" item alone turns filtering on, and each criterion is switched on by its own
    // item being present, whatever that item's value is.
    std::optional<FilterCriteria> c(std::in_place);
    if (q.hasQueryItem(QStringLiteral("channel"))) {
        c->channel = true;
        // Any value but "right", including an empty one, selects the left channel.
        c->channelLeft = value("channel") != QStringLiteral("right");
        c->channelRight = !c->channelLeft;
    }
    if (q.hasQueryItem(QStringLiteral("comment"))) {
        c->comment = true;
        c->commentPrefix = value("comment");
    }
    if (q.hasQueryItem(QStringLiteral("listened"))) {
        c->listen = true;
        // A comma-separated list in which unknown words are ignored, so "listened=" with no value
        // switches the criterion on with all three states off.
        const QStringList states = value("listened").split(u',');
        c->listenNo = states.contains(QStringLiteral("no"));
        c->listenPartly = states.contains(QStringLiteral("partly"));
        c->listenYes = states.contains(QStringLiteral("yes"));
    }
    if (q.hasQueryItem(QStringLiteral("dateFrom")) || q.hasQueryItem(QStringLiteral("dateTo"))) {
        // The page's date fields give yyyy-MM-dd; the filter reads the
        // library's own date texts.
        c->date = true;
        const DateTimeTexts texts = DateTimeTexts::system();
        auto bound = [&](const char* key) {
            const QDate d = QDate::fromString(value(key), Qt::ISODate);
            // A bound that is missing or not yyyy-MM-dd becomes an empty text instead of failing
            // the request.
            return d.isValid() ? texts.dateText(d) : QString();
        };
        c->dateFrom = bound("dateFrom");
        c->dateTo = bound("dateTo");
    }
    if (q.hasQueryItem(QStringLiteral("timeFrom")) || q.hasQueryItem(QStringLiteral("timeTo"))) {
        c->time = true;
        auto bound = [&](const char* key, QTime fallback) {
            QTime t = QTime::fromString(value(key), QStringLiteral("HH:mm:ss"));
            if (!t.isValid()) {
                t = QTime::fromString(value(key), QStringLiteral("HH:mm"));
            }
            // If the full form fails, hours and minutes are tried. A missing or bad bound opens
            // the range to the day's edge, so timeFrom=08:30 alone gives 08:30:00 to 23:59:59.999.
            return t.isValid() ? t : fallback;
        };
        c->timeFrom = bound("timeFrom", QTime(0, 0));
        c->timeTo = bound("timeTo", QTime(23, 59, 59, 999));
    }
    return c;
}

// The items that make up a view, in one order: equal views, equal ids.
QString viewId(const QUrlQuery& q) {
    static const char* const keys[] = {"sort",     "order",    "filter", "channel",  "comment",
                                       "listened", "dateFrom", "dateTo", "timeFrom", "timeTo"};
    QStringList parts;
    for (const char* key : keys) {
        const QString k = QString::fromLatin1(key);
        // An absent item still adds an empty part, which keeps every item in its own position;
        // each present part also carries its name.
        parts << (q.hasQueryItem(k) ? k + u'=' + q.queryItemValue(k, QUrl::FullyDecoded)
                                    : QString());
    }
    return parts.join(QChar(0));
}

}  // namespace

View viewFrom(const QUrlQuery& query) {
    View v;
    // An absent or unknown sort name falls back to the library's row order, and only the exact
    // value "desc" makes the order descending.
    v.sort = sortKeyNamed(query.queryItemValue(QStringLiteral("sort"))).value_or(SortKey::Row);
    v.descending = query.queryItemValue(QStringLiteral("order")) == QStringLiteral("desc");
    v.criteria = criteriaFrom(query);
    v.id = viewId(query);
    return v;
}

}  // namespace web
