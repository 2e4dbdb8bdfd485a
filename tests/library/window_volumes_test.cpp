// The library window over database.dat with closed volumes beside it: the
// choice of list, and the commands and the filter in a chosen volume.
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QTest>

#include "library/EntryEdits.h"
#include "library/TfmFilter.h"
#include "window_fixture.h"

namespace libtest {
namespace {

// Three recordings of 2025 in the older volume, two of 2025's end in the newer.
const QString kOlder = QStringLiteral("database-20250102-20250304.dat");
// The dates in each name become the choice's label: kNewer shows as "2025-12-01 – 2025-12-31" and
// comes before kOlder, so kNewer is index 1 and kOlder index 2.
const QString kNewer = QStringLiteral("database-20251201-20251231.dat");

// The listened texts are "否", "否", "是", so the filter test's "否" choice keeps 2 of 3 rows. The
// second entry's comment "keep" is expected to survive the edits made to the other rows.
std::vector<Recording> olderRecordings() {
    return {
        {"20250102-080000.wav", {2025, 1, 2}, {8, 0, 0}, 0, "否", ""},
        {"20250210-090000.wav", {2025, 2, 10}, {9, 0, 0}, 1, "否", "keep"},
        {"20250304-100000.wav", {2025, 3, 4}, {10, 0, 0}, 2, "是", ""},
    };
}

// The first entry is already "是" and the second "否", so playing row 1 is expected to leave the
// listened column as {"是", "部分"}.
std::vector<Recording> newerRecordings() {
    return {
        {"20251201-080000.wav", {2025, 12, 1}, {8, 0, 0}, 0, "是", ""},
        {"20251231-080000.wav", {2025, 12, 31}, {8, 0, 0}, 1, "否", ""},
    };
}

class VolumesWindowTest : public WindowTest {
protected:
    // A closed volume as a rollover leaves it: the same layout as database.dat.
    void writeVolume(const QString& name, const std::vector<Recording>& recordings) {
        // Each recording gets a WAV file from writeWav in the records directory as well as an
        // entry, so play, export and delete have a file to act on.
        Library volume(recordsDir(), name);
        for (const Recording& r : recordings) {
            writeWav(wavPath(r.name), 100);
            volume.entries().push_back(entryOf(r, texts));
        }
        // Failing to save stops the test before the window opens, rather than testing a window
        // with a missing volume.
        ASSERT_TRUE(volume.SaveDatabase());
    }
    // The volumes are written before the window opens, so it finds them beside database.dat. The
    // current list itself holds the six recordings of sixRecordings.
    void openWithVolumes() {
        writeVolume(kOlder, olderRecordings());
        writeVolume(kNewer, newerRecordings());
        openWith(sixRecordings());
    }
    QComboBox* choice() const {
        return window->findChild<QComboBox*>(QStringLiteral("volumeChoice"));
    }
    void choose(int index) {
        // A QComboBox does not emit activated for setCurrentIndex, so the signal is emitted by
        // hand to act like a user's pick.
        choice()->setCurrentIndex(index);
        emit choice()->activated(index);
    }
    void commentRow(int row, const QString& text) {
        selectRow(row);
        // The answer is set up before the click so that the input box opened by bDescription is
        // filled and accepted. done() then proves the box really appeared.
        auto box = ModalAnswer::on<QInputDialog>([text](QInputDialog* b) {
            b->setTextValue(text);
            b->accept();
        });
        click("bDescription");
        ASSERT_TRUE(box->done());
    }
    // The entries of a list file as a fresh load reads them.
    QStringList fileTexts(const QString& name, int field) const {
        // A separate Library reads the file from disk, so the result shows what was saved, not
        // what the window holds in memory.
        Library l(recordsDir(), name);
        EXPECT_TRUE(l.LoadDatabase());
        QStringList out;
        for (const LibraryEntry& e : l.entries()) {
            out << e.text(field);
        }
        return out;
    }
};

TEST_F(VolumesWindowTest, WithoutVolumesTheChoiceIsHiddenAndTheTableAsDesigned) {
    openWith(sixRecordings());
    ASSERT_NE(choice(), nullptr);
    EXPECT_FALSE(choice()->isVisible());
    // Without volumes the table starts at the top edge, where the hidden choice would otherwise
    // sit.
    EXPECT_EQ(table()->geometry().top(), 0);
}

TEST_F(VolumesWindowTest, ChoiceListsTheCurrentListFirstThenVolumesNewestFirst) {
    openWithVolumes();
    ASSERT_TRUE(choice()->isVisible());
    QStringList items;
    for (int i = 0; i < choice()->count(); ++i) {
        items << choice()->itemText(i);
    }
    EXPECT_EQ(items,
              (QStringList{"当前音频库", "2025-12-01 – 2025-12-31", "2025-01-02 – 2025-03-04"}));
    EXPECT_EQ(choice()->currentIndex(), 0);
    // Comparing the table's top with the choice's bottom checks that the two do not overlap.
    EXPECT_GE(table()->geometry().top(), choice()->geometry().bottom())
        << "the choice must not cover the table";
    EXPECT_EQ(rows(), 6);
}

TEST_F(VolumesWindowTest, CommandsWorkInTheChosenVolumeAndItIsSavedOnLeaving) {
    openWithVolumes();
    // Index 2 is kOlder, because the newest-first order puts the oldest volume last.
    choose(2);
    ASSERT_EQ(column(0),
              (QStringList{"20250102-080000.wav", "20250210-090000.wav", "20250304-100000.wav"}));
    // The window and its controller share one library, and it is not the fixture's current
    // library, so commands act on the chosen volume.
    EXPECT_EQ(&window->library(), &window->controller().library());
    EXPECT_NE(&window->library(), library.get());

    // Comment.
    selectRow(0);
    auto comment = ModalAnswer::on<QInputDialog>([](QInputDialog* box) {
        box->setTextValue(QStringLiteral("旧卷注释"));
        box->accept();
    });
    click("bDescription");
    ASSERT_TRUE(comment->done());
    // Listened: playback starts on a "否".
    click("bPlay");
    EXPECT_EQ(player.calls.value(0), "open " + wavPath(QStringLiteral("20250102-080000.wav")));
    // Playing a "否" entry turns its listened column (5) into "部分" at once.
    EXPECT_EQ(cell(0, 5), QStringLiteral("部分"));
    click("bStop");
    // Export.
    QDir(root_.path()).mkdir(QStringLiteral("out"));
    const QString target = root_.filePath(QStringLiteral("out/old.wav"));
    auto exported = ModalAnswer::on<QFileDialog>([target](QFileDialog* d) {
        d->selectFile(target);
        static_cast<QDialog*>(d)->accept();
    });
    click("bExport");
    ASSERT_TRUE(exported->done());
    EXPECT_TRUE(QFileInfo::exists(target));
    // Delete.
    selectRow(2);
    // MessageLog answers confirmation boxes with Yes while it lives, so the delete goes ahead. The
    // row count drops from 3 to 2.
    MessageLog log;  // answers Yes
    click("bDel");
    EXPECT_FALSE(QFileInfo::exists(wavPath(QStringLiteral("20250304-100000.wav"))));
    EXPECT_EQ(rows(), 2);

    // Going back to the current list is where the volume must be on disk, so the checks below read
    // the files afresh.
    choose(0);
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(&window->library(), library.get());
    // Row 2 is gone, row 0 keeps its comment and "部分", and the untouched second entry keeps "keep"
    // and "否".
    EXPECT_EQ(fileTexts(kOlder, LibraryEntry::FileName),
              (QStringList{"20250102-080000.wav", "20250210-090000.wav"}));
    EXPECT_EQ(fileTexts(kOlder, LibraryEntry::Comment), (QStringList{"旧卷注释", "keep"}));
    EXPECT_EQ(fileTexts(kOlder, LibraryEntry::Listened), (QStringList{"部分", "否"}));
    // The current list and the other volume keep their 6 and 2 entries.
    EXPECT_EQ(fileTexts(QStringLiteral("database.dat"), LibraryEntry::FileName).size(), 6);
    EXPECT_EQ(fileTexts(kNewer, LibraryEntry::FileName).size(), 2);
}

TEST_F(VolumesWindowTest, TheFilterWorksInTheChosenVolume) {
    openWithVolumes();
    choose(2);
    // The filter is set to the listened field with its "否" button, then applied with BitBtn2.
    // BitBtn1 opens the dialog.
    auto filter = ModalAnswer::on<TfmFilter>([](TfmFilter* f) {
        f->findChild<QAbstractButton*>(QStringLiteral("fListen"))->click();
        f->findChild<QAbstractButton*>(QStringLiteral("fl1"))->click();  // "否"
        f->findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
    });
    click("BitBtn1");
    ASSERT_TRUE(filter->done());
    EXPECT_EQ(column(0), (QStringList{"20250102-080000.wav", "20250210-090000.wav"}));
    auto* state = window->findChild<QLabel*>(QStringLiteral("filterState"));
    // The label counts the rows shown against the volume's 3.
    EXPECT_EQ(state->text(), QStringLiteral("筛选：2 / 3"));
    // Another list shows all of it.
    choose(1);
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(state->isVisible());
}

TEST_F(VolumesWindowTest, ClosingInAVolumeSavesItAndTheNextOpeningShowsTheCurrentList) {
    openWithVolumes();
    choose(1);
    selectRow(1);
    // Row 1 of kNewer is marked, then marked rows are deleted with Yes answered.
    click("bMark");
    MessageLog log;
    click("bDelMark");
    ASSERT_EQ(rows(), 1);
    // Closing while still in the volume must leave the file with one entry.
    window->accept();
    EXPECT_EQ(fileTexts(kNewer, LibraryEntry::FileName), QStringList{"20251201-080000.wav"});
    // prepareOpening before show resets the window to the current list, so the next opening shows
    // index 0 and the fixture's library.
    window->prepareOpening();
    window->show();
    EXPECT_EQ(choice()->currentIndex(), 0);
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(&window->library(), library.get());
}

// The web page keeps its own copy of a volume and saves it after each edit.
TEST_F(VolumesWindowTest, ACommentMadeElsewhereInTheShownVolumeIsKept) {
    openWithVolumes();
    choose(2);
    // page is a second holder of the same file that loads, edits and saves it without the window
    // knowing.
    Library page(recordsDir(), kOlder);
    ASSERT_TRUE(page.LoadDatabase());
    entry_edits::setComment(page, "20250102-080000.wav", QStringLiteral("网页注释"));
    ASSERT_TRUE(page.SaveDatabase());

    commentRow(2, QStringLiteral("窗口注释"));
    // Row 0 shows the outside comment next to the window's own comment on row 2, so the window did
    // not write over the saved file with its older copy.
    EXPECT_EQ(column(LibraryEntry::Comment), (QStringList{"网页注释", "keep", "窗口注释"}));
    choose(0);
    EXPECT_EQ(fileTexts(kOlder, LibraryEntry::Comment),
              (QStringList{"网页注释", "keep", "窗口注释"}));
}

// Retention removes the file and the entry through its own copy of the volume.
TEST_F(VolumesWindowTest, ARecordingRemovedElsewhereStaysGoneAfterTheWindowsEditsAndClose) {
    openWithVolumes();
    choose(2);
    ASSERT_EQ(rows(), 3);
    // retention removes the second recording through its own copy. PurgeDeleted drops the entry
    // from the list before the save.
    Library retention(recordsDir(), kOlder);
    ASSERT_TRUE(retention.LoadDatabase());
    QString reason;
    ASSERT_TRUE(entry_edits::removeRecording(retention, "20250210-090000.wav", &reason));
    retention.PurgeDeleted();
    ASSERT_TRUE(retention.SaveDatabase());
    // Shown again, the window follows the file.
    window->hide();
    window->show();
    EXPECT_EQ(column(0), (QStringList{"20250102-080000.wav", "20250304-100000.wav"}));

    // Row 1 is now 20250304-100000.wav. The save after this edit must not bring the removed entry
    // back.
    commentRow(1, QStringLiteral("窗口注释"));
    window->accept();
    EXPECT_EQ(fileTexts(kOlder, LibraryEntry::FileName),
              (QStringList{"20250102-080000.wav", "20250304-100000.wav"}));
    // The first entry keeps its empty comment.
    EXPECT_EQ(fileTexts(kOlder, LibraryEntry::Comment), (QStringList{"", "窗口注释"}));
}

// Each edit reaches the file at once: another view reading it meanwhile
// sees it before the window leaves the volume.
TEST_F(VolumesWindowTest, EachEditOfAVolumeIsWrittenAtOnce) {
    openWithVolumes();
    choose(1);
    commentRow(0, QStringLiteral("立即"));
    // The file is read while the window is still in kNewer, so the comment must already be saved.
    EXPECT_EQ(fileTexts(kNewer, LibraryEntry::Comment), (QStringList{"立即", ""}));
    selectRow(1);
    click("bPlay");
    click("bStop");
    // Stopping playback of the "否" row has already written "部分" to disk.
    EXPECT_EQ(fileTexts(kNewer, LibraryEntry::Listened), (QStringList{"是", "部分"}));
    selectRow(0);
    MessageLog log;  // answers Yes
    click("bDel");
    // The deleted first entry is already gone from the file.
    EXPECT_EQ(fileTexts(kNewer, LibraryEntry::FileName), QStringList{"20251231-080000.wav"});
}

}  // namespace
}  // namespace libtest
