#include "web/LibraryIndex.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <climits>

#include "library/AnsiText.h"
#include "library/DateTimeTexts.h"

namespace web {
namespace {

constexpr size_t kOrdersKept = 4;

// Shares the text when it holds no capital letter (most do not).
QByteArray lowered(const QByteArray& s) {
    const bool capital =
        std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return capital ? ansi::lower(s) : s;
}

// "hh:mm:ss" (hours may run past 99) as seconds; -1 when it is not one.
qint64 seconds(const QByteArray& text) {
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

template <typename T>
int compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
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
        day = days_.insert(date, d ? d->toJulianDay() : LLONG_MIN / 2 / 86400000);
    }
    const QString time = e.text(LibraryEntry::Time);
    auto ms = times_.constFind(time);
    if (ms == times_.constEnd()) {
        const std::optional<QTime> t = texts.toTime(time);
        ms = times_.insert(time, t ? t->msecsSinceStartOfDay() : -1);
    }
    k.timeMs = ms.value();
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
    orders_.clear();
    // Entries keep their keys when their texts did not change, wherever
    // they moved (a removal shifts every later row).
    QHash<QByteArray, size_t> before;
    before.reserve(static_cast<qsizetype>(keys_.size()));
    for (size_t i = 0; i < keys_.size(); ++i) {
        before.insert(keys_[i].raw[LibraryEntry::FileName], i);
    }
    std::vector<Keys> next;
    next.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const LibraryEntry& e = entries[i];
        if (i < keys_.size() && keys_[i].raw == e.fields) {
            next.push_back(std::move(keys_[i]));
            continue;
        }
        const auto old = before.constFind(e.fields[LibraryEntry::FileName]);
        if (old != before.constEnd() && old.value() > i && keys_[old.value()].raw == e.fields) {
            next.push_back(std::move(keys_[old.value()]));
        } else {
            next.push_back(keysOf(e));
        }
    }
    keys_ = std::move(next);
}

bool LibraryIndex::less(SortKey key, int a, int b) const {
    const Keys& x = keys_[a];
    const Keys& y = keys_[b];
    int c = 0;
    switch (key) {
        case SortKey::Row:
            break;
        case SortKey::File:
            c = compare(x.raw[LibraryEntry::FileName], y.raw[LibraryEntry::FileName]);
            break;
        case SortKey::Start:
            c = compare(x.start, y.start);
            break;
        case SortKey::Time:
            c = compare(x.timeMs, y.timeMs);
            break;
        case SortKey::Channel:
            c = compare(x.raw[LibraryEntry::Channel], y.raw[LibraryEntry::Channel]);
            break;
        case SortKey::Length:
            c = compare(x.lengthS, y.lengthS);
            break;
        case SortKey::Listened:
            c = compare(x.raw[LibraryEntry::Listened], y.raw[LibraryEntry::Listened]);
            break;
        case SortKey::Comment:
            c = compare(x.lowered[LibraryEntry::Comment], y.lowered[LibraryEntry::Comment]);
            break;
    }
    return c != 0 ? c < 0 : a < b;
}

const std::vector<int>& LibraryIndex::order(const View& view, QString* error) {
    refresh();
    const auto known = std::find_if(orders_.begin(), orders_.end(),
                                    [&view](const Ordered& o) { return o.id == view.id; });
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
                             o.rows)
                      .error;
    } else {
        o.rows.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            o.rows[i] = static_cast<int>(i);
        }
    }
    if (view.sort != SortKey::Row) {
        std::sort(o.rows.begin(), o.rows.end(),
                  [this, key = view.sort](int a, int b) { return less(key, a, b); });
    }
    if (view.descending) {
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
        for (size_t p = c == column ? std::max(position, 0) : 0; p < rows.size(); ++p) {
            if (ansi::contains(keys_[rows[p]].lowered[c], needle)) {
                return Found{c, static_cast<int>(p)};
            }
        }
    }
    return found;
}

}  // namespace web
