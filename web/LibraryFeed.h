#pragma once
// Changes of the library as a page applies them: which entries were added,
// edited or removed since the last look, and for one page's view the
// positions to drop and the rows to insert, so the page never fetches the
// list again for a new recording.
#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <array>
#include <cstdint>
#include <vector>

#include "library/Library.h"
#include "web/LibraryIndex.h"

namespace web {

struct LibraryChange {
    uint64_t from = 0;
    uint64_t to = 0;
    QSet<QByteArray> touched;      // file names added, edited, moved or removed
    std::vector<int> removedRows;  // rows (before) of the entries that went, ascending
};

// Remembers the entries as last seen and tells what changed since.
class ChangeTracker {
public:
    explicit ChangeTracker(const Library& library);
    uint64_t revision() const { return revision_; }
    LibraryChange take();

private:
    const Library& library_;
    std::vector<std::array<QByteArray, LibraryEntry::FieldCount>> seen_;
    uint64_t revision_ = 0;
};

// One page's view of the library, kept to turn a change into positions.
class ViewFeed {
public:
    ViewFeed(View view, LibraryIndex& index, uint64_t revision);
    const View& view() const { return view_; }
    // The event for the page: {"from", "revision", "total", "matched",
    // "removed": [positions, last first], "added": [{"pos", "entry"}, first
    // first], "removedRows": [library rows that went]}, or {"reset": true,
    // ...} when the page should fetch its rows again.
    QJsonObject update(const LibraryChange& change, const Library& library);

private:
    std::vector<QByteArray> namesInOrder();

    View view_;
    LibraryIndex& index_;
    uint64_t revision_;
    std::vector<QByteArray> names_;
};

// An entry as the page gets it.
QJsonObject entryJson(int row, const LibraryEntry& e);

}  // namespace web
