// The real program (--headless --web) recording speech from a private
// PulseAudio server with a full library, once without pages and once while
// pages fetch the whole list again and again: how many recordings it keeps
// and how much sound it reports lost (capture overruns).
//
//   bench_web_recording [utterances] [pages] [entries]
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include "library/Library.h"
#include "recording/RecordingFiles.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/PulseServer.h"
#include "tests/web/RawHttp.h"

namespace {

// One channel; speech makes a recording, a second of quiet ends it.
constexpr char kSettings[] =
    "[General]\nMixerMode=0\nMStart=8000\nMStop=2000\nMBreak=1\nMCancel=1\n";

// The utterances one after another, three seconds of quiet after each.
bool makeSpeech(int utterances, const QString& path) {
    // Each part's rate is read, but only the last one goes into the final header, so all parts are
    // taken to share one rate.
    QByteArray samples;
    uint32_t rate = 0;
    for (int i = 0; i < utterances; ++i) {
        const QString part = path + QStringLiteral(".part");
        QString error;
        if (!mgtest::PulseServer::makeSpeech(
                QStringLiteral("call number %1 on the scanner").arg(i + 1), part, &error)) {
            std::fprintf(stderr, "espeak-ng: %s\n", qPrintable(error));
            return false;
        }
        const QByteArray wav = wavtest::readFile(part);
        // The sound starts 8 bytes after the "data" tag (the tag and its 4-byte size); bytes 34–35
        // are the header's bits per sample, which must be 16.
        const qsizetype data = wav.indexOf("data");
        if (wav.size() < 44 || data < 0 || wav.mid(34, 2) != QByteArray("\x10\x00", 2)) {
            return false;  // espeak-ng writes 16-bit mono PCM
        }
        rate = qFromLittleEndian<quint32>(wav.constData() + 24);
        // The quiet is rate × 2 bytes × 3 seconds of zero samples; at 22,050 Hz that is 132,300
        // bytes.
        samples += wav.mid(data + 8) + QByteArray(rate * 2 * 3, '\0');
    }
    return wavtest::writeFile(path, wavtest::wavFile(1, 16, rate, samples));
}

// A library of `count` entries whose files exist (hard links to a second
// of quiet; a fresh original every 30,000, below the file system's limit).
bool fillLibrary(const QString& dir, int count) {
    QDir().mkpath(dir);
    const QString original = QDir(dir).filePath(QStringLiteral("original.wav"));
    Library library(dir);
    for (int i = 0; i < count; ++i) {
        // A new original is written at entries 0, 30,000 and 60,000; removing the old name leaves
        // its data in place for the links already made.
        if (i % 30000 == 0) {
            QFile::remove(original);
            if (!wavtest::writeFile(original, wavHeader(8000) + QByteArray(8000, '\x80'))) {
                return false;
            }
        }
        const QString name = QStringLiteral("20260101-%1.wav").arg(i, 6, 10, QChar('0'));
        // A failed link or a refused entry (such as a full library) ends the fill, and record
        // gives up on the run.
        if (::link(QFile::encodeName(original).constData(),
                   QFile::encodeName(QDir(dir).filePath(name)).constData()) != 0 ||
            !library.AddEntry(name, QStringLiteral("2026-01-01"), QStringLiteral("12:00:00"),
                              QStringLiteral("00:00:01"), 0)) {
            return false;
        }
    }
    // Only the original's name goes; the links keep the data, and the saved database is what the
    // program loads at start.
    QFile::remove(original);
    return library.SaveDatabase();
}

// ok stays false when setup fails or no web line appears, and main then stops with status 1.
struct Run {
    int kept = 0;
    int overruns = 0;
    int listsServed = 0;
    bool ok = false;
};

Run record(mgtest::PulseServer& pulse, const QString& speech, int pages, int entries) {
    Run run;
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("recs"));
    // The settings file lies under the config folder that XDG_CONFIG_HOME points to below, so the
    // program reads kSettings.
    if (!fillLibrary(records, entries) ||
        !QDir().mkpath(dir.filePath(QStringLiteral("config/Kestrowmalin"))) ||
        !wavtest::writeFile(dir.filePath(QStringLiteral("config/Kestrowmalin/Morrigalstane.conf")),
                            kSettings)) {
        return run;
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // PULSE_SERVER
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(MG_PROGRAM),
                  {QStringLiteral("--headless"), QStringLiteral("--records"), records,
                   QStringLiteral("--web"), QStringLiteral("0")});
    QString url;
    QStringList out;
    // Output is read line by line until a "web: " line comes or no data arrives for 60 s; the
    // lines are kept, both for the error message and for counting recordings later.
    while (url.isEmpty() && program.waitForReadyRead(60000)) {
        while (program.canReadLine()) {
            const QString line = QString::fromUtf8(program.readLine()).trimmed();
            out << line;
            if (line.startsWith(QStringLiteral("web: "))) {
                url = line.mid(5);
            }
        }
    }
    // The port and token are taken from the end of the program's web address, so nothing here
    // needs to know them beforehand.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(":(\\d+)/\\?token=([0-9a-f]+)$")).match(url);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "no web line: %s\n", qPrintable(out.join('\n')));
        return run;
    }
    const auto port = static_cast<quint16>(m.captured(1).toUInt());
    const QByteArray list = getRequest("/api/library?token=" + m.captured(2).toLatin1());
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    // With n = 0 no thread starts, which gives the run without pages; each thread repeats the same
    // request until stop is set.
    for (int i = 0; i < pages; ++i) {
        threads.emplace_back([&] {
            while (!stop) {
                served += rawExchange(port, list, 60000).status == 200 ? 1 : 0;
            }
        });
    }
    pulse.play(speech);
    QThread::msleep(3000);  // the last recording ends after a second of quiet
    stop = true;
    for (std::thread& t : threads) {
        t.join();
    }
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    program.waitForFinished(60000);
    const QString stdoutText = out.join('\n') + QString::fromUtf8(program.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(program.readAllStandardError());
    run.kept = static_cast<int>(stdoutText.count(QStringLiteral("\tmono\t")));
    run.overruns = static_cast<int>(stderrText.count(QStringLiteral("capture overrun")));
    run.listsServed = served;
    run.ok = true;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int utterances = argc > 1 ? std::atoi(argv[1]) : 8;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 3;
    const int entries = argc > 3 ? std::atoi(argv[3]) : 65000;
    mgtest::PulseServer pulse;
    if (!pulse.ok()) {
        std::fprintf(stderr, "no PulseAudio server: %s\n", qPrintable(pulse.error()));
        return 1;
    }
    QTemporaryDir dir;
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    if (!makeSpeech(utterances, speech)) {
        return 1;
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    std::printf("%d utterances, library of %d entries; load average %s\n", utterances, entries,
                load.readAll().trimmed().constData());
    // Two runs: a baseline with no pages, then with the given number; if pages is 0, both runs are
    // baselines.
    for (const int n : {0, pages}) {
        const Run r = record(pulse, speech, n, entries);
        if (!r.ok) {
            return 1;
        }
        std::printf(
            "%d pages fetching the list: %d recordings kept, %d overrun lines, %d lists "
            "served\n",
            n, r.kept, r.overruns, r.listsServed);
    }
    return 0;
}
