// The window's table follows removals and edits made elsewhere (the web
// page, retention): few rows go one by one, many in one reset; marks stay.
#include <gtest/gtest.h>

#include "library/Library.h"
#include "library/RecordsGrid.h"

namespace {

// Counts only finished resets and finished row removals; the other callbacks must be overridden
// but record nothing.
struct Counting : RecordsGrid::Listener {
    int resets = 0, removed = 0;
    void gridAboutToReset() override {}
    void gridReset() override { ++resets; }
    void rowAboutToBeRemoved(int) override {}
    void rowRemoved(int) override { ++removed; }
    void rowAboutToBeAppended(int) override {}
    void rowAppended(int) override {}
    void cellChanged(int, int) override {}
    void currentChanged(int, int) override {}
};

// Builds count entries that carry only a file name (f0.wav, f1.wav, ...), so each row can be told
// apart by its name column.
std::vector<LibraryEntry> entries(int count) {
    std::vector<LibraryEntry> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        out[static_cast<size_t>(i)].setText(LibraryEntry::FileName,
                                            QStringLiteral("f%1.wav").arg(i));
    }
    return out;
}

struct FollowCase {
    int rows;
    int removedEvery;  // every n-th entry goes (0: all)
    int resets;        // the view's resets while following
};

TEST(GridFollow, RemovedRowsGoEditedRowsFollowMarksStay) {
    // An entry goes when its index is a multiple of removedEvery. {100, 40} drops 0, 40 and 80,
    // three rows, expected one by one with no reset. {1000, 2} drops the 500 even indices,
    // expected as one reset. removedEvery 0 drops all 30.
    const FollowCase cases[] = {{100, 40, 0}, {1000, 2, 1}, {30, 0, 1}};
    for (const FollowCase& c : cases) {
        // The trace value packs the case, e.g. 100 * 100 + 40 = 10040.
        SCOPED_TRACE(c.rows * 100 + c.removedEvery);
        std::vector<LibraryEntry> list = entries(c.rows);
        RecordsGrid grid;
        grid.FillGrid(list);
        // Index 1 is not a multiple of 40 or 2 and index 0 always goes, so f1.wav becomes row 0
        // whenever anything stays; the isMarked(0) check relies on this.
        grid.toggleMark(1);
        grid.setCurrent(c.rows - 1, 0);
        Counting seen;
        // Attached only after the fill and the mark, so the counts cover nothing but the follow.
        grid.setListener(&seen);
        std::vector<LibraryEntry> left;
        for (int i = 0; i < c.rows; ++i) {
            if (c.removedEvery != 0 && i % c.removedEvery != 0) {
                left.push_back(list[static_cast<size_t>(i)]);
            }
        }
        if (!left.empty()) {
            left[0].setText(LibraryEntry::Comment, QStringLiteral("edited"));
        }
        grid.FollowEntries(left);
        EXPECT_EQ(seen.resets, c.resets);
        // An empty library still shows one blank row, so zero entries expect a row count of 1.
        const int expectedRows = left.empty() ? 1 : static_cast<int>(left.size());
        ASSERT_EQ(grid.rowCount(), expectedRows);
        for (size_t i = 0; i < left.size(); ++i) {
            EXPECT_EQ(grid.cell(static_cast<int>(i), RecordsGrid::kNameColumn),
                      left[i].fields[LibraryEntry::FileName]);
        }
        if (left.empty()) {
            EXPECT_TRUE(grid.cell(0, RecordsGrid::kNameColumn).isEmpty());
        } else {
            EXPECT_EQ(grid.cell(0, RecordsGrid::kCommentColumn), "edited");
            EXPECT_TRUE(grid.isMarked(0));  // f1.wav kept its mark
        }
        // The current row was the last one and is expected to stay on the last remaining row, e.g.
        // row 96 once 97 of 100 rows remain.
        EXPECT_EQ(grid.currentRow(), expectedRows - 1);
    }
}

// A sweep names what went: only those rows go, the rest stay as they are.
TEST(GridFollow, RemovedNamesGoOtherRowsStayUntouched) {
    const FollowCase cases[] = {{100, 40, 0}, {1000, 2, 1}, {30, 0, 1}};
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.rows * 100 + c.removedEvery);
        const std::vector<LibraryEntry> list = entries(c.rows);
        RecordsGrid grid;
        grid.FillGrid(list);
        grid.toggleMark(1);
        Counting seen;
        grid.setListener(&seen);
        // Holds from the start a name that no row carries, so the removal must pass over names it
        // cannot find.
        QSet<QByteArray> gone{"not-listed.wav"};
        QList<QByteArray> kept;
        for (int i = 0; i < c.rows; ++i) {
            const QByteArray& name = list[static_cast<size_t>(i)].fields[LibraryEntry::FileName];
            if (c.removedEvery != 0 && i % c.removedEvery != 0) {
                kept << name;
            } else {
                gone.insert(name);
            }
        }
        grid.RemoveNames(gone);
        EXPECT_EQ(seen.resets, c.resets);
        // The removed names are exactly the multiples of removedEvery, or every name when it is 0;
        // no names left still means one blank row.
        ASSERT_EQ(grid.rowCount(), kept.isEmpty() ? 1 : kept.size());
        for (int r = 0; r < kept.size(); ++r) {
            EXPECT_EQ(grid.cell(r, RecordsGrid::kNameColumn), kept[r]);
        }
        if (!kept.isEmpty()) {
            EXPECT_TRUE(grid.isMarked(0));  // f1.wav kept its mark
        }
    }
}

}  // namespace
