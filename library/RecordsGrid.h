#pragma once
// The library window's table as data: rows of eight byte texts (the entry's
// fields, column 6 holding "#" for a marked row) and the current cell. It
// always holds at least one row; an empty library shows one empty row. A view
// follows it through the Listener.
#include <QByteArray>
#include <QSet>
#include <array>
#include <cstdint>
#include <vector>

#include "library/Library.h"

class RecordsGrid {
public:
    static constexpr int kColumns = LibraryEntry::FieldCount;
    static constexpr int kNameColumn = LibraryEntry::FileName;
    static constexpr int kChannelColumn = LibraryEntry::Channel;
    static constexpr int kListenedColumn = LibraryEntry::Listened;
    static constexpr int kMarkColumn = LibraryEntry::Mark;
    static constexpr int kCommentColumn = LibraryEntry::Comment;
    using Row = std::array<QByteArray, kColumns>;

    struct Listener {
        virtual ~Listener() = default;
        virtual void gridAboutToReset() = 0;
        virtual void gridReset() = 0;
        virtual void rowAboutToBeRemoved(int row) = 0;
        virtual void rowRemoved(int row) = 0;
        virtual void rowAboutToBeAppended(int row) = 0;
        virtual void rowAppended(int row) = 0;
        virtual void cellChanged(int row, int column) = 0;
        virtual void currentChanged(int row, int column) = 0;
    };

    RecordsGrid();
    void setListener(Listener* listener) { listener_ = listener; }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const Row& row(int r) const { return rows_[r]; }
    const QByteArray& cell(int r, int c) const { return rows_[r][c]; }
    void setCell(int r, int c, const QByteArray& text);

    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }
    void setCurrent(int row, int column);

    // Empties every row and leaves one empty row, which becomes current.
    void ClearGrid();
    // ClearGrid, then one row per entry in list order.
    void FillGrid(const std::vector<LibraryEntry>& entries);
    // Writes the texts into the last row, after adding a row when the last
    // row's file name is not empty.
    void AddGridRow(const Row& texts);
    // Removes row r; the only row is emptied instead.
    void DeleteGridRow(int r);

    // Follows changes made to the entries by another view: rows whose entry
    // has gone are removed, the others show their entry's fields again. Marks
    // and the rows a filter chose stay.
    void FollowEntries(const std::vector<LibraryEntry>& entries);
    // Removes the rows of these recordings; the other rows stay untouched.
    void RemoveNames(const QSet<QByteArray>& names);

    bool isMarked(int r) const;
    void toggleMark(int r);
    // The first row whose file name is `name` (byte for byte), or -1.
    int rowOfFileName(const QByteArray& name) const;

    // Many changes shown to the view as one reset (the filter's rebuild).
    class Batch {
    public:
        explicit Batch(RecordsGrid& grid);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RecordsGrid& grid_;
        Listener* listener_;
    };

    // Searches column by column from column `startColumn`, each column from
    // row `startRow` down, for a cell that holds `lowerText` when lowered.
    // A match becomes the current cell; returns its row, or -1.
    int FindInGrid(const QByteArray& lowerText, int startColumn, int startRow);

private:
    // More removals than this at once go through removeRows.
    static constexpr size_t kRemovedOneByOne = 16;
    void appendRow(const Row& texts, bool notify);
    void removeRows(const std::vector<int>& bottomUp);

    std::vector<Row> rows_;
    int currentRow_ = 0;
    int currentColumn_ = 0;
    Listener* listener_ = nullptr;
};
