#pragma once
// A small library in a temporary records folder, the library window over it
// with a simulated player, and helpers to drive and answer its dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "audio/platform/sim/SimPlayback.h"
#include "library/DateTimeTexts.h"
#include "library/Library.h"
#include "library/TfmRecords.h"
#include "ui/MessageBox.h"

namespace libtest {

struct Recording {
    QString name;
    QDate date;
    QTime time;
    int channel;
    QString listened;
    QString comment;
};

// Six recordings: channels left, right, mono twice over; all listened
// states; comments in Latin letters of both cases and in Chinese.
std::vector<Recording> sixRecordings();

// The library entry of a recording, its date and time in `texts`' formats.
LibraryEntry entryOf(const Recording& r, const DateTimeTexts& texts);

// An 8-bit mono 8 kHz WAV file of `ms` milliseconds of a square wave.
void writeWav(const QString& path, int ms);

// Every message box shown, answered from a script (Yes when it runs out).
class MessageLog {
public:
    MessageLog();
    std::vector<MessageBox::Request> shown;
    std::vector<MessageBox::Answer> answers;
    std::function<void()> whileShown;  // runs while a box is open (before the answer)

private:
    ScopedMessageAnswerer scope_;
};

// Runs `action` on the next modal dialog of type T once it is shown (the
// caller then starts what opens it). Stops looking when destroyed.
class ModalAnswer {
public:
    template <typename T>
    static std::unique_ptr<ModalAnswer> on(std::function<void(T*)> action) {
        auto a = std::make_unique<ModalAnswer>();
        a->start([action](QWidget* w) {
            if (auto* t = qobject_cast<T*>(w)) {
                action(t);
                return true;
            }
            return false;
        });
        return a;
    }
    ~ModalAnswer();
    bool done() const { return done_; }
    void start(std::function<bool(QWidget*)> tryAction);

private:
    QTimer timer_;
    bool done_ = false;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the recordings' WAV files and the library file, then creates
    // and opens the window (which loads the library as at program start).
    void openWith(const std::vector<Recording>& recordings, int wavMs = 100);
    void openEmpty() { openWith({}); }

    QString recordsDir() const { return root_.filePath(QStringLiteral("records")); }
    QString wavPath(const QString& name) const { return QDir(recordsDir()).filePath(name); }

    QTableView* table() const { return window->table(); }
    int rows() const { return table()->model()->rowCount(); }
    QString cell(int row, int column) const;
    QStringList column(int c) const;
    void selectRow(int row, int column = 0);
    void click(const char* name);
    QToolButton* toolButton(const char* name) const;
    QLineEdit* searchBox() const;
    // Entry field texts of the window's library, in list order.
    QStringList entryTexts(int field) const;

    QTemporaryDir root_;
    std::unique_ptr<Library> library;
    SimPlayback player;
    MediaPlayer* playerInUse = &player;  // the window's player (a real one in some tests)
    int micLineCalls = 0;
    std::unique_ptr<TfmRecords> window;
    DateTimeTexts texts = DateTimeTexts::system();
};

}  // namespace libtest
