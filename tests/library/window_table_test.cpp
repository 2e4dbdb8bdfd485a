// The library window's table: layout, rows, search, keys, hint, refresh.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "library/AnsiText.h"
#include "window_fixture.h"

namespace libtest {
namespace {

class TableTest : public WindowTest {
protected:
    // What the columns grew beyond their designed widths for their texts in
    // the font in use: the window opens wider by as much.
    int widened() {
        const int designed[] = {101, 61, 46, 48, 47, 60, 29, 142};
        int w = 0;
        for (int c = 0; c < 8; ++c) {
            w += table()->columnWidth(c) - designed[c];
        }
        return w;
    }
};

TEST_F(TableTest, ControlsSizesAndTitles) {
    openWith(sixRecordings());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("音频库"));
    const int grew = widened();
    EXPECT_GE(grew, 0);
    EXPECT_EQ(window->findChild<QWidget*>("client")->size(), QSize(576 + grew, 261));
    EXPECT_EQ(table()->objectName(), QStringLiteral("samples"));
    EXPECT_EQ(table()->geometry(), QRect(0, 0, 545 + grew, 229));
    // The designed widths, or wider where the column's texts need it in the
    // font in use: whole file names and dates (checked in every row).
    const int widths[] = {101, 61, 46, 48, 47, 60, 29, 142};
    const char* titles[] = {"文件", "日期", "时间", "声道", "长度", "监听", "标记", "注释"};
    ASSERT_EQ(table()->model()->columnCount(), 8);
    const QFontMetrics metrics(table()->font());
    for (int c = 0; c < 8; ++c) {
        EXPECT_GE(table()->columnWidth(c), widths[c]) << c;
        if (c <= 4) {
            for (int r = 0; r < rows(); ++r) {
                EXPECT_GT(table()->columnWidth(c), metrics.horizontalAdvance(cell(r, c)) + 2)
                    << cell(r, c).toStdString();
            }
        }
        EXPECT_EQ(table()->model()->headerData(c, Qt::Horizontal).toString(),
                  QString::fromUtf8(titles[c]));
    }
    EXPECT_EQ(table()->rowHeight(0), 16);
    EXPECT_EQ(table()->rowHeight(5), 16);
    EXPECT_EQ(table()->selectionBehavior(), QAbstractItemView::SelectRows);

    struct Button {
        const char* name;
        QRect place;
        const char* hint;
    };
    const Button buttons[] = {
        {"bDescription", {552, 0, 24, 22}, "注释"},
        {"bMark", {552, 32, 24, 22}, "标记"},
        {"bDelMark", {552, 64, 24, 22}, "删除标记的文件"},
        {"bDel", {552, 96, 24, 22}, "删除"},
        {"bExport", {552, 128, 24, 22}, "输出"},
        {"BitBtn1", {552, 160, 24, 22}, "过滤器"},
        {"bPlay", {1, 236, 24, 22}, "播放"},
        {"bStop", {33, 236, 24, 22}, "停止"},
        {"bPause", {65, 236, 24, 22}, "暂停"},
    };
    for (const Button& b : buttons) {
        auto* w = window->findChild<QAbstractButton*>(b.name);
        ASSERT_NE(w, nullptr) << b.name;
        // Those right of the table move with its opening width.
        EXPECT_EQ(w->geometry(), b.place.translated(b.place.x() > 545 ? widened() : 0, 0))
            << b.name;
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(b.hint)) << b.name;
        EXPECT_FALSE(w->icon().isNull()) << b.name;
    }
    EXPECT_EQ(window->findChild<QLabel*>("Label1")->text(), QStringLiteral("查找："));
    EXPECT_EQ(searchBox()->geometry(), QRect(284, 236, 65, 21));
    EXPECT_EQ(window->findChild<QAbstractButton*>("SpeedButton1")->text(), QStringLiteral("开始"));
    EXPECT_EQ(window->findChild<QPushButton*>("BitBtn2")->text(), QStringLiteral("关闭"));
    // Idle at the opening; the pause button is never shown.
    EXPECT_TRUE(toolButton("bPlay")->isEnabled());
    EXPECT_FALSE(toolButton("bStop")->isEnabled());
    EXPECT_FALSE(toolButton("bPause")->isEnabled());
    EXPECT_FALSE(toolButton("bPause")->isVisible());
}

// The current row in the button highlight, the others in the button face,
// the title row in the scroll-bar colour; black text inside the cells.
// The window starts at the designed size widened by what its columns grew,
// and takes at least the designed size; it grows (and maximises) with the table, what lies right of
// and below the table moving along. Columns can be dragged wider than the view, which then scrolls
// sideways.
TEST_F(TableTest, TheWindowGrowsWithItsTable) {
    openWith(sixRecordings());
    EXPECT_EQ(window->size(), QSize(586 + widened(), 271));
    EXPECT_EQ(window->minimumSize(), QSize(586, 271));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    window->resize(586, 271);
    QApplication::processEvents();
    const QRect table0 = table()->geometry();
    const QRect close0 = window->findChild<QWidget*>("BitBtn2")->geometry();
    const QRect mark0 = toolButton("bMark")->geometry();
    const QRect search0 = searchBox()->geometry();
    const QRect play0 = toolButton("bPlay")->geometry();

    window->resize(900, 500);
    QApplication::processEvents();
    const QSize grown(900 - 586, 500 - 271);
    EXPECT_EQ(table()->geometry(), QRect(table0.topLeft(), table0.size() + grown));
    EXPECT_EQ(toolButton("bMark")->geometry(), mark0.translated(grown.width(), 0));
    EXPECT_EQ(window->findChild<QWidget*>("BitBtn2")->geometry(),
              close0.translated(grown.width(), grown.height()));
    EXPECT_EQ(searchBox()->geometry(), search0.translated(0, grown.height()));
    EXPECT_EQ(toolButton("bPlay")->geometry(), play0.translated(0, grown.height()));

    window->resize(586, 271);
    QApplication::processEvents();
    EXPECT_EQ(table()->geometry(), table0);
    EXPECT_EQ(table()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // Wider columns than the view: a scroll bar, and the first column stays
    // whole at the left while nothing is scrolled.
    table()->setColumnWidth(7, 600);
    QApplication::processEvents();
    EXPECT_TRUE(table()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(table()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(table()->columnViewportPosition(0), 0);
}

TEST_F(TableTest, CellsAreDrawnInTheGridColours) {
    openWith(sixRecordings());
    selectRow(2);
    table()->scrollTo(table()->model()->index(5, 7));
    const QImage shot = table()->grab().toImage();
    const QPoint origin = table()->viewport()->mapTo(table(), QPoint(0, 0));
    auto pixelIn = [&](int row, int column) {
        const QRect cell = table()->visualRect(table()->model()->index(row, column));
        return shot.pixelColor(origin + QPoint(cell.right() - 2, cell.bottom() - 1));
    };
    EXPECT_EQ(pixelIn(2, 3), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(pixelIn(1, 3), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(pixelIn(5, 7), QColor(0xF0, 0xF0, 0xF0));
    // Right of the title text, above the line under the title row.
    QHeaderView* titles = table()->horizontalHeader();
    const QPoint title(titles->sectionViewportPosition(3) + titles->sectionSize(3) - 4, 14);
    EXPECT_EQ(shot.pixelColor(titles->mapTo(table(), title)), QColor(0xC8, 0xC8, 0xC8));
    // Some black text in the first cell, starting near its top-left corner.
    const QRect first = table()->visualRect(table()->model()->index(0, 0));
    bool black = false;
    for (int y = first.top() + 2; y < first.top() + 10 && !black; ++y) {
        for (int x = first.left() + 2; x < first.left() + 12 && !black; ++x) {
            black = shot.pixelColor(origin + QPoint(x, y)).lightness() < 60;
        }
    }
    EXPECT_TRUE(black);
    EXPECT_EQ(window->font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(window->font().pixelSize(), 12);
}

TEST_F(TableTest, RowsShowTheEntriesInListOrder) {
    const auto six = sixRecordings();
    openWith(six);
    ASSERT_EQ(rows(), 6);
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(cell(r, 0), six[r].name);
        EXPECT_EQ(cell(r, 1), texts.dateText(six[r].date));
        EXPECT_EQ(cell(r, 2), texts.timeText(six[r].time));
        EXPECT_EQ(cell(r, 3), Library::channelName(six[r].channel));
        EXPECT_EQ(cell(r, 4), QStringLiteral("00:00:01"));
        EXPECT_EQ(cell(r, 5), six[r].listened);
        EXPECT_EQ(cell(r, 6), QString());
        EXPECT_EQ(cell(r, 7), six[r].comment);
    }
    EXPECT_EQ(table()->currentIndex().row(), 0);
}

TEST_F(TableTest, EmptyLibraryShowsOneEmptyRow) {
    openEmpty();
    ASSERT_EQ(rows(), 1);
    for (int c = 0; c < 8; ++c) {
        EXPECT_TRUE(cell(0, c).isEmpty());
    }
}

TEST_F(TableTest, MissingRecordingsAreDroppedAtCreation) {
    auto six = sixRecordings();
    openWith(six);
    window.reset();
    ASSERT_TRUE(QFile::remove(wavPath(six[1].name)));
    ASSERT_TRUE(QFile::remove(wavPath(six[4].name)));
    Library again(recordsDir());
    TfmRecords second(again, {}, player);
    EXPECT_EQ(again.entries().size(), 4u);
    second.prepareOpening();
    ASSERT_EQ(second.table()->model()->rowCount(), 4);
    EXPECT_EQ(second.table()->model()->index(1, 0).data().toString(), six[2].name);
}

// A first search for "wav" finds row 1 of column 0, each further one the next
// row down; after the last row the search box is emptied and starts over.
TEST_F(TableTest, SearchRunsDownTheFirstColumnThenStartsOver) {
    openWith(sixRecordings());
    searchBox()->setText(QStringLiteral("wav"));
    for (int expected = 0; expected < 6; ++expected) {
        click("SpeedButton1");
        EXPECT_EQ(table()->currentIndex().row(), expected);
        EXPECT_EQ(table()->currentIndex().column(), 0);
        EXPECT_EQ(searchBox()->text(), QStringLiteral("wav"));
    }
    click("SpeedButton1");
    EXPECT_TRUE(searchBox()->text().isEmpty());
    EXPECT_FALSE(window->controller().searchStarted());
    searchBox()->setText(QStringLiteral("wav"));
    click("SpeedButton1");
    EXPECT_EQ(table()->currentIndex().row(), 0);
}

TEST_F(TableTest, SearchIgnoresLatinCaseAndGoesColumnByColumn) {
    openWith(sixRecordings());
    // Comments: row 0 "Morning NOTE", row 2 "注释 note", row 3 "notebook".
    searchBox()->setText(QStringLiteral("NOTE"));
    click("SpeedButton1");
    EXPECT_EQ(table()->currentIndex(), table()->model()->index(0, 7));
    click("SpeedButton1");
    EXPECT_EQ(table()->currentIndex(), table()->model()->index(2, 7));
    click("SpeedButton1");
    EXPECT_EQ(table()->currentIndex(), table()->model()->index(3, 7));
    click("SpeedButton1");
    EXPECT_TRUE(searchBox()->text().isEmpty());
}

// The later columns are searched from the same starting row: a match above
// it in a later column is skipped.
TEST_F(TableTest, FurtherSearchKeepsItsStartingRowInLaterColumns) {
    openWith(sixRecordings());
    searchBox()->setText(QStringLiteral("20260105"));  // row 4, column 0 only
    click("SpeedButton1");
    ASSERT_EQ(table()->currentIndex(), table()->model()->index(4, 0));
    // "note" is in column 7 of rows 0, 2 and 3, all above row 5.
    {
        QSignalBlocker quiet(searchBox());  // keep the search going
        searchBox()->setText(QStringLiteral("note"));
    }
    click("SpeedButton1");
    EXPECT_TRUE(searchBox()->text().isEmpty());
}

TEST_F(TableTest, ChangingTheSearchTextStartsOverAtTheTop) {
    openWith(sixRecordings());
    searchBox()->setText(QStringLiteral("wav"));
    click("SpeedButton1");
    click("SpeedButton1");
    ASSERT_EQ(table()->currentIndex().row(), 1);
    searchBox()->setText(QStringLiteral("WAV"));
    click("SpeedButton1");
    EXPECT_EQ(table()->currentIndex().row(), 0);
}

TEST_F(TableTest, EmptySearchTextDoesNothing) {
    openWith(sixRecordings());
    selectRow(3);
    click("SpeedButton1");
    EXPECT_EQ(table()->currentIndex().row(), 3);
    EXPECT_FALSE(window->controller().searchStarted());
}

// "丄" is the bytes 81 41 in the code page: its second byte looks like 'A'
// but is part of the character, so neither folding nor matching may see it.
TEST_F(TableTest, SearchNeverMatchesInsideAChineseCharacter) {
    const QByteArray bytes = Library::encode(QStringLiteral("丄"));
    ASSERT_EQ(bytes, QByteArray("\x81\x41"));
    EXPECT_EQ(ansi::lower(bytes), bytes);
    EXPECT_FALSE(ansi::contains(ansi::lower(bytes), "a"));
    EXPECT_EQ(ansi::lower("AbC\x81\x41Z"), QByteArray("abc\x81\x41z"));

    // A name without the letter a.
    std::vector<Recording> one = {{"rec1.wv", {2026, 1, 1}, {1, 0, 0}, 0, "否", "丄"}};
    openWith(one);
    searchBox()->setText(QStringLiteral("A"));
    click("SpeedButton1");
    EXPECT_TRUE(searchBox()->text().isEmpty()) << "found 'A' inside 丄";
    searchBox()->setText(QStringLiteral("丄"));
    click("SpeedButton1");
    EXPECT_EQ(table()->currentIndex(), table()->model()->index(0, 7));
}

TEST_F(TableTest, InsertMarksAndMovesDownButStaysOnTheLastRow) {
    openWith(sixRecordings());
    selectRow(4);
    QTest::keyClick(table(), Qt::Key_Insert);
    EXPECT_EQ(cell(4, 6), QStringLiteral("#"));
    EXPECT_EQ(table()->currentIndex().row(), 5);
    QTest::keyClick(table(), Qt::Key_Insert);
    EXPECT_EQ(cell(5, 6), QStringLiteral("#"));
    EXPECT_EQ(table()->currentIndex().row(), 5);
    // Each mark stays with its entry (a rebuilt table keeps it).
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(library->entries()[i].fields[LibraryEntry::Mark], i >= 4 ? "#" : "") << i;
    }
    click("bMark");  // the mark button toggles it off again
    EXPECT_EQ(cell(5, 6), QString());
    EXPECT_TRUE(library->entries()[5].fields[LibraryEntry::Mark].isEmpty());
}

TEST_F(TableTest, CommentCellShowsTheCommentAsHint) {
    openWith(sixRecordings());
    const QModelIndex comment = table()->model()->index(3, 7);
    table()->scrollTo(comment);  // the columns may be wider than the view
    const QPoint at = table()->visualRect(comment).center();
    QTest::mouseMove(table()->viewport(), at);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(window->controller().gridShowsHints());
    EXPECT_EQ(table()->toolTip(), QStringLiteral("notebook"));

    // The same row clicked on another cell shows no hint.
    table()->scrollTo(table()->model()->index(2, 0));
    const QPoint name = table()->visualRect(table()->model()->index(2, 0)).center();
    QTest::mouseMove(table()->viewport(), name);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, name);
    EXPECT_FALSE(window->controller().gridShowsHints());
    EXPECT_TRUE(table()->toolTip().isEmpty());
}

// A recording that ends while the window is shown appears at once; the
// rebuild drops a filtered view but keeps the marks.
TEST_F(TableTest, NewEntryRebuildsTheShownTable) {
    openWith(sixRecordings());
    selectRow(2);
    click("bMark");
    window->ClearGrid();
    ASSERT_EQ(rows(), 1);
    library->AddEntry(QStringLiteral("20260107-010101.wav"), QStringLiteral("2026-01-07"),
                      QStringLiteral("01:01:01"), QStringLiteral("00:00:03"), 2);
    ASSERT_EQ(rows(), 7);
    EXPECT_EQ(cell(6, 0), QStringLiteral("20260107-010101.wav"));
    EXPECT_EQ(cell(6, 5), QStringLiteral("否"));
    EXPECT_EQ(column(6), (QStringList{"", "", "#", "", "", "", ""}));

    window->hide();
    library->AddEntry(QStringLiteral("20260108-010101.wav"), QStringLiteral("2026-01-08"),
                      QStringLiteral("01:01:01"), QStringLiteral("00:00:03"), 2);
    EXPECT_EQ(rows(), 7) << "a hidden window is filled at its next opening";
}

// Changes made in the web page show in the open window at once; its marks
// and a filtered view stay.
TEST_F(TableTest, EditsMadeElsewhereShowWithoutARebuild) {
    openWith(sixRecordings());
    selectRow(1);
    click("bMark");
    selectRow(4);
    click("bMark");
    const QString gone = cell(2, 0);
    const QString commented = cell(4, 0);
    const QString played = cell(5, 0);
    for (LibraryEntry& e : library->entries()) {
        if (e.text(LibraryEntry::FileName) == gone) {
            e.fields[LibraryEntry::FileName].clear();
        } else if (e.text(LibraryEntry::FileName) == commented) {
            e.setText(LibraryEntry::Comment, QStringLiteral("网页注释"));
        } else if (e.text(LibraryEntry::FileName) == played) {
            e.setText(LibraryEntry::Listened, QStringLiteral("是"));
        }
    }
    library->PurgeDeleted();
    library->editedElsewhere();
    ASSERT_EQ(rows(), 5);
    EXPECT_FALSE(column(0).contains(gone));
    EXPECT_EQ(cell(3, 0), commented);
    EXPECT_EQ(cell(3, 7), QStringLiteral("网页注释"));
    EXPECT_EQ(cell(4, 5), QStringLiteral("是"));
    EXPECT_EQ(column(6), QStringList({"", "#", "", "#", ""}));
}

// A library keeps the date and time texts of the locale it was recorded
// under; opened under another (the program in the other language), its
// dates and times still fit their columns. Run under each system locale
// by the tests registered beside this one.
class LibraryOfEitherLanguage : public WindowTest,
                                public ::testing::WithParamInterface<QLocale::Language> {};

TEST_P(LibraryOfEitherLanguage, DatesAndTimesFitTheirColumns) {
    const QLocale written(GetParam(),
                          GetParam() == QLocale::Chinese ? QLocale::China : QLocale::UnitedStates);
    texts = DateTimeTexts::forLocale(written);
    std::vector<Recording> recordings = sixRecordings();
    recordings.push_back({"20281228-235858.wav", {2028, 12, 28}, {23, 58, 58}, 0, "否", ""});
    openWith(recordings);
    ASSERT_EQ(rows(), 7);
    const QFontMetrics metrics(table()->font());
    for (const int c : {int(LibraryEntry::Date), int(LibraryEntry::Time)}) {
        for (int r = 0; r < rows(); ++r) {
            EXPECT_GT(table()->columnWidth(c), metrics.horizontalAdvance(cell(r, c)) + 2)
                << cell(r, c).toStdString() << " written under " << written.name().toStdString()
                << ", shown under " << QLocale::system().name().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LibraryOfEitherLanguage,
                         ::testing::Values(QLocale::Chinese, QLocale::English),
                         [](const auto& info) {
                             return std::string(info.param == QLocale::Chinese ? "Chinese"
                                                                               : "English");
                         });

}  // namespace
}  // namespace libtest
