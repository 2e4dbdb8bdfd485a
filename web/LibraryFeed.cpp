/*
 * Turns the library's successive states into changes a page can apply. ChangeTracker keeps a copy
 * of every entry's fields as last seen, and take() compares them with the library by file name to
 * collect the names added, edited, moved or removed, and the old rows that went. ViewFeed keeps
 * one view's file names in their order; update() takes such a change, drops the old positions of
 * the touched names and inserts their new ones. It asks for a reset instead when the untouched
 * names no longer line up, when a change was skipped, or when too much was inserted.
 */
#include "web/LibraryFeed.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>

namespace web {
namespace {

// More rows than this in one change: the page fetches what it shows instead.
constexpr int kMostInserted = 200;

}  // namespace

QJsonObject entryJson(int row, const LibraryEntry& e) {
    return QJsonObject{{"row", row},
                       {"file", e.text(LibraryEntry::FileName)},
                       {"date", e.text(LibraryEntry::Date)},
                       {"time", e.text(LibraryEntry::Time)},
                       {"channel", e.text(LibraryEntry::Channel)},
                       {"length", e.text(LibraryEntry::Length)},
                       {"listened", e.text(LibraryEntry::Listened)},
                       {"comment", e.text(LibraryEntry::Comment)}};
}

// Takes once here so that the first real take() reports only what changed after construction; the
// change returned here is dropped.
ChangeTracker::ChangeTracker(const Library& library) : library_(library) {
    take();
}

LibraryChange ChangeTracker::take() {
    LibraryChange change;
    change.from = revision_;
    change.to = revision_ = library_.changeCount();
    const std::vector<LibraryEntry>& now = library_.entries();
    // Maps each name to the last row it was seen at; with a name twice the earlier row is
    // overwritten, which is why such names are always touched.
    QHash<QByteArray, int> before;
    for (int i = 0; i < static_cast<int>(seen_.size()); ++i) {
        const QByteArray& name = seen_[i][LibraryEntry::FileName];
        if (before.contains(name)) {
            change.touched.insert(name);  // a name twice: never matched by position
        }
        before.insert(name, i);
    }
    QSet<QByteArray> present;
    for (const LibraryEntry& e : now) {
        present.insert(e.fields[LibraryEntry::FileName]);
    }
    for (int i = 0; i < static_cast<int>(seen_.size()); ++i) {
        if (!present.contains(seen_[i][LibraryEntry::FileName])) {
            change.removedRows.push_back(i);
            change.touched.insert(seen_[i][LibraryEntry::FileName]);
        }
    }
    const auto& gone = change.removedRows;
    for (int j = 0; j < static_cast<int>(now.size()); ++j) {
        const QByteArray& name = now[j].fields[LibraryEntry::FileName];
        const auto was = before.constFind(name);
        if (was == before.constEnd()) {
            change.touched.insert(name);
            continue;
        }
        const int i = was.value();
        // The row the entry would have if only removals had happened: its old row less the removed
        // rows below it. With seen [A, B, C] and now [A, C], B's row 1 goes; C at old row 2 shifts
        // to 1, equal to j, so C stays untouched unless its fields changed.
        const int shifted =
            i - static_cast<int>(std::lower_bound(gone.begin(), gone.end(), i) - gone.begin());
        if (shifted != j || seen_[i] != now[j].fields) {
            change.touched.insert(name);
        }
    }
    seen_.clear();
    seen_.reserve(now.size());
    for (const LibraryEntry& e : now) {
        seen_.push_back(e.fields);
    }
    return change;
}

ViewFeed::ViewFeed(View view, LibraryIndex& index, uint64_t revision)
    : view_(std::move(view)), index_(index), revision_(revision), names_(namesInOrder()) {}

std::vector<QByteArray> ViewFeed::namesInOrder() {
    const std::vector<int>& rows = index_.order(view_);
    const std::vector<LibraryEntry>& entries = index_.library().entries();
    std::vector<QByteArray> names;
    names.reserve(rows.size());
    for (int r : rows) {
        names.push_back(entries[r].fields[LibraryEntry::FileName]);
    }
    return names;
}

QJsonObject ViewFeed::update(const LibraryChange& change, const Library& library) {
    std::vector<QByteArray> now = namesInOrder();
    QJsonObject out{{"from", QString::number(revision_)},
                    {"revision", QString::number(change.to)},
                    {"total", static_cast<int>(library.entries().size())},
                    {"matched", static_cast<int>(now.size())}};
    QJsonArray removedRows;
    for (int r : change.removedRows) {
        removedRows.append(r);
    }
    out.insert("removedRows", removedRows);
    // Everything not touched must keep its order, or the page starts over.
    std::vector<QByteArray> keptBefore, keptNow;
    QJsonArray removed, added;
    // Walked from the end so positions come out last first, and the page can drop each one without
    // shifting those still to drop.
    for (int p = static_cast<int>(names_.size()) - 1; p >= 0; --p) {
        if (change.touched.contains(names_[p])) {
            removed.append(p);
        }
    }
    for (const QByteArray& n : names_) {
        if (!change.touched.contains(n)) {
            keptBefore.push_back(n);
        }
    }
    const std::vector<int>& rows = index_.order(view_);
    for (int p = 0; p < static_cast<int>(now.size()); ++p) {
        if (!change.touched.contains(now[p])) {
            keptNow.push_back(now[p]);
        } else if (added.size() <= kMostInserted) {
            added.append(
                QJsonObject{{"pos", p}, {"entry", entryJson(rows[p], library.entries()[rows[p]])}});
        }
    }
    // Also true when this feed missed a change, since its revision is then not the change's start.
    // The revision and the names move on either way, so the next change is compared with the
    // current order.
    const bool reset =
        change.from != revision_ || keptBefore != keptNow || added.size() > kMostInserted;
    revision_ = change.to;
    names_ = std::move(now);
    if (reset) {
        out.insert("reset", true);
        return out;
    }
    out.insert("removed", removed);
    out.insert("added", added);
    return out;
}

}  // namespace web
