/*
 * Keeps the library window's table as rows of byte texts plus a current cell, and reports each
 * change to one optional Listener so a view can follow. Single-row edits send fine-grained
 * notifications (cellChanged, append and remove pairs, currentChanged). Refills and large removals
 * are wrapped in gridAboutToReset and gridReset, and Batch silences the listener in between. The
 * grid keeps at least one row: the empty last row takes the next append, and a lone row is emptied
 * instead of removed. FollowEntries and RemoveNames collect rows bottom up, then remove them one
 * by one or in one compacting pass depending on how many there are.
 */
#include "library/RecordsGrid.h"

#include <QHash>
#include <algorithm>

#include "library/AnsiText.h"

// Starts with the one empty row that the grid always keeps; the current cell is (0, 0).
RecordsGrid::RecordsGrid() : rows_(1) {}

// No bounds check: r and c must name an existing cell. The listener hears of every call, even when
// the text is unchanged, so FollowEntries compares before calling.
void RecordsGrid::setCell(int r, int c, const QByteArray& text) {
    rows_[r][c] = text;
    if (listener_) {
        listener_->cellChanged(r, c);
    }
}

void RecordsGrid::setCurrent(int row, int column) {
    // Out-of-range requests land on the nearest edge: row 50 in a 10-row grid becomes row 9, and
    // column -3 becomes 0. An unchanged cell sends nothing.
    row = std::clamp(row, 0, rowCount() - 1);
    column = std::clamp(column, 0, kColumns - 1);
    if (row == currentRow_ && column == currentColumn_) {
        return;
    }
    currentRow_ = row;
    currentColumn_ = column;
    if (listener_) {
        listener_->currentChanged(row, column);
    }
}

void RecordsGrid::ClearGrid() {
    if (listener_) {
        listener_->gridAboutToReset();
    }
    // Only the row returns to 0, the one row left; the current column is kept.
    rows_.assign(1, Row{});
    currentRow_ = 0;
    if (listener_) {
        listener_->gridReset();
        listener_->currentChanged(currentRow_, currentColumn_);
    }
}

void RecordsGrid::FillGrid(const std::vector<LibraryEntry>& entries) {
    // One reset for the whole list: a view redraws once, not per row.
    if (listener_) {
        listener_->gridAboutToReset();
    }
    // The empty row left here takes the first entry, so n entries give n rows, not n + 1.
    rows_.assign(1, Row{});
    // Room to grow: a refill after each new recording keeps its storage
    // instead of taking (and faulting in) a fresh block every time.
    const size_t needed = entries.size() + 1;
    if (rows_.capacity() < needed) {
        // Example: 100 entries need 101 slots (one for the reset row), so 126 are reserved.
        rows_.reserve(needed + needed / 4);
    }
    currentRow_ = 0;
    for (const LibraryEntry& e : entries) {
        // Unnotified: the view learns of all rows at once from gridReset below.
        appendRow(e.fields, false);
    }
    if (listener_) {
        listener_->gridReset();
        listener_->currentChanged(currentRow_, currentColumn_);
    }
}

void RecordsGrid::AddGridRow(const Row& texts) {
    appendRow(texts, true);
}

// A last row with an empty file name counts as free: it is overwritten in place and reported cell
// by cell. Otherwise a new row goes after it, inside the append notification pair.
void RecordsGrid::appendRow(const Row& texts, bool notify) {
    notify = notify && listener_;
    if (!rows_.back()[kNameColumn].isEmpty()) {
        // The new row's index is the old count, taken before the push.
        const int r = rowCount();
        if (notify) {
            listener_->rowAboutToBeAppended(r);
        }
        rows_.push_back(texts);
        if (notify) {
            listener_->rowAppended(r);
        }
        return;
    }
    rows_.back() = texts;
    if (notify) {
        for (int c = 0; c < kColumns; ++c) {
            listener_->cellChanged(rowCount() - 1, c);
        }
    }
}

void RecordsGrid::DeleteGridRow(int r) {
    // An index outside the grid is ignored.
    if (r < 0 || r >= rowCount()) {
        return;
    }
    // The last remaining row stays: its cells are cleared through setCell, each with its own
    // cellChanged, and the current cell does not move.
    if (rowCount() == 1) {
        for (int c = 0; c < kColumns; ++c) {
            setCell(0, c, {});
        }
        return;
    }
    if (listener_) {
        listener_->rowAboutToBeRemoved(r);
    }
    rows_.erase(rows_.begin() + r);
    // Only a current row that now lies past the end is moved, to the new last row: with 5 rows and
    // current 4, removing row 2 leaves 4 rows and current 3.
    const bool moved = currentRow_ >= rowCount();
    if (moved) {
        currentRow_ = rowCount() - 1;
    }
    if (listener_) {
        listener_->rowRemoved(r);
        listener_->currentChanged(currentRow_, currentColumn_);
    }
}

bool RecordsGrid::isMarked(int r) const {
    // Only the exact text "#" counts as marked.
    return rows_[r][kMarkColumn] == "#";
}

void RecordsGrid::toggleMark(int r) {
    // Any non-empty mark is cleared; an empty one becomes "#".
    setCell(r, kMarkColumn, rows_[r][kMarkColumn].isEmpty() ? QByteArray("#") : QByteArray());
}

void RecordsGrid::FollowEntries(const std::vector<LibraryEntry>& entries) {
    // Found by name through one index: a full library against a full table
    // would otherwise compare every row with every entry.
    QHash<QByteArray, const LibraryEntry*> byName;
    byName.reserve(static_cast<qsizetype>(entries.size()));
    for (const LibraryEntry& e : entries) {
        if (!byName.contains(e.fields[LibraryEntry::FileName])) {
            byName.insert(e.fields[LibraryEntry::FileName], &e);  // the first of a name
        }
    }
    std::vector<int> gone;  // bottom up
    // Walked from the last row up, so gone holds descending indices and deleting one row never
    // shifts a row still waiting to be deleted.
    for (int r = rowCount() - 1; r >= 0; --r) {
        const QByteArray& name = cell(r, kNameColumn);
        // The empty placeholder row belongs to no entry and stays.
        if (name.isEmpty()) {
            continue;
        }
        const auto found = byName.constFind(name);
        if (found == byName.cend()) {
            gone.push_back(r);
            continue;
        }
        for (int c = 0; c < kColumns; ++c) {
            // The mark column belongs to the grid and is left alone. Other cells are written only
            // when they differ, so unchanged cells send no notification.
            if (c != kMarkColumn && cell(r, c) != (*found)->fields[c]) {
                setCell(r, c, (*found)->fields[c]);
            }
        }
    }
    // Up to kRemovedOneByOne removals reach the view as separate row removals; more become one
    // reset through removeRows.
    if (gone.size() <= kRemovedOneByOne) {
        for (int r : gone) {
            DeleteGridRow(r);
        }
        return;
    }
    removeRows(gone);
}

void RecordsGrid::RemoveNames(const QSet<QByteArray>& names) {
    std::vector<int> gone;  // bottom up
    for (int r = rowCount() - 1; r >= 0; --r) {
        if (names.contains(cell(r, kNameColumn))) {
            gone.push_back(r);
        }
    }
    if (gone.size() <= kRemovedOneByOne) {
        for (int r : gone) {
            DeleteGridRow(r);
        }
        return;
    }
    removeRows(gone);
}

// Many rows at once: one pass over the table, shown as one reset.
void RecordsGrid::removeRows(const std::vector<int>& bottomUp) {
    // Built first, so gridAboutToReset comes before any change. Its destructor runs at the end of
    // this function and sends gridReset and currentChanged after the compaction and clamp below.
    Batch batch(*this);
    std::vector<bool> drop(rows_.size(), false);
    for (int r : bottomUp) {
        drop[static_cast<size_t>(r)] = true;
    }
    // Kept rows slide down in order: dropping rows 1 and 3 out of five moves row 2 to 1 and row 4
    // to 2, leaving 3 rows.
    size_t kept = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (!drop[r]) {
            if (kept != r) {
                rows_[kept] = std::move(rows_[r]);
            }
            ++kept;
        }
    }
    if (kept == 0) {
        rows_.assign(1, Row{});  // the only row is emptied instead
    } else {
        rows_.resize(kept);
    }
    // Clamped to the new end, so a current row past the last kept one lands on the last row.
    currentRow_ = std::min(currentRow_, rowCount() - 1);
}

int RecordsGrid::rowOfFileName(const QByteArray& name) const {
    for (int r = 0; r < rowCount(); ++r) {
        if (rows_[r][kNameColumn] == name) {
            return r;
        }
    }
    return -1;
}

int RecordsGrid::FindInGrid(const QByteArray& lowerText, int startColumn, int startRow) {
    // Column-major: every column is scanned from startRow, not only the first. With startColumn 2
    // and startRow 5, column 2 is tried from row 5 on, then column 3 from row 5 on.
    for (int c = startColumn; c < kColumns; ++c) {
        for (int r = startRow; r < rowCount(); ++r) {
            // Only the cell is lowered, so lowerText must already be lower case to match.
            if (ansi::contains(ansi::lower(rows_[r][c]), lowerText)) {
                setCurrent(r, c);
                return r;
            }
        }
    }
    return -1;
}

// Sends gridAboutToReset, then detaches the listener so that every change inside the batch stays
// silent.
RecordsGrid::Batch::Batch(RecordsGrid& grid) : grid_(grid), listener_(grid.listener_) {
    if (listener_) {
        listener_->gridAboutToReset();
    }
    grid_.listener_ = nullptr;
}

RecordsGrid::Batch::~Batch() {
    // Restores the saved listener, then reports the whole batch as one reset plus the current
    // cell.
    grid_.listener_ = listener_;
    if (listener_) {
        listener_->gridReset();
        listener_->currentChanged(grid_.currentRow_, grid_.currentColumn_);
    }
}
