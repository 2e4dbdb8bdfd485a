// The web server under load with a full library, in one process: the
// longest stall of the main thread (where recording runs) while pages fetch
// the whole list again after each new recording, and the memory held for
// clients that ask for the list and never read it.
//
//   bench_web_load [entries] [stalled clients] [seconds of fetching]
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "library/Library.h"
#include "tests/web/RawHttp.h"
#include "web/WebAuth.h"
#include "web/WebLibrary.h"
#include "web/WebServer.h"

namespace {

// The process's resident and peak memory in MB.
std::pair<double, double> memoryMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:") {
                rss = parts[1].toDouble() / 1024;
            } else if (parts.size() >= 2 && parts[0] == "VmHWM:") {
                peak = parts[1].toDouble() / 1024;
            }
        }
    }
    return {rss, peak};
}

// CPU time of the calling thread in ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The longest time the event loop went without running a 5 ms timer, and
// the most CPU the thread used between two runs: the stall that our own
// work causes, apart from waiting for a core on a busy machine.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 gap = clock_.restart();
            const double cpu = threadCpuMs();
            longest_ = std::max(longest_, gap);
            busiest_ = std::max(busiest_, cpu - lastCpu_);
            lastCpu_ = cpu;
            over100_ += gap > 100 ? 1 : 0;
        });
        clock_.start();
        lastCpu_ = threadCpuMs();
        timer_.start();
    }
    qint64 longest() const { return longest_; }
    double busiest() const { return busiest_; }
    int over100() const { return over100_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    double busiest_ = 0;
    double lastCpu_ = 0;
    int over100_ = 0;
};

void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 65000;
    const int stalled = argc > 2 ? std::atoi(argv[2]) : 50;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 20;

    QTemporaryDir dir;
    Library library(dir.path());
    for (int i = 0; i < entries; ++i) {
        library.AddEntry(QStringLiteral("20260101-%1.wav").arg(i, 6, 10, QChar('0')),
                         QStringLiteral("2026-01-01"), QStringLiteral("12:00:00"),
                         QStringLiteral("00:00:01"), i % 3);
    }
    web::WebLibrary webLibrary(library, {});
    web::WebOptions options;
    options.token = web::makeSecret();
    web::WebServer server(
        webLibrary, [] { return web::LiveStatus{}; }, options);
    server.accessLog = [](const QString&) {};
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = server.port();
    {
        const double before = threadCpuMs();
        const std::vector<LibraryEntry> copy = library.entries();
        std::printf("one copy of the entries on the main thread: %.1f ms of CPU\n",
                    threadCpuMs() - before);
    }
    const QByteArray list = getRequest("/api/library?token=" + options.token);
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    std::printf("library: %d entries; load average %s\n", entries,
                load.readAll().trimmed().constData());

    // 1. Three pages fetch the whole list again and again while a recording
    // ends every two seconds.
    {
        StallMeter idle;
        runFor(1000);
        std::printf("main-thread stall without clients: longest %lld ms (%.1f ms of CPU)\n",
                    static_cast<long long>(idle.longest()), idle.busiest());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::atomic<int> failed{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> pages;
    for (int i = 0; i < 3; ++i) {
        pages.emplace_back([&] {
            while (!stop) {
                const RawResponse r = rawExchange(port, list, 30000);
                (r.status == 200 && r.body.size() > entries * 50 ? served : failed)++;
            }
            ++finished;
        });
    }
    QTimer recordings;
    int added = 0;
    QObject::connect(&recordings, &QTimer::timeout, [&] {
        library.AddEntry(QStringLiteral("20260102-%1.wav").arg(added++, 6, 10, QChar('0')),
                         QStringLiteral("2026-01-02"), QStringLiteral("12:00:00"),
                         QStringLiteral("00:00:01"), 0);
    });
    recordings.start(2000);
    {
        StallMeter meter;
        const double cpuBefore = threadCpuMs();
        runFor(seconds * 1000);
        const double mainCpu = threadCpuMs() - cpuBefore;
        stop = true;
        while (finished < 3) {
            runFor(10);
        }
        for (auto& t : pages) {
            t.join();
        }
        std::printf(
            "3 pages fetching the list for %d s, a recording every 2 s: %d lists served, %d "
            "failed; main-thread stall longest %lld ms (at most %.1f ms of CPU between two "
            "timer runs), %d stalls over 100 ms; main thread's CPU %.0f ms\n",
            seconds, served.load(), failed.load(), static_cast<long long>(meter.longest()),
            meter.busiest(), meter.over100(), mainCpu);
    }
    recordings.stop();

    // 2. Clients that ask for the list and never read it.
    runFor(500);
    const auto [rssBefore, peakBefore] = memoryMb();
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < stalled; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port, 4096));
        idle.back()->send(list);
    }
    runFor(5000);
    const auto [rssStalled, peakStalled] = memoryMb();
    QElapsedTimer wait;
    wait.start();
    std::atomic<int> status{0};
    std::atomic<bool> done{false};
    std::thread other([&] {
        status = rawExchange(port, list, 60000).status;
        done = true;
    });
    while (!done) {
        runFor(5);
    }
    other.join();
    const qint64 otherMs = wait.elapsed();
    idle.clear();
    runFor(2000);
    const auto [rssAfter, peakAfter] = memoryMb();
    std::printf(
        "%d clients that never read the list: memory %.1f MB before, %.1f MB with them "
        "(peak %.1f MB), %.1f MB after they went; another client's list: status %d in %lld ms\n",
        stalled, rssBefore, rssStalled, peakStalled, rssAfter, status.load(),
        static_cast<long long>(otherMs));
    return 0;
}
