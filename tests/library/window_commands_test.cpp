// The library window's commands: delete, delete marked, comment, export, close.
#include <sys/stat.h>

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "tests/support/TestFiles.h"
#include "window_fixture.h"

namespace libtest {
namespace {

using mgtest::readFile;

class CommandsTest : public WindowTest {};

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

// Returns 0 when stat fails; tests compare inodes to tell whether a file was replaced rather than
// left in place.
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// ---- delete -------------------------------------------------------------------

TEST_F(CommandsTest, DeleteAsksWithTheCommentOnASecondLine) {
    // With no answers set, the test expects the question to be taken as yes and the deletion to go
    // ahead.
    const auto six = sixRecordings();
    openWith(six);
    selectRow(3);
    MessageLog log;
    click("bDel");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].title, QStringLiteral("确认"));
    EXPECT_EQ(log.shown[0].buttons, MessageBox::Buttons::YesNo);
    // The question names the file and, because this recording has a comment, adds the comment in
    // parentheses on a second line.
    EXPECT_EQ(log.shown[0].text, QStringLiteral("删除20260104-163535.wav ?\n(notebook)"));
    EXPECT_FALSE(exists(wavPath(six[3].name)));
    EXPECT_EQ(rows(), 5);
    EXPECT_FALSE(column(0).contains(six[3].name));
    EXPECT_FALSE(entryTexts(LibraryEntry::FileName).contains(six[3].name));
}

TEST_F(CommandsTest, DeleteQuestionWithoutCommentIsOneLine) {
    openWith(sixRecordings());
    selectRow(1);
    MessageLog log;
    log.answers = {MessageBox::Answer::No};
    click("bDel");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("删除20260102-093000.wav ?"));
    // No: nothing changes.
    EXPECT_TRUE(exists(wavPath(QStringLiteral("20260102-093000.wav"))));
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(library->entries().size(), 6u);
}

TEST_F(CommandsTest, DeleteKeyDeletesTheCurrentRow) {
    openWith(sixRecordings());
    selectRow(5);
    MessageLog log;
    // The Delete key on the table runs the same command as the button.
    QTest::keyClick(table(), Qt::Key_Delete);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(library->entries().size(), 5u);
}

// Removing the last recording leaves the library empty but the table still shows one blank row.
TEST_F(CommandsTest, DeletingTheOnlyRecordingLeavesOneEmptyRow) {
    auto one = sixRecordings();
    one.resize(1);
    openWith(one);
    MessageLog log;
    click("bDel");
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(cell(0, 0).isEmpty());
    EXPECT_TRUE(library->entries().empty());
}

// A recording whose file has already gone is neither deleted nor removed.
TEST_F(CommandsTest, DeleteOfAVanishedFileKeepsTheRow) {
    const auto six = sixRecordings();
    openWith(six);
    // The file is removed before the command, so the question is still shown but neither the row
    // nor the entry goes.
    ASSERT_TRUE(QFile::remove(wavPath(six[2].name)));
    selectRow(2);
    MessageLog log;
    click("bDel");
    EXPECT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(library->entries().size(), 6u);
}

// A file that cannot be removed (here a folder with a file in it, as an
// immutable file would) keeps its row and entry, and a box says why.
TEST_F(CommandsTest, AFileThatCannotBeRemovedKeepsItsRowAndSaysWhy) {
    const auto six = sixRecordings();
    openWith(six);
    const QString stuck = wavPath(six[2].name);
    ASSERT_TRUE(QFile::remove(stuck));
    // A non-empty folder under the recording's name cannot be removed as a file, so the removal
    // must fail.
    ASSERT_TRUE(QDir().mkpath(stuck + "/inside"));
    const QString why = QStringLiteral("无法删除 ") + stuck + QStringLiteral(": ");
    selectRow(2);
    MessageLog log;
    click("bDel");
    ASSERT_EQ(log.shown.size(), 2u) << "the question, then the reason";
    EXPECT_EQ(log.shown[1].title, QStringLiteral("错误"));
    EXPECT_TRUE(log.shown[1].text.startsWith(why)) << log.shown[1].text.toStdString();
    EXPECT_GT(log.shown[1].text.size(), why.size()) << "the system's reason follows";
    EXPECT_EQ(rows(), 6);
    EXPECT_TRUE(entryTexts(LibraryEntry::FileName).contains(six[2].name));

    // Marked with another: that one goes, this one stays, one box says why.
    for (int r : {0, 2}) {
        selectRow(r);
        click("bMark");
    }
    log.shown.clear();
    click("bDelMark");
    // One question for both marked rows, then a single error box for the one that failed.
    ASSERT_EQ(log.shown.size(), 2u);
    EXPECT_TRUE(log.shown[1].text.startsWith(why)) << log.shown[1].text.toStdString();
    EXPECT_FALSE(exists(wavPath(six[0].name)));
    EXPECT_EQ(rows(), 5);
    EXPECT_FALSE(entryTexts(LibraryEntry::FileName).contains(six[0].name));
    EXPECT_TRUE(column(0).contains(six[2].name));
    EXPECT_TRUE(entryTexts(LibraryEntry::FileName).contains(six[2].name));
}

// A name that is not a plain name inside records/ never reaches a file.
TEST_F(CommandsTest, PathLikeNamesTouchNoFileOutsideTheRecordsFolder) {
    const QString outside = root_.filePath(QStringLiteral("victim.wav"));
    writeWav(outside, 50);
    // The name tries to step out of the records folder to a file in its parent.
    openWith({{"../victim.wav", {2026, 1, 1}, {1, 0, 0}, 0, "否", ""}});
    ASSERT_EQ(cell(0, 0), QStringLiteral("../victim.wav"));
    MessageLog log;
    selectRow(0);
    click("bMark");
    click("bDel");
    click("bPlay");
    click("bExport");
    // Mark, delete, play and export all ran, yet the outside file is intact, the player got no
    // call and the microphone line was never touched.
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(player.calls.isEmpty());
    EXPECT_EQ(micLineCalls, 0);
    log.answers = {MessageBox::Answer::Yes};
    QTest::keyClick(table(), Qt::Key_Insert);  // mark it again: the only marked row
    click("bDelMark");
    EXPECT_TRUE(exists(outside));
}

// Three of six marked: one question with the count, exactly those three go,
// the other rows keep their order.
TEST_F(CommandsTest, DeleteMarkedThreeOfSix) {
    const auto six = sixRecordings();
    openWith(six);
    // Rows 0, 2 and 5 are marked, and the current row 3 is not; only marks decide what goes.
    for (int r : {0, 2, 5}) {
        selectRow(r);
        click("bMark");
    }
    selectRow(3);
    MessageLog log;
    click("bDelMark");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].title, QStringLiteral("信息"));
    EXPECT_EQ(log.shown[0].buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("删除标记的音频文件 (3)？"));
    // Rows 1, 3 and 4 remain in the table and in the library, in their first order, and only their
    // files remain on disk.
    const QStringList kept = {six[1].name, six[3].name, six[4].name};
    EXPECT_EQ(column(0), kept);
    EXPECT_EQ(entryTexts(LibraryEntry::FileName), kept);
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(exists(wavPath(six[r].name)), kept.contains(six[r].name)) << r;
    }
}

TEST_F(CommandsTest, DeleteMarkedAnsweredNoChangesNothing) {
    openWith(sixRecordings());
    for (int r : {1, 4}) {
        selectRow(r);
        click("bMark");
    }
    MessageLog log;
    log.answers = {MessageBox::Answer::No};
    click("bDelMark");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("删除标记的音频文件 (2)？"));
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(library->entries().size(), 6u);
    // Column 6 shows marks; after No, row 1 still carries its mark.
    EXPECT_EQ(cell(1, 6), QStringLiteral("#"));
}

// A recording that lands while the window is open rebuilds the table; the
// marks stay with their recordings, and "delete marked" takes exactly them.
// The library file never holds a mark, and the marks end with the window.
TEST_F(CommandsTest, MarksOutliveARecordingThatLands) {
    const auto six = sixRecordings();
    openWith(six);
    for (int r : {1, 4}) {
        selectRow(r);
        click("bMark");
    }
    // Marking toggles: row 1 goes back to unmarked, and row 2 is marked, so rows 2 and 4 hold the
    // marks.
    selectRow(1);
    click("bMark");  // unmarked again
    selectRow(2);
    click("bMark");
    const QString landed = QStringLiteral("20260107-000000.wav");
    writeWav(wavPath(landed), 50);
    library->AddEntry(landed, QStringLiteral("2026-01-07"), QStringLiteral("00:00:00"),
                      QStringLiteral("00:00:01"), 2);
    ASSERT_TRUE(library->SaveDatabase());
    // Saving with a new entry rebuilds the table to seven rows, and the marks are expected to move
    // with their recordings.
    ASSERT_EQ(rows(), 7) << "the table was rebuilt";
    EXPECT_EQ(column(6), (QStringList{"", "", "#", "", "#", "", ""}));
    const QByteArray file = readFile(QDir(recordsDir()).filePath("database.dat"));
    ASSERT_FALSE(file.isEmpty());
    // The saved library must contain no mark character.
    EXPECT_FALSE(file.contains('#')) << "a mark reached the file";

    MessageLog log;
    log.answers = {MessageBox::Answer::Yes};
    click("bDelMark");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("删除标记的音频文件 (2)？"));
    // Both marked recordings, six[2] and six[4], go; the new recording stays at the end.
    EXPECT_EQ(column(0), (QStringList{six[0].name, six[1].name, six[3].name, six[5].name, landed}));

    selectRow(0);
    click("bMark");
    // Closing and reopening the window clears every mark, even the one just set on row 0.
    window->close();
    window->prepareOpening();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(column(6), QStringList(5, QString())) << "marks end with the window";
}

// Exactly one marked row that is not current: the single Delete runs for it,
// with its own question.
TEST_F(CommandsTest, DeleteMarkedWithOneMarkDeletesThatRow) {
    const auto six = sixRecordings();
    openWith(six);
    selectRow(0);
    click("bMark");
    selectRow(4);
    MessageLog log;
    click("bDelMark");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].title, QStringLiteral("确认"));
    // The single-delete question is used, with title 确认 and the marked row's own comment, even
    // though row 4 is current.
    EXPECT_EQ(log.shown[0].text, QStringLiteral("删除20260101-080000.wav ?\n(Morning NOTE)"));
    EXPECT_FALSE(exists(wavPath(six[0].name)));
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(cell(0, 0), six[1].name);
    EXPECT_TRUE(exists(wavPath(six[4].name)));
}

TEST_F(CommandsTest, DeleteMarkedWithoutMarksTellsSo) {
    openWith(sixRecordings());
    MessageLog log;
    click("bDelMark");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].title, QStringLiteral("信息"));
    // With nothing marked, only an Ok notice appears and no row changes.
    EXPECT_EQ(log.shown[0].buttons, MessageBox::Buttons::Ok);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("没有找到标记的音频文件！"));
    EXPECT_EQ(rows(), 6);
}

// The empty library's one row, marked: Delete marked becomes the single
// Delete of an empty name, which asks nothing and only purges.
TEST_F(CommandsTest, DeleteMarkedOnTheEmptyRowOnlyPurges) {
    openEmpty();
    click("bMark");
    // Even the blank row of an empty library can be marked.
    ASSERT_EQ(cell(0, 6), QStringLiteral("#"));
    MessageLog log;
    click("bDelMark");
    // No box at all: the blank row has no file to ask about.
    EXPECT_TRUE(log.shown.empty());
    EXPECT_EQ(rows(), 1);
}

TEST_F(CommandsTest, DeleteMarkedAllLeavesOneEmptyRow) {
    auto two = sixRecordings();
    two.resize(2);
    openWith(two);
    // Row 0 is marked while current; the second mark is made on row 1.
    click("bMark");
    selectRow(1);
    click("bMark");
    MessageLog log;
    click("bDelMark");
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(cell(0, 0).isEmpty());
    EXPECT_TRUE(library->entries().empty());
}

// A recording that ends while a question or box is open rebuilds the table
// (the whole library, in list order). The answer still acts on the
// recordings it asked about, found again by name.
class RebuiltMeanwhileTest : public CommandsTest {
protected:
    // After the usual open, the table is cut down to recordings 3 and 5, so row indices differ
    // from list indices until a rebuild.
    void SetUp() override {
        CommandsTest::SetUp();
        openWith(six);
        // A filtered view: the recordings 3 and 5 only.
        window->ClearGrid();
        window->AddGridRow(library->entries()[3].fields);
        window->AddGridRow(library->entries()[5].fields);
    }
    // Adds a new recording's file and entry; the tests call it while a box is open.
    void recordingEnds() {
        writeWav(wavPath(QStringLiteral("20260107-000000.wav")), 50);
        library->AddEntry(QStringLiteral("20260107-000000.wav"), QStringLiteral("2026-01-07"),
                          QStringLiteral("00:00:00"), QStringLiteral("00:00:01"), 2);
    }
    const std::vector<Recording> six = sixRecordings();
};

TEST_F(RebuiltMeanwhileTest, DeleteRemovesTheRowOfItsRecording) {
    selectRow(0);
    MessageLog log;
    // Row 0 here is recording 3; the rebuild during the question restores every row, yet the
    // delete must still hit recording 3.
    log.whileShown = [this] { recordingEnds(); };
    click("bDel");
    EXPECT_FALSE(exists(wavPath(six[3].name)));
    EXPECT_EQ(column(0), (QStringList{six[0].name, six[1].name, six[2].name, six[4].name,
                                      six[5].name, "20260107-000000.wav"}));
}

TEST_F(RebuiltMeanwhileTest, DeleteMarkedRemovesTheRecordingsMarkedWhenAsked) {
    click("bMark");
    selectRow(1);
    click("bMark");
    MessageLog log;
    log.whileShown = [this] { recordingEnds(); };
    click("bDelMark");
    ASSERT_EQ(log.shown.size(), 1u);
    // Both marked recordings, 3 and 5, go, found by name in the rebuilt table; six[0], now at row
    // 0, keeps its file.
    EXPECT_EQ(column(0), (QStringList{six[0].name, six[1].name, six[2].name, six[4].name,
                                      "20260107-000000.wav"}));
    EXPECT_EQ(entryTexts(LibraryEntry::FileName), column(0));
    EXPECT_FALSE(exists(wavPath(six[3].name)));
    EXPECT_FALSE(exists(wavPath(six[5].name)));
    EXPECT_TRUE(exists(wavPath(six[0].name)));
}

TEST_F(RebuiltMeanwhileTest, CommentGoesToTheRowOfItsRecording) {
    selectRow(1);  // recording 5
    // The rebuild happens while the input box is open, before its answer is given.
    auto answer = ModalAnswer::on<QInputDialog>([this](QInputDialog* box) {
        recordingEnds();
        box->setTextValue(QStringLiteral("late"));
        box->accept();
    });
    click("bDescription");
    ASSERT_TRUE(answer->done());
    ASSERT_EQ(rows(), 7);
    // Recording 5 sits at row 5 of the rebuilt seven-row table; row 1 is now recording 1.
    EXPECT_EQ(cell(5, 7), QStringLiteral("late"));
    EXPECT_EQ(cell(1, 7), QString()) << "the comment went to the row now in its place";
    EXPECT_EQ(library->entries()[5].text(LibraryEntry::Comment), QStringLiteral("late"));
}

// ---- comment ------------------------------------------------------------------

TEST_F(CommandsTest, CommentIsEditedInTheInputBoxAndStoredCutTo128Bytes) {
    openWith(sixRecordings());
    selectRow(3);
    // 200 characters: the stored field keeps 128 bytes, while the test expects the table cell to
    // show the full text.
    const QString longText(200, QChar('x'));
    QString title, initial, prompt;
    auto answer = ModalAnswer::on<QInputDialog>([&](QInputDialog* box) {
        title = box->windowTitle();
        prompt = box->labelText();
        initial = box->textValue();
        box->setTextValue(longText);
        box->accept();
    });
    click("bDescription");
    ASSERT_TRUE(answer->done());
    EXPECT_EQ(title, QStringLiteral("注释"));
    EXPECT_TRUE(prompt.isEmpty());
    EXPECT_EQ(initial, QStringLiteral("notebook"));
    EXPECT_EQ(library->entries()[3].fields[LibraryEntry::Comment], QByteArray(128, 'x'));
    EXPECT_EQ(cell(3, 7), longText);

    // Two-byte characters are cut at a whole character: 64 of 70.
    answer = ModalAnswer::on<QInputDialog>([&](QInputDialog* box) {
        // 70 two-byte characters take 140 bytes; the cut keeps 64, which is 64 × 2 = 128 bytes.
        box->setTextValue(QString(70, QChar(u'注')));
        box->accept();
    });
    click("bDescription");
    EXPECT_EQ(library->entries()[3].text(LibraryEntry::Comment), QString(64, QChar(u'注')));
    // The saved file holds the cut text.
    ASSERT_TRUE(library->SaveDatabase());
    Library reread(recordsDir());
    ASSERT_TRUE(reread.LoadDatabase());
    // The reread field is exactly 128 bytes, so the cut is also what goes to the file.
    EXPECT_EQ(reread.entries()[3].fields[LibraryEntry::Comment].size(), 128);
}

TEST_F(CommandsTest, CancelledCommentChangesNothing) {
    openWith(sixRecordings());
    selectRow(0);
    auto answer = ModalAnswer::on<QInputDialog>([](QInputDialog* box) {
        box->setTextValue(QStringLiteral("changed"));
        box->reject();
    });
    // Keypad asterisk opens the comment box, here cancelled after a different text was typed.
    QTest::keyClick(table(), Qt::Key_Asterisk, Qt::KeypadModifier);
    ASSERT_TRUE(answer->done()) << "keypad * opens the comment box";
    EXPECT_EQ(cell(0, 7), QStringLiteral("Morning NOTE"));
    EXPECT_EQ(library->entries()[0].text(LibraryEntry::Comment), QStringLiteral("Morning NOTE"));
}

// The web page learns of the window's edits by the library's change count.
TEST_F(CommandsTest, WindowEditsCountAsChangesOfTheLibrary) {
    openWith(sixRecordings());
    selectRow(1);
    // The count is checked at three points: unchanged after a cancelled comment, higher after an
    // accepted comment, higher again after a delete.
    uint64_t before = library->changeCount();
    auto answer = ModalAnswer::on<QInputDialog>([](QInputDialog* box) { box->reject(); });
    click("bDescription");
    ASSERT_TRUE(answer->done());
    EXPECT_EQ(library->changeCount(), before) << "a cancelled comment changes nothing";
    answer = ModalAnswer::on<QInputDialog>([](QInputDialog* box) {
        box->setTextValue(QStringLiteral("seen"));
        box->accept();
    });
    click("bDescription");
    ASSERT_TRUE(answer->done());
    EXPECT_GT(library->changeCount(), before);
    before = library->changeCount();
    MessageLog log;
    click("bDel");
    EXPECT_EQ(library->entries().size(), 5u);
    EXPECT_GT(library->changeCount(), before);
}

TEST_F(CommandsTest, CommentOnTheEmptyRowShowsNoBox) {
    openEmpty();
    // The box would be cancelled if shown, but on the blank row it must not appear at all.
    auto answer = ModalAnswer::on<QInputDialog>([](QInputDialog* box) { box->reject(); });
    click("bDescription");
    EXPECT_FALSE(answer->done());
}

// ---- export -------------------------------------------------------------------

// Accepts the export dialog with `target`, answering the dialog's own
// overwrite question with Yes.
struct ExportAnswer {
    explicit ExportAnswer(const QString& target) {
        // Records what the dialog offers, then arms an answer for a message box, so an overwrite
        // question raised by the dialog's own accept gets Yes.
        file = ModalAnswer::on<QFileDialog>([this, target](QFileDialog* d) {
            title = d->windowTitle();
            directory = d->directory().absolutePath();
            proposed = d->selectedFiles().value(0);
            suffix = d->defaultSuffix();
            filters = d->nameFilters();
            // True when the dialog keeps its own overwrite confirmation.
            overwriteAsked = !d->testOption(QFileDialog::DontConfirmOverwrite);
            question = ModalAnswer::on<QMessageBox>(
                [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
            d->selectFile(target);
            static_cast<QDialog*>(d)->accept();  // the dialog's own accept, with its checks
        });
    }
    // file answers the export dialog; question is set only once that dialog has shown.
    std::unique_ptr<ModalAnswer> file, question;
    QString title, directory, proposed, suffix;
    QStringList filters;
    bool overwriteAsked = false;
};

TEST_F(CommandsTest, ExportCopiesToTheChosenFile) {
    const auto six = sixRecordings();
    openWith(six);
    selectRow(2);
    QDir(root_.path()).mkdir(QStringLiteral("out"));
    const QString target = root_.filePath(QStringLiteral("out/copy.wav"));
    ExportAnswer answer(target);
    click("bExport");
    ASSERT_TRUE(answer.file->done());
    // Title, suffix and filter describe a wav-only save dialog; the proposed file name is the
    // recording's own.
    EXPECT_EQ(answer.title, QStringLiteral("输出为 wav 文件..."));
    EXPECT_EQ(answer.suffix, QStringLiteral("wav"));
    EXPECT_EQ(answer.filters, QStringList{QStringLiteral("wav 文件 (*.wav)")});
    EXPECT_TRUE(answer.overwriteAsked);
    EXPECT_EQ(QFileInfo(answer.proposed).fileName(), six[2].name);
    // The first export starts in the program folder (the records folder's parent).
    EXPECT_EQ(answer.directory, QDir(root_.path()).absolutePath());
    EXPECT_EQ(readFile(target), readFile(wavPath(six[2].name)));
    // After a successful export, the next start folder is the folder of the chosen file.
    EXPECT_EQ(window->controller().lastExportDir(), root_.filePath(QStringLiteral("out")));
}

TEST_F(CommandsTest, ExportOverAnExistingFileReplacesItAfterTheDialogsQuestion) {
    const auto six = sixRecordings();
    openWith(six);
    selectRow(1);
    const QString target = root_.filePath(QStringLiteral("old.wav"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not the recording");
    }
    ExportAnswer answer(target);
    click("bExport");
    // The Yes must come from the dialog's own question before the old file is replaced by the
    // recording.
    ASSERT_TRUE(answer.question && answer.question->done()) << "the dialog asks first";
    EXPECT_EQ(readFile(target), readFile(wavPath(six[1].name)));
}

TEST_F(CommandsTest, ExportOntoItselfCopiesNothing) {
    const auto six = sixRecordings();
    openWith(six);
    selectRow(4);
    const QString own = wavPath(six[4].name);
    const QByteArray before = readFile(own);
    const ino_t node = inode(own);
    ASSERT_NE(node, 0u);
    ExportAnswer answer(own);
    click("bExport");
    ASSERT_TRUE(answer.file->done());
    // An unchanged inode and content show the recording was neither copied over nor replaced.
    EXPECT_EQ(inode(own), node) << "the file was rewritten";
    EXPECT_EQ(readFile(own), before);
    // The same file named another way is not copied either.
    ExportAnswer again(recordsDir() + QStringLiteral("/./") + six[4].name);
    click("bExport");
    ASSERT_TRUE(again.file->done());
    EXPECT_EQ(inode(own), node);
}

TEST_F(CommandsTest, LaterExportsOpenWhereTheDialogWasLastUsed) {
    openWith(sixRecordings());
    QDir(root_.path()).mkdir(QStringLiteral("elsewhere"));
    ExportAnswer first(root_.filePath(QStringLiteral("elsewhere/a.wav")));
    click("bExport");
    ASSERT_TRUE(first.file->done());
    selectRow(1);
    ExportAnswer second(root_.filePath(QStringLiteral("elsewhere/b.wav")));
    click("bExport");
    ASSERT_TRUE(second.file->done());
    // The second dialog opens in the folder chosen the first time, not the program folder.
    EXPECT_EQ(second.directory, root_.filePath(QStringLiteral("elsewhere")));
    EXPECT_TRUE(exists(root_.filePath(QStringLiteral("elsewhere/b.wav"))));
}

TEST_F(CommandsTest, CancelledExportCopiesNothing) {
    openWith(sixRecordings());
    auto answer = ModalAnswer::on<QFileDialog>([](QFileDialog* d) { d->reject(); });
    click("bExport");
    ASSERT_TRUE(answer->done());
    // A cancelled dialog leaves the export folder unset and puts no file in the program folder.
    EXPECT_TRUE(window->controller().lastExportDir().isEmpty());
    EXPECT_EQ(QDir(root_.path()).entryList(QDir::Files).size(), 0);
}

// ---- closing ------------------------------------------------------------------

TEST_F(CommandsTest, ClosingSavesTheLibrary) {
    const auto six = sixRecordings();
    openWith(six);
    selectRow(2);
    MessageLog log;
    click("bDel");
    // BitBtn2 is the close button; closing saves, so the reread list has five entries, with six[3]
    // now at index 2.
    click("BitBtn2");
    EXPECT_FALSE(window->isVisible());
    Library reread(recordsDir());
    ASSERT_TRUE(reread.LoadDatabase());
    ASSERT_EQ(reread.entries().size(), 5u);
    EXPECT_EQ(reread.entries()[2].text(LibraryEntry::FileName), six[3].name);
}

TEST_F(CommandsTest, ClosingWhenTheLibraryCannotBeSavedKeepsTheWindowOpen) {
    openWith(sixRecordings());
    // A folder where the file should be: the library cannot be written.
    ASSERT_TRUE(QFile::remove(library->databasePath()));
    // A folder at the library's path makes the save fail.
    ASSERT_TRUE(QDir().mkdir(library->databasePath()));
    MessageLog log;
    click("BitBtn2");
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].icon, MessageBox::Icon::Error);
    EXPECT_TRUE(log.shown[0].text.contains(QStringLiteral("database.dat")));
    // The title-bar close also tries to save, fails, keeps the window and shows a second error.
    window->close();  // the title-bar close takes the same way
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(log.shown.size(), 2u);
    // With the folder gone the save can succeed, and the close button then closes the window.
    ASSERT_TRUE(QDir().rmdir(library->databasePath()));
    click("BitBtn2");
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace libtest
