#pragma once
// The library in the order a page asks for: sorted by a column, narrowed by
// the filter's criteria, searched for a text. Sort keys and lowered texts are
// kept per entry and made again only for entries that changed, so a page of
// a full library (65,535 entries) costs a sort at most.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "library/Library.h"
#include "library/RecordsFilter.h"

namespace web {

enum class SortKey { Row, File, Start, Time, Channel, Length, Listened, Comment };

// "row" (the library's own order), "file", "start" (date and time),
// "time", "channel", "length", "listened", "comment".
std::optional<SortKey> sortKeyNamed(const QString& name);

struct View {
    SortKey sort = SortKey::Row;
    bool descending = false;
    std::optional<FilterCriteria> criteria;
    // The same for equal views: the cache's key. Each volume has an index
    // of its own, so the volume is not part of it.
    QString id;
};

class LibraryIndex {
public:
    explicit LibraryIndex(const Library& library) : library_(library) {}
    const Library& library() const { return library_; }

    // Rows of the library in the view's order. `error` gets the filter's
    // message for a text that is not a date or time.
    const std::vector<int>& order(const View& view, QString* error = nullptr);

    struct Found {
        int column = -1;
        int position = -1;  // in the view's order; -1: no further match
    };
    // As the window's search: column by column from `column`, the first from
    // `position` down, the others from the top, for a cell that holds `text`
    // (Latin letters in either case). The mark column lives in the page.
    Found find(const View& view, const QString& text, int column, int position);

private:
    struct Keys {
        std::array<QByteArray, LibraryEntry::FieldCount> raw;
        std::array<QByteArray, LibraryEntry::FieldCount> lowered;
        qint64 start = 0;
        int timeMs = -1;
        qint64 lengthS = -1;
    };
    struct Ordered {
        QString id;
        std::vector<int> rows;
        QString error;
    };

    void refresh();
    void rebuild(size_t same);
    Keys keysOf(const LibraryEntry& e);
    void sortRows(SortKey key, std::vector<int>& rows) const;

    const Library& library_;
    uint64_t revision_ = UINT64_MAX;
    std::vector<Keys> keys_;
    std::deque<Ordered> orders_;  // the newest first, a few kept
    FilterMemo memo_;
    QHash<QString, qint64> days_;
    QHash<QString, int> times_;
};

}  // namespace web
