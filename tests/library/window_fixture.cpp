/*
 * Sets up what the library window tests share: six sample recordings, a temporary records folder
 * with a WAV file for each, and a library file saved by one Library object. A fresh Library and
 * the TfmRecords window then load that file as at program start. MessageLog answers message boxes
 * from a script for as long as it lives. ModalAnswer instead polls for a real modal dialog and
 * acts on it. The WindowTest helpers read cells through the table's model and find controls by
 * object name, so openWith must have run before any of them is used.
 */
#include "window_fixture.h"

#include <QFile>
#include <QTest>

#include "tests/support/TestWav.h"

namespace libtest {

// Tests pick recordings by position, for example row 3 is the "否" one commented "notebook", so
// reordering or changing these entries changes what the playback and search tests select.
std::vector<Recording> sixRecordings() {
    return {
        {"20260101-080000.wav", {2026, 1, 1}, {8, 0, 0}, 0, "否", "Morning NOTE"},
        {"20260102-093000.wav", {2026, 1, 2}, {9, 30, 0}, 1, "部分", ""},
        {"20260103-120000.wav", {2026, 1, 3}, {12, 0, 0}, 2, "是", "注释 note"},
        {"20260104-163535.wav", {2026, 1, 4}, {16, 35, 35}, 0, "否", "notebook"},
        {"20260105-200000.wav", {2026, 1, 5}, {20, 0, 0}, 1, "是", "丄"},
        {"20260106-235959.wav", {2026, 1, 6}, {23, 59, 59}, 2, "否", ""},
    };
}

// The Mark field is left unset. The length is the same fixed text that openWith passes to
// AddEntry, whatever the WAV's real duration.
LibraryEntry entryOf(const Recording& r, const DateTimeTexts& texts) {
    LibraryEntry e;
    e.setText(LibraryEntry::FileName, r.name);
    e.setText(LibraryEntry::Date, texts.dateText(r.date));
    e.setText(LibraryEntry::Time, texts.timeText(r.time));
    e.setText(LibraryEntry::Channel, Library::channelName(r.channel));
    e.setText(LibraryEntry::Length, QStringLiteral("00:00:01"));
    e.setText(LibraryEntry::Listened, r.listened);
    e.setText(LibraryEntry::Comment, r.comment);
    return e;
}

void writeWav(const QString& path, int ms) {
    // At the 8 kHz, 8-bit rate the header names, one millisecond is 8 one-byte samples, so 100 ms
    // gives 800 bytes.
    QByteArray data(8 * ms, '\0');
    for (int i = 0; i < data.size(); ++i) {
        // Runs of 10 samples alternate: bytes 0-9 are 56 and bytes 10-19 are 200, so one period is
        // 20 samples, which is 400 Hz at 8 kHz. Both levels lie 72 from the 8-bit midpoint of 128.
        data[i] = static_cast<char>((i / 10) % 2 ? 200 : 56);
    }
    // A fatal gtest assertion here returns only from writeWav, not from the calling test, which
    // then goes on without the file.
    ASSERT_TRUE(writeTestWav(path, data)) << path.toStdString();
}

// While scope_ lives, message box requests reach this lambda instead of opening real boxes.
MessageLog::MessageLog()
    : scope_([this](const MessageBox::Request& r) {
          // The request is recorded before whileShown runs, so the callback can inspect
          // shown.back().
          shown.push_back(r);
          if (whileShown) {
              whileShown();
          }
          // With the script used up, Yes/No boxes get Yes and every other box gets Ok, so a test
          // that scripts nothing agrees to every question.
          if (answers.empty()) {
              return r.buttons == MessageBox::Buttons::YesNo ? MessageBox::Answer::Yes
                                                             : MessageBox::Answer::Ok;
          }
          // Answers are used in the order they were pushed, one per request.
          const MessageBox::Answer a = answers.front();
          answers.erase(answers.begin());
          return a;
      }) {}

// Polling every 5 ms works because the code that opens a modal dialog runs a nested event loop,
// and this timer fires inside it. A false return from tryAction, such as for a dialog of another
// type, keeps the polling going.
void ModalAnswer::start(std::function<bool(QWidget*)> tryAction) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, tryAction] {
        QWidget* modal = QApplication::activeModalWidget();
        // A widget can already be the active modal one before it is shown, so hidden ones are
        // skipped.
        if (modal && modal->isVisible() && tryAction(modal)) {
            // done_ is set only after the action ran, so tests can assert done() to prove the
            // dialog really appeared.
            done_ = true;
            timer_.stop();
        }
    });
    timer_.start();
}

ModalAnswer::~ModalAnswer() {
    timer_.stop();
}

// The records subfolder is what recordsDir() names. mkdir fails if it already exists.
void WindowTest::SetUp() {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("records")));
}

// The window was built over *library and *playerInUse, so it is destroyed here, before those.
void WindowTest::TearDown() {
    if (window) {
        window->hide();
    }
    window.reset();
}

void WindowTest::openWith(const std::vector<Recording>& recordings, int wavMs) {
    {
        // The file as an earlier run left it.
        Library earlier(recordsDir());
        // Each WAV file exists before the window loads the library.
        // MissingRecordingsAreDroppedAtCreation shows that entries without a file are dropped.
        for (const Recording& r : recordings) {
            writeWav(wavPath(r.name), wavMs);
            earlier.AddEntry(r.name, texts.dateText(r.date), texts.timeText(r.time),
                             QStringLiteral("00:00:01"), r.channel);
            // back() is the entry AddEntry just appended. Listened and Comment are not AddEntry
            // arguments, so they are set here.
            LibraryEntry& e = earlier.entries().back();
            e.setText(LibraryEntry::Listened, r.listened);
            e.setText(LibraryEntry::Comment, r.comment);
        }
        // earlier goes out of scope after saving, before the fresh Library below is created over
        // the same folder.
        ASSERT_TRUE(earlier.SaveDatabase());
    }
    // This library is not loaded here; the window loads it when it is created.
    library = std::make_unique<Library>(recordsDir());
    window = std::make_unique<TfmRecords>(
        *library, [this] { ++micLineCalls; }, *playerInUse);
    window->useNativeFileDialog = false;
    window->prepareOpening();
    window->show();
    // Lets the show and the layout settle before tests read geometry or click.
    QApplication::processEvents();
}

// Reads the model's display text, which is what the view shows, not the library entries.
QString WindowTest::cell(int row, int column) const {
    return table()->model()->index(row, column).data().toString();
}

QStringList WindowTest::column(int c) const {
    QStringList out;
    for (int r = 0; r < rows(); ++r) {
        out << cell(r, c);
    }
    return out;
}

// The cell may lie outside the viewport, and scrolling first keeps the click point inside it. The
// assertion returns only from selectRow.
void WindowTest::selectRow(int row, int column) {
    const QModelIndex i = table()->model()->index(row, column);
    table()->scrollTo(i);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(i).center());
    ASSERT_EQ(table()->currentIndex().row(), row);
}

// Returns nullptr when no button has that name; callers dereference the result directly.
QToolButton* WindowTest::toolButton(const char* name) const {
    return window->findChild<QToolButton*>(QString::fromLatin1(name));
}

// processEvents delivers work the click queued before the test checks its effects.
void WindowTest::click(const char* name) {
    QAbstractButton* b = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
    QApplication::processEvents();
}

QLineEdit* WindowTest::searchBox() const {
    return window->findChild<QLineEdit*>(QStringLiteral("poiskEdit"));
}

// Reads the library itself rather than the table, so filtered or rebuilt views do not affect it.
QStringList WindowTest::entryTexts(int field) const {
    QStringList out;
    for (const LibraryEntry& e : library->entries()) {
        out << e.text(field);
    }
    return out;
}

}  // namespace libtest
