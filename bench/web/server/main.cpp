// The web page's server on a records folder, for the browser bench, and the
// server time of library answers on it.
//
//   bench_web_server <records folder>         serves on 127.0.0.1; prints
//       "url <address>"; each "add" line on standard input lists one more
//       recording (a link to the first one) and prints "added <revision>"
//   bench_web_server --api <records folder>   milliseconds per answer
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "library/Library.h"
#include "web/LibraryQuery.h"
#include "web/WebAuth.h"
#include "web/WebLibrary.h"
#include "web/WebServer.h"

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Median of five answers of `query` (after one that may fill caches), in
// CPU and elapsed time; with `fresh` an edit of one entry before each, so
// no order is reused.
void timeQuery(web::WebLibrary& lib, Library& library, const char* query, bool fresh) {
    // Each round asks for the same view, so only the edits and caching differ from one round to
    // the next; the empty query is printed as "(library order)".
    const web::View view = web::viewFrom(QUrlQuery(QString::fromLatin1(query)));
    std::vector<double> cpu, wall;
    QJsonObject page;
    // Six rounds, but round 0 is left out of the lists (the i > 0 test), so cpu and wall hold five
    // values each; after sorting, index 2 is the median and back() the slowest.
    for (int i = 0; i < 6; ++i) {
        if (fresh) {
            // Rounds edit entries 0, 1000, …, 5000, so the library needs at least 5,001 entries
            // when fresh is set.
            LibraryEntry& e = library.entries()[i * 1000];
            e.setText(LibraryEntry::Comment, QStringLiteral("edit %1").arg(i));
            library.noteChanged();
        }
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        page = lib.page(view, 30000, 100);
        // The body is encoded inside the timed span, so the cost of turning the page into JSON
        // counts in both CPU and elapsed time.
        const QByteArray body = QJsonDocument(page).toJson(QJsonDocument::Compact);
        if (i > 0) {
            cpu.push_back(cpuMs() - c0);
            wall.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    // The matched count and any error come from the last round's page; an error is appended after
    // the row's closing bar.
    std::printf("| %s | %s | %d | %.1f | %.1f | %.1f |%s\n", query[0] ? query : "(library order)",
                fresh ? "after an edit" : "same view again", page.value("matched").toInt(), cpu[2],
                cpu.back(), wall[2],
                page.contains("error") ? qPrintable(" " + page.value("error").toString()) : "");
}

int apiTimes(const QString& dir) {
    Library library(dir);
    if (!library.LoadDatabase()) {
        return 1;
    }
    web::WebLibrary lib(library, {});
    const double c0 = cpuMs();
    // This first answer is timed on its own and before the table, so its one-time cost stays out
    // of every row below.
    lib.page(web::View{}, 0, 100);
    std::printf("%zu entries; first answer (sort keys made): %.1f ms CPU\n\n",
                library.entries().size(), cpuMs() - c0);
    std::printf(
        "| view | cache | rows | CPU ms, median | CPU ms, slowest | elapsed ms, median |\n"
        "| --- | --- | --- | --- | --- | --- |\n");
    const char* queries[] = {"",
                             "sort=start&order=desc",
                             "sort=file",
                             "sort=time",
                             "sort=channel&order=desc",
                             "sort=length",
                             "sort=listened",
                             "sort=comment",
                             "sort=start&order=desc&filter=1&channel=right",
                             "sort=start&order=desc&filter=1&comment=%E5%91%BC%E5%8F%AB",
                             "sort=start&order=desc&filter=1&listened=no,partly",
                             "sort=start&order=desc&filter=1&dateFrom=2026-02-01&dateTo=2026-03-01",
                             "sort=start&order=desc&filter=1&timeFrom=08:00&timeTo=12:00"};
    // Each listed view is timed after edits; the one repeated after the loop runs without edits,
    // for comparison with its edited row.
    for (const char* q : queries) {
        timeQuery(lib, library, q, true);
    }
    timeQuery(lib, library, "sort=start&order=desc", false);
    // Find with no match: every cell of the view is read.
    std::vector<double> cpu, wall;
    // Five finds with no warm-up round, as the view was already answered above; index 2 of the
    // sorted lists is again the median.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        lib.find(web::viewFrom(QUrlQuery("sort=start&order=desc")), "no such text", 0, 0);
        cpu.push_back(cpuMs() - c0);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    std::printf("| find without a match | same view | - | %.1f | %.1f | %.1f |\n", cpu[2],
                cpu.back(), wall[2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --api is only taken with exactly one folder after it; any other count of arguments falls
    // through to the usage check.
    if (argc == 3 && QByteArray(argv[1]) == "--api") {
        return apiTimes(QString::fromLocal8Bit(argv[2]));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_web_server [--api] <records folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    Library library(dir);
    // An empty library is refused because each "add" below links to the file of entries()[0].
    if (!library.LoadDatabase() || library.entries().empty()) {
        std::fprintf(stderr, "no library in %s\n", argv[1]);
        return 1;
    }
    web::WebLibrary lib(library, {});
    web::WebOptions options;
    options.token = web::makeSecret();
    options.language = QStringLiteral("en");
    web::WebServer server(
        lib, [] { return web::LiveStatus{}; }, options);
    // The access log is silenced so that standard output carries only the "url" and "added" lines
    // that the driving process reads.
    server.accessLog = [](const QString&) {};
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("url %s\n", qPrintable(server.url()));
    // Standard output to a pipe is buffered, so each line is flushed for the reader to see it at
    // once.
    std::fflush(stdout);
    int added = 0;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Each time standard input is readable, one line is read; at end of input fgets fails and the
    // event loop quits. A line longer than 63 characters is read in pieces, and each piece counts
    // as one more add.
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        // The counter goes up before use, so the third add is named "20991231-000003.wav".
        const QString name = QStringLiteral("20991231-%1.wav").arg(++added, 6, 10, QChar('0'));
        const QString first =
            library.recordingPath(library.entries()[0].text(LibraryEntry::FileName));
        // A hard link: the records folder holds no symbolic links.
        ::link(QFile::encodeName(first).constData(),
               QFile::encodeName(library.recordingPath(name)).constData());
        // AddEntry returning false prints "full"; either way the number printed is the library's
        // changeCount.
        const bool ok = library.AddEntry(name, QStringLiteral("2099-12-31"),
                                         QStringLiteral("23:59:59"), QStringLiteral("00:00:01"), 0);
        std::printf("%s %llu\n", ok ? "added" : "full",
                    static_cast<unsigned long long>(library.changeCount()));
        std::fflush(stdout);
    });
    return app.exec();
}
