// The filter: its criteria over the library (a table of cases) and the
// dialog's controls, enabling rules and buttons.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "library/DateEdit.h"
#include "library/RecordsFilter.h"
#include "library/TfmFilter.h"
#include "window_fixture.h"

namespace libtest {
namespace {

// Builds one library entry per recording, in the same order, so an entry's index equals the
// recording's index in sixRecordings() and the expected index lists in the cases can name both.
std::vector<LibraryEntry> entriesOf(const std::vector<Recording>& recordings,
                                    const DateTimeTexts& texts) {
    std::vector<LibraryEntry> out;
    for (const Recording& r : recordings) {
        out.push_back(entryOf(r, texts));
    }
    return out;
}

// The recordings a grid shows, as indices into sixRecordings().
std::vector<int> shown(const RecordsGrid& grid) {
    // Each grid row is matched by name against the six recordings; a row whose decoded name
    // matches none, such as the single empty row left when nothing passes, adds no index, so an
    // empty filter result yields an empty vector.
    const auto six = sixRecordings();
    std::vector<int> out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        // Column 0 holds the recording name in encoded bytes, so it is decoded before comparing
        // with the plain name.
        const QString name = Library::decode(grid.cell(r, 0));
        for (int i = 0; i < 6; ++i) {
            if (six[i].name == name) {
                out.push_back(i);
            }
        }
    }
    return out;
}

// One row of the parameterised table: a name for the test instance, a setter that ticks and fills
// criteria on a default FilterCriteria, and the indices into sixRecordings() expected to remain,
// in list order.
struct FilterCase {
    const char* name;
    // The setter changes only the fields a case is about; every other field keeps its default, so
    // a case like ChannelLeftShowsLeftAndMono relies on channelLeft being on by default.
    std::function<void(FilterCriteria&)> set;
    std::vector<int> expected;
};

// Lets gtest print a failing parameter as its short name rather than as the raw bytes of the
// struct.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

// A fixed "today" handed to ApplyFilter, so empty or digitless date bounds resolve to 2026-01-03
// whatever the clock says; with it, EmptyLowerDateIsToday keeps Jan 3 to Jan 5, which is
// recordings 2, 3 and 4.
const QDate kToday(2026, 1, 3);

class CriteriaTest : public ::testing::TestWithParam<FilterCase> {};

// Recordings: 0 Jan 1 08:00:00 left "否" "Morning NOTE"; 1 Jan 2 09:30:00
// right "部分"; 2 Jan 3 12:00:00 mono "是" "注释 note"; 3 Jan 4 16:35:35 left
// "否" "notebook"; 4 Jan 5 20:00:00 right "是" "丄"; 5 Jan 6 23:59:59 mono "否".
TEST_P(CriteriaTest, ShowsExactlyTheMatchingEntriesInListOrder) {
    const DateTimeTexts texts = DateTimeTexts::forLocale(QLocale::c());
    const auto entries = entriesOf(sixRecordings(), texts);
    FilterCriteria c;
    GetParam().set(c);
    // The grid starts with a marked row from before, so the test also checks that ApplyFilter
    // clears it and leaves no mark behind on the rebuilt rows.
    RecordsGrid grid;
    grid.AddGridRow(entries[0].fields);
    grid.toggleMark(0);
    // The grid is rebuilt from the entries that pass; the outcome reports whether a rebuild
    // happened and carries an error text, empty on success.
    const FilterOutcome out = ApplyFilter(entries, c, grid, texts, kToday);
    EXPECT_TRUE(out.applied);
    EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
    EXPECT_EQ(shown(grid), GetParam().expected);
    for (int r = 0; r < grid.rowCount(); ++r) {
        EXPECT_FALSE(grid.isMarked(r));
    }
    // When no entry passes, the rebuilt grid still keeps exactly one row, and that row is blank.
    if (GetParam().expected.empty()) {
        ASSERT_EQ(grid.rowCount(), 1);  // one empty row
        EXPECT_TRUE(grid.cell(0, 0).isEmpty());
    }
}

// The last argument names each instance after its case, so the names must stay valid gtest
// identifiers: letters, digits and underscores only, no spaces.
INSTANTIATE_TEST_SUITE_P(
    Filter, CriteriaTest,
    ::testing::Values(FilterCase{"NothingTicked", [](FilterCriteria&) {}, {0, 1, 2, 3, 4, 5}},
                      FilterCase{"SettingsOfUntickedCriteriaPlayNoPart",
                                 [](FilterCriteria& c) {
                                     // None of these settings count, because channel, comment and
                                     // date are left unticked; a date bound in 2030 would
                                     // otherwise exclude all six recordings.
                                     c.channelLeft = false;
                                     c.channelRight = true;
                                     c.commentPrefix = "x";
                                     c.dateFrom = "2030-01-01";
                                 },
                                 {0, 1, 2, 3, 4, 5}},
                      FilterCase{"ChannelLeftShowsLeftAndMono",
                                 [](FilterCriteria& c) { c.channel = true; },
                                 {0, 2, 3, 5}},
                      FilterCase{"ChannelRightShowsRightAndMono",
                                 [](FilterCriteria& c) {
                                     // Only channelRight is set, with channelLeft cleared; mono
                                     // recordings 2 and 5 pass either side, which gives 1, 2, 4,
                                     // 5.
                                     c.channel = true;
                                     c.channelLeft = false;
                                     c.channelRight = true;
                                 },
                                 {1, 2, 4, 5}},
                      FilterCase{"CommentPrefixInCapitals",
                                 [](FilterCriteria& c) {
                                     // The prefix is compared without regard to case and only at
                                     // the start: "notebook" begins with "note", while "Morning
                                     // NOTE" and "注释 note" contain it only later, so only
                                     // recording 3 passes.
                                     c.comment = true;
                                     c.commentPrefix = "NoTe";
                                 },
                                 {3}},
                      FilterCase{"CommentPrefixNeverInTheMiddle",
                                 [](FilterCriteria& c) {
                                     // The prefix may contain a space and cover the whole comment:
                                     // "Morning NOTE" matches "morning note" without regard to
                                     // case.
                                     c.comment = true;
                                     c.commentPrefix = "morning note";
                                 },
                                 {0}},
                      FilterCase{"CommentPrefixInChinese",
                                 [](FilterCriteria& c) {
                                     c.comment = true;
                                     c.commentPrefix = "注释";
                                 },
                                 {2}},
                      FilterCase{"CommentLongerThanAnyComment",
                                 [](FilterCriteria& c) {
                                     // A prefix one letter longer than "notebook" matches nothing,
                                     // so the result is the single blank row.
                                     c.comment = true;
                                     c.commentPrefix = "notebooks";
                                 },
                                 {}},
                      FilterCase{"EmptyCommentEditPlaysNoPart",
                                 [](FilterCriteria& c) { c.comment = true; },
                                 {0, 1, 2, 3, 4, 5}},
                      FilterCase{
                          "ListenedNoneTicked", [](FilterCriteria& c) { c.listen = true; }, {}},
                      FilterCase{"ListenedNotYet",
                                 [](FilterCriteria& c) {
                                     // With the listen criterion ticked, each ticked box adds one
                                     // state; ticking none passes nothing, ticking only listenNo
                                     // passes the "否" recordings 0, 3 and 5.
                                     c.listen = true;
                                     c.listenNo = true;
                                 },
                                 {0, 3, 5}},
                      FilterCase{"ListenedPartlyAndFully",
                                 [](FilterCriteria& c) {
                                     c.listen = true;
                                     c.listenPartly = true;
                                     c.listenYes = true;
                                 },
                                 {1, 2, 4}},
                      FilterCase{"DatesWithBothBoundsIncluded",
                                 [](FilterCriteria& c) {
                                     // Both bounds are inclusive: Jan 2 and Jan 4 themselves pass.
                                     c.date = true;
                                     c.dateFrom = "2026-01-02";
                                     c.dateTo = "2026-01-04";
                                 },
                                 {1, 2, 3}},
                      FilterCase{"LowerDateAfterUpper",
                                 [](FilterCriteria& c) {
                                     // An inverted range is not swapped; no date can lie in it, so
                                     // the result is empty.
                                     c.date = true;
                                     c.dateFrom = "2026-01-05";
                                     c.dateTo = "2026-01-02";
                                 },
                                 {}},
                      FilterCase{"EmptyLowerDateIsToday",
                                 [](FilterCriteria& c) {
                                     c.date = true;
                                     c.dateFrom = "";
                                     c.dateTo = "2026-01-05";
                                 },
                                 {2, 3, 4}},
                      FilterCase{"UpperDateWithoutDigitsIsToday",
                                 [](FilterCriteria& c) {
                                     // A bound holding only separators and spaces counts as empty
                                     // and is read as kToday, so Jan 1 to Jan 3 keeps recordings
                                     // 0, 1 and 2.
                                     c.date = true;
                                     c.dateFrom = "2026-01-01";
                                     c.dateTo = "  .  .  ";
                                 },
                                 {0, 1, 2}},
                      FilterCase{"TimesWithBothBoundsIncluded",
                                 [](FilterCriteria& c) {
                                     // Both time bounds are inclusive to the second: 09:30:00 and
                                     // 16:35:35 themselves pass.
                                     c.time = true;
                                     c.timeFrom = QTime(9, 30, 0);
                                     c.timeTo = QTime(16, 35, 35);
                                 },
                                 {1, 2, 3}},
                      FilterCase{"AllCriteriaTogether",
                                 [](FilterCriteria& c) {
                                     // Criteria combine with AND: left and mono give 0, 2, 3, 5;
                                     // listenNo narrows that to 0, 3, 5; the time from 10:00 drops
                                     // recording 0 at 08:00; the dates cover all six, so 3 and 5
                                     // remain.
                                     c.channel = true;  // left and mono
                                     c.listen = true;
                                     c.listenNo = true;
                                     c.time = true;
                                     c.timeFrom = QTime(10, 0, 0);
                                     c.timeTo = QTime(23, 59, 59);
                                     c.date = true;
                                     c.dateFrom = "2026-01-01";
                                     c.dateTo = "2026-01-06";
                                 },
                                 {3, 5}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// A date text that is no date: the message names it, the entries before it
// stay in the table, the rest are not tested.
TEST(FilterErrors, AnEntryDateThatIsNoDateStopsTheRebuild) {
    // In the C locale the date form is ISO, so "04.01.26" cannot be read as a date.
    const DateTimeTexts texts = DateTimeTexts::forLocale(QLocale::c());
    auto entries = entriesOf(sixRecordings(), texts);
    entries[3].setText(LibraryEntry::Date, QStringLiteral("04.01.26"));
    FilterCriteria c;
    c.date = true;
    c.dateFrom = "2026-01-01";
    c.dateTo = "2026-01-06";
    RecordsGrid grid;
    // Entries are tested in list order and added to the grid as they pass, so recordings 0 to 2
    // are already shown when entry 3 fails, and entries 4 and 5 are never reached.
    const FilterOutcome out = ApplyFilter(entries, c, grid, texts, kToday);
    EXPECT_EQ(out.error, QStringLiteral("'04.01.26' 是无效日期和时间"));
    EXPECT_EQ(shown(grid), (std::vector<int>{0, 1, 2}));
}

TEST(FilterErrors, ABoundThatIsNoDateIsNamed) {
    const DateTimeTexts texts = DateTimeTexts::forLocale(QLocale::c());
    const auto entries = entriesOf(sixRecordings(), texts);
    FilterCriteria c;
    c.date = true;
    c.dateFrom = "2026-01-01";
    // Month 13 makes the upper bound unreadable; the error quotes the bound text, and no row is
    // shown, since the bound is read before any entry would pass.
    c.dateTo = "2026-13-01";
    RecordsGrid grid;
    const FilterOutcome out = ApplyFilter(entries, c, grid, texts, kToday);
    EXPECT_EQ(out.error, QStringLiteral("'2026-13-01' 是无效日期和时间"));
    EXPECT_TRUE(shown(grid).empty());
}

TEST(FilterErrors, EntryTimeThatIsNoTime) {
    const DateTimeTexts texts = DateTimeTexts::forLocale(QLocale::c());
    auto entries = entriesOf(sixRecordings(), texts);
    // Entry 1 gets an unreadable time, so only entry 0, tested before it, reaches the grid.
    entries[1].setText(LibraryEntry::Time, QStringLiteral("9h30"));
    FilterCriteria c;
    c.time = true;
    c.timeFrom = QTime(0, 0);
    c.timeTo = QTime(23, 59, 59);
    RecordsGrid grid;
    const FilterOutcome out = ApplyFilter(entries, c, grid, texts, kToday);
    EXPECT_EQ(out.error, QStringLiteral("'9h30' 是无效日期和时间"));
    EXPECT_EQ(shown(grid), (std::vector<int>{0}));
}

TEST(FilterErrors, EmptyLibraryLeavesTheTableAlone) {
    RecordsGrid grid;
    grid.AddGridRow({"kept.wav"});
    FilterCriteria c;
    // With no entries, ApplyFilter reports that it did not apply and leaves the existing row and
    // its content untouched instead of rebuilding.
    const FilterOutcome out = ApplyFilter({}, c, grid, DateTimeTexts::system(), kToday);
    EXPECT_FALSE(out.applied);
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cell(0, 0), QByteArray("kept.wav"));
}

// Another locale's formats: two-digit years and day-first dates.
TEST(FilterDates, GermanShortDatesAndTwoDigitYears) {
    // The German short date form is day first with a two-digit year; "04.01.26" reads back as
    // 2026-01-04.
    const DateTimeTexts texts =
        DateTimeTexts::forLocale(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(texts.dateFormat(), QStringLiteral("dd.MM.yy"));
    EXPECT_EQ(texts.toDate(QStringLiteral("04.01.26")), QDate(2026, 1, 4));
    const auto entries = entriesOf(sixRecordings(), texts);
    FilterCriteria c;
    c.date = true;
    // The lower bound is written in the locale's own form, and the empty upper bound means the
    // date passed here, Jan 6, which gives recordings 4 and 5.
    c.dateFrom = "05.01.26";
    c.dateTo = "";  // today
    RecordsGrid grid;
    ApplyFilter(entries, c, grid, texts, QDate(2026, 1, 6));
    EXPECT_EQ(shown(grid), (std::vector<int>{4, 5}));
}

TEST(FilterDates, TheCLocaleUsesIsoDatesAndTwentyFourHourTimes) {
    const DateTimeTexts c = DateTimeTexts::forLocale(QLocale::c());
    EXPECT_EQ(c.dateText(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
    EXPECT_EQ(c.timeText(QTime(16, 5, 9)), QStringLiteral("16:05:09"));
    const DateTimeTexts us =
        DateTimeTexts::forLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The US time form must not include a time zone, and a time written with it must read back to
    // the same second.
    EXPECT_FALSE(us.timeFormat().contains(QLatin1Char('t'))) << "no time zone in a time text";
    EXPECT_EQ(us.toTime(us.timeText(QTime(16, 35, 35))), QTime(16, 35, 35));
}

// ---- the dialog -------------------------------------------------------------

class FilterDialogTest : public WindowTest {
protected:
    // Opens the filter from the window's filter button and runs `drive` on it.
    void withFilter(std::function<void(TfmFilter*)> drive) {
        // The answer is set up before the click because the click is what opens the modal filter;
        // after the click returns, the drive must have run and no modal widget may stay open.
        auto answer = ModalAnswer::on<TfmFilter>(drive);
        click("BitBtn1");
        ASSERT_TRUE(answer->done());
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << "the filter is still open";
    }
    template <typename T>
    static T* child(QWidget* w, const char* name) {
        // A missing child is reported as a non-fatal failure naming the widget, and null is
        // returned.
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void clickIn(QWidget* w, const char* name) { child<QAbstractButton>(w, name)->click(); }
};

TEST_F(FilterDialogTest, StartsWithTodayAndAllCriteriaOff) {
    openWith(sixRecordings());
    withFilter([&](TfmFilter* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("过滤器"));
        EXPECT_EQ(child<QWidget>(f, "client")->size(), QSize(373, 197));
        EXPECT_EQ(child<QLabel>(f, "Label1")->text(), QStringLiteral("当前过滤器："));
        // The date edits start at the real current date, not at kToday, since the dialog is built
        // by the window.
        const QString today = texts.dateText(QDate::currentDate());
        EXPECT_EQ(child<DateEdit>(f, "DateEdit1")->text(), today);
        EXPECT_EQ(child<DateEdit>(f, "DateEdit2")->text(), today);
        EXPECT_EQ(child<QTimeEdit>(f, "DateTimePicker1")->time(), QTime(16, 35, 35));
        EXPECT_EQ(child<QTimeEdit>(f, "DateTimePicker2")->time(), QTime(16, 35, 35));
        for (const char* box : {"fDate", "fTime", "fChannel", "fComment", "fListen"}) {
            EXPECT_FALSE(child<QCheckBox>(f, box)->isChecked()) << box;
        }
        // One setting from each criterion row is sampled to check that the unticked boxes leave
        // their rows disabled.
        for (const char* setting : {"DateEdit1", "DateTimePicker2", "fchLeft", "fComEdit", "fl3"}) {
            EXPECT_FALSE(child<QWidget>(f, setting)->isEnabled()) << setting;
        }
        EXPECT_TRUE(child<QRadioButton>(f, "fchLeft")->isChecked());
        EXPECT_EQ(child<QPushButton>(f, "Button1")->text(), QStringLiteral("全部禁用"));
        EXPECT_EQ(child<QPushButton>(f, "BitBtn2")->text(), QStringLiteral("应用过滤器"));
        EXPECT_EQ(child<QPushButton>(f, "BitBtn3")->text(), QStringLiteral("取消"));
        f->reject();
    });
}

// Where the cursor stands after the edit has painted (the text scrolls there).
int paintedCursorX(QLineEdit* edit, int position) {
    // Moving the cursor and repainting makes the edit scroll so the cursor is visible; the x read
    // afterwards is where it is painted, so a difference between end and start smaller than the
    // text's advance means the text was scrolled and cut.
    edit->setCursorPosition(position);
    edit->repaint();
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

// The date fields show the widest date of the locale's form whole, left of
// their drop-down button, and the time fields stay in the same columns.
TEST_F(FilterDialogTest, DateFieldsShowTheWholeDateOfEveryLocale) {
    openWith(sixRecordings());
    const QLocale locales[] = {QLocale(QLocale::Chinese, QLocale::China),
                               QLocale(QLocale::Chinese, QLocale::Taiwan),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany), QLocale::c()};
    for (const QLocale& locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        const DateTimeTexts dates = DateTimeTexts::forLocale(locale);
        // The dialog is built directly with each locale's texts rather than through the window's
        // button, so every locale is laid out and measured in turn.
        TfmFilter f(*window, window.get(), dates);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(child<QWidget>(&f, "client")->size(), QSize(373, 197));
        for (const char* name : {"DateEdit1", "DateEdit2"}) {
            auto* edit = child<DateEdit>(&f, name);
            edit->setEnabled(true);
            // A date with two-digit day and month is written in the locale's form, so no part of
            // the form shrinks to one digit.
            edit->setText(dates.dateText(QDate(2028, 12, 28)));
            const int end = paintedCursorX(edit, int(edit->text().size()));
            const int start = paintedCursorX(edit, 0);
            // A tolerance of one pixel allows for rounding in the painted cursor positions.
            EXPECT_NEAR(end - start, edit->fontMetrics().horizontalAdvance(edit->text()), 1)
                << name << " scrolls: \"" << edit->text().toStdString() << "\" is cut";
            auto* drop = edit->findChild<QToolButton*>();
            ASSERT_NE(drop, nullptr);
            // The end of the text must lie left of the edit's drop-down button, or the date would
            // be drawn under it.
            EXPECT_LT(end, drop->x()) << name << ": the date runs under the button";
        }
        const auto place = [&](const char* name) { return child<QWidget>(&f, name)->geometry(); };
        // The lower date field sits between Label2 and Label3, and Label2 starts no further left
        // than the right edge of the fDate box.
        EXPECT_LT(place("DateEdit1").right(), place("Label3").left());
        EXPECT_LT(place("Label2").right(), place("DateEdit1").left());
        EXPECT_GE(place("Label2").left(), place("fDate").right());
        // Each date field shares its left edge and width with the time field in the same column.
        for (const auto& [date, time] : {std::pair{"DateEdit1", "DateTimePicker1"},
                                         std::pair{"DateEdit2", "DateTimePicker2"}}) {
            EXPECT_EQ(place(date).left(), place(time).left()) << time;
            EXPECT_EQ(place(date).width(), place(time).width()) << time;
        }
    }
}

// Each criterion box enables exactly its own row's settings; "全部禁用"
// unticks them all and keeps the dialog open.
TEST_F(FilterDialogTest, CriterionBoxesEnableTheirOwnSettings) {
    openWith(sixRecordings());
    // Each criterion box paired with the settings it alone enables; the test below compares every
    // box against every row.
    const std::vector<std::pair<const char*, std::vector<const char*>>> rows = {
        {"fDate", {"Label2", "Label3", "DateEdit1", "DateEdit2"}},
        {"fTime", {"Label4", "Label5", "DateTimePicker1", "DateTimePicker2"}},
        {"fChannel", {"fchLeft", "fchRight"}},
        {"fComment", {"Label6", "fComEdit"}},
        {"fListen", {"fl1", "fl2", "fl3"}},
    };
    withFilter([&](TfmFilter* f) {
        // Each box is ticked alone: its own settings must be enabled and every other row's
        // disabled; ticking it again must disable its own settings once more.
        for (const auto& [box, settings] : rows) {
            clickIn(f, box);
            for (const auto& [other, otherSettings] : rows) {
                for (const char* s : otherSettings) {
                    EXPECT_EQ(child<QWidget>(f, s)->isEnabled(), other == box)
                        << box << " ticked: " << s;
                }
            }
            clickIn(f, box);
            for (const char* s : settings) {
                EXPECT_FALSE(child<QWidget>(f, s)->isEnabled()) << s;
            }
        }
        // All boxes are ticked before Button1, so the reset is checked from the state with every
        // row enabled.
        for (const auto& row : rows) {
            clickIn(f, row.first);
        }
        clickIn(f, "Button1");
        // Button1 only clears the boxes; it does not close the dialog.
        EXPECT_TRUE(f->isVisible());
        for (const auto& [box, settings] : rows) {
            EXPECT_FALSE(child<QCheckBox>(f, box)->isChecked()) << box;
            for (const char* s : settings) {
                EXPECT_FALSE(child<QWidget>(f, s)->isEnabled()) << s;
            }
        }
        f->reject();
    });
}

TEST_F(FilterDialogTest, ApplyNarrowsTheWindowsTableAndCloses) {
    openWith(sixRecordings());
    // Recording 1 is marked before filtering, so the test can see that the mark follows the
    // recording into its new row.
    selectRow(1);
    click("bMark");
    withFilter([&](TfmFilter* f) {
        clickIn(f, "fChannel");
        clickIn(f, "fchRight");
        clickIn(f, "fComment");
        // An empty comment text with the box ticked plays no part, so only the right-and-mono
        // channel filter narrows the rows.
        child<QLineEdit>(f, "fComEdit")->setText(QStringLiteral(""));
        clickIn(f, "BitBtn2");
    });
    EXPECT_EQ(column(0), (QStringList{"20260102-093000.wav", "20260103-120000.wav",
                                      "20260105-200000.wav", "20260106-235959.wav"}));
    // Recording 1 is now the first row shown, and its mark is at row 0, not at its old row 1.
    EXPECT_EQ(column(6), (QStringList{"#", "", "", ""})) << "the mark stays with its recording";
    EXPECT_EQ(library->entries().size(), 6u) << "the library itself is not filtered";
    // Commands keep working on the rows shown, by file name.
    selectRow(2);
    MessageLog log;
    click("bDel");
    EXPECT_EQ(entryTexts(LibraryEntry::FileName).size(), 5);
    EXPECT_FALSE(entryTexts(LibraryEntry::FileName).contains("20260105-200000.wav"));
}

TEST_F(FilterDialogTest, CancelLeavesTheTableAsItWas) {
    openWith(sixRecordings());
    selectRow(2);
    click("bMark");
    withFilter([&](TfmFilter* f) {
        // Ticking fListen with no state ticked would pass nothing; Cancel must discard that,
        // keeping all six rows and the mark on row 2.
        clickIn(f, "fListen");
        clickIn(f, "BitBtn3");
    });
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(cell(2, 6), QStringLiteral("#"));
}

TEST_F(FilterDialogTest, ABadDateTextIsReportedAndTheDialogCloses) {
    openWith(sixRecordings());
    MessageLog log;
    withFilter([&](TfmFilter* f) {
        clickIn(f, "fDate");
        // A bound with a letter in the month cannot be read; Apply shows one error box quoting the
        // text, and the dialog still closes.
        child<DateEdit>(f, "DateEdit1")->setText(QStringLiteral("2026-1x-01"));
        clickIn(f, "BitBtn2");
    });
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("'2026-1x-01' 是无效日期和时间"));
    // The table is rebuilt to the single blank row, as when no entry passes.
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(cell(0, 0).isEmpty());
}

TEST_F(FilterDialogTest, EmptyLibraryKeepsTheTable) {
    openEmpty();
    // The row is added to the window directly, with no library entry behind it, so an applied
    // filter with nothing to read must keep it.
    window->AddGridRow({"shown.wav"});
    withFilter([&](TfmFilter* f) { clickIn(f, "BitBtn2"); });
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("shown.wav"));
}

TEST_F(FilterDialogTest, TheCalendarPutsTheChosenDateIntoTheEdit) {
    openWith(sixRecordings());
    withFilter([&](TfmFilter* f) {
        clickIn(f, "fDate");
        DateEdit* edit = child<DateEdit>(f, "DateEdit2");
        // The calendar is created when shown; it opens on the edit's current date, which is today.
        edit->showCalendar();
        ASSERT_NE(edit->calendar(), nullptr);
        EXPECT_EQ(edit->calendar()->selectedDate(), QDate::currentDate());
        // A click on a calendar date writes it into the edit in the locale's form and closes the
        // calendar.
        emit edit->calendar()->clicked(QDate(2026, 1, 4));
        EXPECT_EQ(edit->text(), texts.dateText(QDate(2026, 1, 4)));
        EXPECT_FALSE(edit->calendar()->isVisible());
        f->reject();
    });
}

// A delete under a filter: the rows shown and the total follow at once.
TEST_F(FilterDialogTest, TheFilterCountFollowsADelete) {
    openWith(sixRecordings());
    // The label in the window that shows the rows shown against the library total while a filter
    // is in force.
    auto* state = window->findChild<QLabel*>(QStringLiteral("filterState"));
    ASSERT_NE(state, nullptr);
    withFilter([&](TfmFilter* f) {
        clickIn(f, "fListen");
        // fl1 passes the "否" recordings 0, 3 and 5.
        clickIn(f, "fl1");  // "否": three of the six
        clickIn(f, "BitBtn2");
    });
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(state->text(), QStringLiteral("筛选：3 / 6"));
    selectRow(0);
    MessageLog log;  // answers Yes
    // Deleting a shown row updates the filtered rows and the total together, from 3 of 6 to 2 of
    // 5, without reapplying the filter.
    click("bDel");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(library->entries().size(), 5u);
    EXPECT_EQ(state->text(), QStringLiteral("筛选：2 / 5"));
}

// A filter in force: the reopened dialog shows its criteria, the window
// shows the rows against the total; the whole library again ends both.
TEST_F(FilterDialogTest, TheFilterInForceShowsInTheDialogAndTheWindow) {
    openWith(sixRecordings());
    auto* state = window->findChild<QLabel*>(QStringLiteral("filterState"));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->isVisible()) << "nothing filtered yet";
    withFilter([&](TfmFilter* f) {
        clickIn(f, "fListen");
        // With fl1 and the prefix "no": "Morning NOTE" does not begin with it, recording 5 has no
        // comment, and "notebook" does, so only recording 3 remains.
        clickIn(f, "fl1");  // "否"
        clickIn(f, "fComment");
        child<QLineEdit>(f, "fComEdit")->setText(QStringLiteral("no"));
        clickIn(f, "BitBtn2");
    });
    ASSERT_EQ(column(0), (QStringList{"20260104-163535.wav"}));
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(), QStringLiteral("筛选：1 / 6"));

    // The reopened dialog is loaded from the filter in force, ticked boxes, enabled settings and
    // comment text included.
    withFilter([&](TfmFilter* f) {
        EXPECT_TRUE(child<QCheckBox>(f, "fListen")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(f, "fl1")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(f, "fl3")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(f, "fComment")->isChecked());
        EXPECT_TRUE(child<QWidget>(f, "fComEdit")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(f, "fComEdit")->text(), QStringLiteral("no"));
        EXPECT_FALSE(child<QCheckBox>(f, "fDate")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(f, "fChannel")->isChecked());
        // Widened: the criteria shown are the ones that apply.
        clickIn(f, "fComment");
        clickIn(f, "BitBtn2");
    });
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(state->text(), QStringLiteral("筛选：3 / 6"));

    // Every criterion off: the whole library, nothing in force.
    withFilter([&](TfmFilter* f) {
        // Applying with every criterion off shows the whole library and hides the state label, and
        // the next opening shows no criterion ticked.
        clickIn(f, "Button1");
        clickIn(f, "BitBtn2");
    });
    EXPECT_EQ(rows(), 6);
    EXPECT_FALSE(state->isVisible());
    withFilter([&](TfmFilter* f) {
        EXPECT_FALSE(child<QCheckBox>(f, "fListen")->isChecked());
        f->reject();
    });

    // A recording that lands shows the whole library: the filter ends.
    withFilter([&](TfmFilter* f) {
        clickIn(f, "fListen");
        clickIn(f, "fl3");
        clickIn(f, "BitBtn2");
    });
    EXPECT_TRUE(state->isVisible());
    // Adding an entry to the library rebuilds the window with all seven rows, hides the state
    // label and ends the filter in force.
    library->AddEntry(QStringLiteral("20260107-010101.wav"), QStringLiteral("2026-01-07"),
                      QStringLiteral("01:01:01"), QStringLiteral("00:00:03"), 2);
    EXPECT_EQ(rows(), 7);
    EXPECT_FALSE(state->isVisible());
    EXPECT_FALSE(window->filterInForce().has_value());
}

}  // namespace
}  // namespace libtest
