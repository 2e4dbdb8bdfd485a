/*
 * Keeps keys derived from each library entry's texts: lowered fields, the start of the recording
 * in milliseconds, the time of day, and the length in seconds. It also caches the sorted row lists
 * of the last few views. refresh() brings the keys in line with the library after any change,
 * reusing the keys of rows whose texts stayed the same, and drops every cached order. order()
 * filters and sorts the rows for a view and caches them by the view's id; find() searches that
 * order for a text in the lowered fields.
 */
#include "web/LibraryIndex.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <climits>
#include <iterator>

#include "library/AnsiText.h"
#include "library/DateTimeTexts.h"

namespace web {
namespace {

// How many views' orders stay in orders_ before the one built longest ago is dropped.
constexpr size_t kOrdersKept = 4;

// Shares the text when it holds no capital letter (most do not).
QByteArray lowered(const QByteArray& s) {
    const bool capital =
        std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    // Only ASCII A to Z are checked; without one, s itself is returned and Qt shares it without
    // copying.
    return capital ? ansi::lower(s) : s;
}

// "hh:mm:ss" (hours may run past 99) as seconds; -1 when it is not one.
qint64 seconds(const QByteArray& text) {
    // Each colon multiplies the total by 60. "1:02:03" gives (1 * 60 + 2) * 60 + 3 = 3723, and
    // "75" alone gives 75. An empty text, a trailing or doubled colon, or any other character
    // gives -1.
    qint64 total = 0;
    qint64 part = 0;
    int digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
            ++digits;
        } else if (c == ':' && digits) {
            total = total * 60 + part;
            part = 0;
            digits = 0;
        } else {
            return -1;
        }
    }
    return digits ? total * 60 + part : -1;
}

}  // namespace

std::optional<SortKey> sortKeyNamed(const QString& name) {
    static const std::pair<const char*, SortKey> names[] = {
        {"row", SortKey::Row},           {"file", SortKey::File},       {"start", SortKey::Start},
        {"time", SortKey::Time},         {"channel", SortKey::Channel}, {"length", SortKey::Length},
        {"listened", SortKey::Listened}, {"comment", SortKey::Comment}};
    for (const auto& [text, key] : names) {
        if (name == QLatin1String(text)) {
            return key;
        }
    }
    return std::nullopt;
}

LibraryIndex::Keys LibraryIndex::keysOf(const LibraryEntry& e) {
    Keys k;
    k.raw = e.fields;
    for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
        k.lowered[f] = lowered(e.fields[f]);
    }
    // The library's texts follow the system's formats; each distinct text
    // is converted once (many entries share a day).
    static const DateTimeTexts texts = DateTimeTexts::system();
    const QString date = e.text(LibraryEntry::Date);
    auto day = days_.constFind(date);
    if (day == days_.constEnd()) {
        const std::optional<QDate> d = texts.toDate(date);
        // An unreadable date gets a day number small enough that multiplying it by 86400000 below
        // stays in range, and still lands far before any real date.
        day = days_.insert(date, d ? d->toJulianDay() : LLONG_MIN / 2 / 86400000);
    }
    const QString time = e.text(LibraryEntry::Time);
    auto ms = times_.constFind(time);
    if (ms == times_.constEnd()) {
        const std::optional<QTime> t = texts.toTime(time);
        ms = times_.insert(time, t ? t->msecsSinceStartOfDay() : -1);
    }
    k.timeMs = ms.value();
    // A missing time (-1) counts as midnight in start, while timeMs keeps -1, which sorts it
    // before any real time.
    k.start = day.value() * 86400000 + std::max(k.timeMs, 0);
    k.lengthS = seconds(e.fields[LibraryEntry::Length]);
    return k;
}

void LibraryIndex::refresh() {
    const std::vector<LibraryEntry>& entries = library_.entries();
    if (revision_ == library_.changeCount() && keys_.size() == entries.size()) {
        return;
    }
    revision_ = library_.changeCount();
    // Every cached order holds row numbers of the old list, so all of them are dropped on any
    // change.
    orders_.clear();
    // Most changes append a recording or edit one entry: rows that still
    // hold their texts keep their keys in place.
    const size_t common = std::min(keys_.size(), entries.size());
    size_t same = 0;
    while (same < common && keys_[same].raw == entries[same].fields) {
        ++same;
    }
    // Every old row is still in place at the start, so only rows were appended (or none changed
    // place), and only the new rows get their keys computed.
    if (same == keys_.size()) {
        for (size_t i = same; i < entries.size(); ++i) {
            keys_.push_back(keysOf(entries[i]));
        }
        return;
    }
    // Same count with some row differing: these are edits in place, and each changed row is
    // recomputed at its own position.
    if (keys_.size() == entries.size()) {
        for (size_t i = same; i < entries.size(); ++i) {
            if (!(keys_[i].raw == entries[i].fields)) {
                keys_[i] = keysOf(entries[i]);
            }
        }
        return;
    }
    // The count changed and a row before the end differs, as after a removal or an insert in the
    // middle.
    rebuild(same);
}

void LibraryIndex::rebuild(size_t same) {
    // Entries keep their keys when their texts did not change, wherever
    // they moved (a removal shifts every later row).
    const std::vector<LibraryEntry>& entries = library_.entries();
    QHash<QByteArray, size_t> before;
    before.reserve(static_cast<qsizetype>(keys_.size() - same));
    for (size_t i = same; i < keys_.size(); ++i) {
        before.insert(keys_[i].raw[LibraryEntry::FileName], i);
    }
    std::vector<Keys> next;
    next.reserve(entries.size());
    std::move(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(same),
              std::back_inserter(next));
    for (size_t i = same; i < entries.size(); ++i) {
        const LibraryEntry& e = entries[i];
        const auto old = before.constFind(e.fields[LibraryEntry::FileName]);
        if (old != before.constEnd() && keys_[old.value()].raw == e.fields) {
            next.push_back(std::move(keys_[old.value()]));
        } else {
            next.push_back(keysOf(e));
        }
    }
    keys_ = std::move(next);
}

namespace {

// A row's sort key as two numbers that order like it; texts longer than
// their first 16 bytes are compared whole when those are equal.
struct Sortable {
    uint64_t a = 0;
    uint64_t b = 0;
    int row = 0;
    const QByteArray* text = nullptr;
};

uint64_t bigEndian(const QByteArray& s, int from) {
    uint64_t v = 0;
    for (int i = from; i < from + 8; ++i) {
        // Bytes past the end count as 0 and every byte as unsigned, so comparing the numbers
        // compares the first eight bytes in order.
        v = (v << 8) | (i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    return v;
}

Sortable byNumber(qint64 n, int row) {
    // Flipping the top bit orders signed values as unsigned ones: -1 becomes 0x7FFFFFFFFFFFFFFF
    // and 0 becomes 0x8000000000000000, so negatives, the unreadable values, sort first.
    return Sortable{static_cast<uint64_t>(n) ^ (uint64_t(1) << 63), 0, row, nullptr};
}

Sortable byText(const QByteArray& s, int row) {
    return Sortable{bigEndian(s, 0), bigEndian(s, 8), row, s.size() > 16 ? &s : nullptr};
}

bool before(const Sortable& x, const Sortable& y) {
    if (x.a != y.a) {
        return x.a < y.a;
    }
    if (x.b != y.b) {
        return x.b < y.b;
    }
    // Whole texts are compared only when both are longer than 16 bytes. Otherwise, and on equal
    // keys, the library row decides, which gives std::sort a fixed order.
    if (x.text && y.text && *x.text != *y.text) {
        return *x.text < *y.text;
    }
    return x.row < y.row;
}

}  // namespace

void LibraryIndex::sortRows(SortKey key, std::vector<int>& rows) const {
    std::vector<Sortable> items;
    items.reserve(rows.size());
    for (int r : rows) {
        const Keys& k = keys_[r];
        switch (key) {
            case SortKey::Row:
                // Row order is the filter's order (or the library's) as it stands; nothing is
                // sorted.
                return;
            case SortKey::File:
                items.push_back(byText(k.raw[LibraryEntry::FileName], r));
                break;
            case SortKey::Start:
                items.push_back(byNumber(k.start, r));
                break;
            case SortKey::Time:
                items.push_back(byNumber(k.timeMs, r));
                break;
            case SortKey::Channel:
                items.push_back(byText(k.raw[LibraryEntry::Channel], r));
                break;
            case SortKey::Length:
                items.push_back(byNumber(k.lengthS, r));
                break;
            case SortKey::Listened:
                items.push_back(byText(k.raw[LibraryEntry::Listened], r));
                break;
            case SortKey::Comment:
                items.push_back(byText(k.lowered[LibraryEntry::Comment], r));
                break;
        }
    }
    std::sort(items.begin(), items.end(), before);
    for (size_t i = 0; i < items.size(); ++i) {
        rows[i] = items[i].row;
    }
}

const std::vector<int>& LibraryIndex::order(const View& view, QString* error) {
    refresh();
    const auto known = std::find_if(orders_.begin(), orders_.end(),
                                    [&view](const Ordered& o) { return o.id == view.id; });
    // A hit is not moved to the front, so the order dropped at the limit is the one built longest
    // ago. The returned reference lives in orders_ until the library's next change or until four
    // newer views push it out.
    if (known != orders_.end()) {
        if (error) {
            *error = known->error;
        }
        return known->rows;
    }
    Ordered o;
    o.id = view.id;
    const std::vector<LibraryEntry>& entries = library_.entries();
    if (view.criteria) {
        o.error = FilterRows(entries, *view.criteria, DateTimeTexts::system(), QDate::currentDate(),
                             o.rows, &memo_)
                      .error;
    } else {
        o.rows.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            o.rows[i] = static_cast<int>(i);
        }
    }
    sortRows(view.sort, o.rows);
    if (view.descending) {
        // Reversing the whole list also reverses the library order among equal keys.
        std::reverse(o.rows.begin(), o.rows.end());
    }
    if (error) {
        *error = o.error;
    }
    orders_.push_front(std::move(o));
    if (orders_.size() > kOrdersKept) {
        orders_.pop_back();
    }
    return orders_.front().rows;
}

LibraryIndex::Found LibraryIndex::find(const View& view, const QString& text, int column,
                                       int position) {
    const QByteArray needle = ansi::lower(ansi::fromUnicode(text));
    const std::vector<int>& rows = order(view);
    Found found;
    if (needle.isEmpty()) {
        return found;
    }
    for (int c = std::max(column, 0); c < LibraryEntry::FieldCount; ++c) {
        if (c == LibraryEntry::Mark) {
            continue;
        }
        // The search runs column by column: in the given column from position, then in each later
        // column from its first position, with no wrap back. A negative column starts at column 0
        // from its top, and the Mark column is never searched.
        for (size_t p = c == column ? std::max(position, 0) : 0; p < rows.size(); ++p) {
            if (ansi::contains(keys_[rows[p]].lowered[c], needle)) {
                return Found{c, static_cast<int>(p)};
            }
        }
    }
    return found;
}

}  // namespace web
