// Opening the library window on a full library (65,535 entries) and one
// refresh after AddEntry while it is shown, in milliseconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "audio/platform/sim/SimPlayback.h"
#include "library/Library.h"
#include "library/TfmRecords.h"

namespace {

// Adds one entry fewer than kMaxEntries, so that the single AddEntry in main brings the library
// exactly to kMaxEntries.
void fill(Library& library) {
    for (int i = 0; i < Library::kMaxEntries - 1; ++i) {
        const QString name = QStringLiteral("20260101-%1.wav").arg(i, 6, 10, QChar('0'));
        library.AddEntry(name, QStringLiteral("2026-01-01"), QStringLiteral("12:00:00"),
                         QStringLiteral("00:00:05"), i % 3);
    }
}

// Converts the timer's nanoseconds to milliseconds, keeping fractions.
double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // An unset platform becomes offscreen, so the program runs without a display; a value given by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Library library(dir.path());
    SimPlayback player;
    TfmRecords window(library, {}, player);
    fill(library);  // after creation: the window's start-up load found no file

    QElapsedTimer t;
    t.start();
    // The opening time covers prepareOpening, show and one processEvents round together.
    window.prepareOpening();
    window.show();
    QApplication::processEvents();
    const double open = ms(t);

    t.restart();
    library.AddEntry(QStringLiteral("20260102-000000.wav"), QStringLiteral("2026-01-02"),
                     QStringLiteral("00:00:00"), QStringLiteral("00:00:01"), 2);
    // The refresh time is AddEntry plus one round of processEvents while the window is shown.
    QApplication::processEvents();
    const double refresh = ms(t);

    const int rows = window.table()->model()->rowCount();
    std::printf("entries: %d\n", rows);
    std::printf("open:    %.1f ms (target < 200)\n", open);
    std::printf("refresh: %.1f ms (target < 50)\n", refresh);
    window.hide();
    // Exits 0 only when the table shows every entry: kMaxEntries - 1 from fill plus the one added.
    return rows == Library::kMaxEntries ? 0 : 1;
}
