// A retention sweep over a full library (65,535 entries, one file each)
// that removes the oldest 10,000, with the library window open: the sweep's
// time, and the longest the main thread went without handling its events
// (wall clock, and its own CPU time between two ticks).
// Argument: the folder to work in (default: a temporary folder under /tmp).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "audio/platform/sim/SimPlayback.h"
#include "library/DateTimeTexts.h"
#include "library/Library.h"
#include "library/Retention.h"
#include "library/TfmRecords.h"

namespace {

constexpr int kOld = 10000;
const QDate kOldDay(2025, 1, 1);
const QDate kNewDay(2026, 1, 1);

void fill(Library& library, const QString& dir) {
    const DateTimeTexts texts = DateTimeTexts::system();
    const QByteArray wav(44 + 8000, '\x80');  // one second of silence
    for (int i = 0; i < Library::kMaxEntries; ++i) {
        const QString name = QStringLiteral("r%1.wav").arg(i, 6, 10, QChar('0'));
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            std::exit(1);
        }
        const QDate day = i < kOld ? kOldDay : kNewDay;
        library.AddEntry(name, texts.dateText(day), texts.timeText(QTime(12, 0)),
                         QStringLiteral("00:00:01"), i % 2);
    }
    library.SaveDatabase();
}

qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir temp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/mg-sweep-XXXXXX"
                                : QDir::tempPath() + "/mg-sweep-XXXXXX");
    const QString dir = temp.path();
    Library library(dir);
    SimPlayback player;
    TfmRecords window(library, {}, player);
    fill(library, dir);
    window.prepareOpening();
    window.show();
    QApplication::processEvents();

    retention::Sweeper sweeper(library);
    sweeper.setRules(retention::Rules::fromSettings(180, 0, 0, true));
    QElapsedTimer sweepTime, sinceTick;
    qint64 longestPause = 0, sweepNs = 0, mostCpu = 0, cpuAtTick = threadCpuNs();
    int removed = -1;
    QTimer ticker;  // a tick every 5 ms: the gaps between them are the pauses
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.nsecsElapsed());
        sinceTick.restart();
        // What the main thread itself spent: the pause without the load of
        // other processes.
        const qint64 cpu = threadCpuNs();
        mostCpu = std::max(mostCpu, cpu - cpuAtTick);
        cpuAtTick = cpu;
    });
    sweeper.onSwept = [&](const retention::Outcome& o) {
        sweepNs = sweepTime.nsecsElapsed();
        removed = o.removed;
        // Saves and the window's refresh follow through the event loop. The
        // ticks end first, and the loop ends without closing the window
        // (quit() would, and the window's own save on closing is no part of
        // the sweep).
        QTimer::singleShot(500, &app, [&] {
            ticker.stop();
            QApplication::exit(0);
        });
    };
    ticker.start(5);
    sinceTick.start();
    sweepTime.start();
    sweeper.request(QDateTime(kNewDay, QTime(13, 0)));
    app.exec();
    library.waitForSaves();

    const int rows = window.table()->model()->rowCount();
    std::printf("removed:        %d (of %d)\n", removed, Library::kMaxEntries);
    std::printf("sweep:          %.0f ms\n", ms(sweepNs));
    std::printf("longest pause:  %.1f ms (goal: none over 50)\n", ms(longestPause));
    std::printf("most CPU in it: %.1f ms (main thread, between two ticks)\n", ms(mostCpu));
    std::printf("window rows:    %d\n", rows);
    window.hide();
    return removed == kOld && rows == Library::kMaxEntries - kOld ? 0 : 1;
}
