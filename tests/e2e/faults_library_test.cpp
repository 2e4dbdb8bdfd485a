// Faults around the library file: a process killed while it saves the
// library, and damaged or hostile library files met at start-up.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <random>

#include "tests/e2e/E2eChecks.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eSession.h"
#include "tests/support/PulseServer.h"

namespace {

using namespace e2e;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ---- killed while saving ------------------------------------------------------

// The library the saver helper writes as generation `g`: every comment
// "第<g>代", and one extra entry in odd generations.
class Generations {
public:
    explicit Generations(int size) {
        for (int i = 0; i < size; ++i) {
            base_.push_back(makeEntry(QString("rec%1.wav").arg(i, 5, 10, QChar('0')), "2024-05-17",
                                      "14:03:27", QString::fromUtf8("左"), "00:00:12"));
        }
    }
    QByteArray bytes(int g) const {
        std::vector<LibraryEntry> entries = base_;
        if (g % 2 == 1) {
            entries.push_back(makeEntry("extra.wav", "2024-05-17", "14:03:27",
                                        QString::fromUtf8("单声"), "00:00:01"));
        }
        const QByteArray comment = gb(QString::fromUtf8("第%1代").arg(g));
        for (LibraryEntry& e : entries) {
            e[7] = comment;
        }
        return libraryBytes(entries);
    }

private:
    std::vector<LibraryEntry> base_;
};

int lastNumberAfter(const QString& text, const QString& word) {
    int n = -1;
    const QRegularExpression line("^" + word + " (\\d+)$", QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();) {
        n = it.next().captured(1).toInt();
    }
    return n;
}

TEST(LibraryKilledWhileSaving, TheFileIsAlwaysTheOldOrTheNewWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Big enough that a save takes a while: about 20 MB.
    const Generations library(20000);
    const QString file = dir.filePath("database.dat");
    ASSERT_TRUE(writeAll(file, library.bytes(0)));

    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> delayMs(0, 250);
    // Thirty kills at least, and more (up to a hundred) until one has
    // fallen into a write.
    constexpr int kKills = 30;
    constexpr int kMostKills = 100;
    int killedMidSave = 0;
    for (int round = 0; round < kMostKills && (round < kKills || killedMidSave == 0); ++round) {
        SCOPED_TRACE(round);
        QProcess saver;
        saver.start(MG_LIBRARY_SAVER, {dir.path()});
        ASSERT_TRUE(saver.waitForStarted(kSafetyMs));
        QString out;
        ASSERT_TRUE(waitUntil([&] {
            saver.waitForReadyRead(50);
            out += QString::fromUtf8(saver.readAllStandardOutput());
            return out.contains("loaded") || saver.state() == QProcess::NotRunning;
        }));
        ASSERT_NE(lastNumberAfter(out, "loaded"), -1) << out.toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished(kSafetyMs));
        out += QString::fromUtf8(saver.readAllStandardOutput());
        ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit) << out.toStdString();

        // The last generation reported saved, or the one being written.
        const int saved = std::max(lastNumberAfter(out, "saved"), lastNumberAfter(out, "loaded"));
        const QByteArray now = readAll(file);
        const bool old = now == library.bytes(saved);
        const bool next = now == library.bytes(saved + 1);
        EXPECT_TRUE(old || next) << "generation " << saved << ": " << now.size() << " bytes";
        if (!old && !next) {
            break;
        }
        // A kill during the write leaves the temporary file beside the
        // library; it is never taken for the library.
        const QStringList left = QDir(dir.path()).entryList({"database.dat.*"}, QDir::Files);
        killedMidSave += left.isEmpty() ? 0 : 1;
        for (const QString& name : left) {
            QFile::remove(dir.filePath(name));
        }
    }
    RecordProperty("killed_during_a_write", killedMidSave);
    EXPECT_GT(killedMidSave, 0) << "no kill fell into a write: the test proved nothing";
}

// ---- damaged and hostile library files ------------------------------------------

const QString kCaption = "Morrigalstane";
const QString kLibraryTitle = QString::fromUtf8("音频库");
const QString kInfoTitle = QString::fromUtf8("信息");

constexpr char kSettings[] = "[General]\nMixerMode=1\nDeviceID=0\n";

constexpr int kNothing = -1;
constexpr int kAnything = -2;

struct BadLibrary {
    const char* name;
    // The file's bytes, made from the good entries and the path-like ones.
    std::function<QByteArray(const std::vector<LibraryEntry>& good,
                             const std::vector<LibraryEntry>& hostile)>
        bytes;
    // What the library keeps: the number of good entries and whether the
    // hostile ones are listed too; kNothing (the file stays as it was) or
    // kAnything (a whole file of at most the entries the count claims).
    int goodKept;
    bool hostileKept;
    bool deleteAll;
};

// Test names show the case's name.
void PrintTo(const BadLibrary& bad, std::ostream* os) {
    *os << bad.name;
}

QByteArray garbage(int size) {
    std::mt19937 random(7);
    QByteArray b(size, '\0');
    for (char& c : b) {
        c = static_cast<char>(random() & 0xff);
    }
    b[36] = 2;  // two entries of garbage
    b[37] = 0;
    return b;
}

const BadLibrary kBadLibraries[] = {
    {"TruncatedInsideAnEntry",
     [](const auto& good, const auto& hostile) {
         std::vector<LibraryEntry> all = good;
         all.push_back(hostile.front());
         return libraryBytes(all).left(kLibraryHeader + kLibraryEntry * 3 + 500);
     },
     3, false, false},
    {"CountLargerThanTheFile",
     [](const auto& good, const auto&) { return libraryBytes(good, 500); }, 3, false, false},
    {"ShorterThanTheHeader",
     [](const auto& good, const auto&) { return libraryBytes(good).left(20); }, kNothing, false,
     false},
    {"Garbage",
     [](const auto&, const auto&) { return garbage(kLibraryHeader + 2 * kLibraryEntry); },
     kAnything, false, true},
    {"PathLikeNames",
     [](const auto& good, const auto& hostile) {
         std::vector<LibraryEntry> all = good;
         all.insert(all.begin() + 1, hostile.begin(), hostile.end());
         return libraryBytes(all);
     },
     3, true, true},
};

class BadLibraryFile : public ::testing::TestWithParam<BadLibrary> {
protected:
    mgtest::PulseServer pulse;
    XSession x;
    UserHome home;

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        home.writeSettings(kSettings);
    }

    QString records() const { return home.path("records"); }

    std::optional<Window> waitForTitle(const Program& p, const QString& title) {
        return x.waitForWindow(
            [&](const Window& w) { return w.pid == p.pid() && w.title == title; });
    }
    bool waitForNoTitle(const Program& p, const QString& title) {
        return waitUntil([&] {
            for (const Window& w : x.windowsOf(p.pid())) {
                if (w.title == title) {
                    return false;
                }
            }
            return true;
        });
    }

    // Opens the library from the main window and returns its window.
    std::optional<Window> openLibrary(const Program& p, const Window& main) {
        if (!x.click(main.id, 13 + 56, 248 + 14)) {
            return std::nullopt;
        }
        return waitForTitle(p, kLibraryTitle);
    }
};

TEST_P(BadLibraryFile, TheProgramStartsKeepsWhatItCanReadAndTouchesNothingOutside) {
    const BadLibrary& bad = GetParam();
    ASSERT_TRUE(QDir().mkpath(records()));
    // Files outside the records folder that the hostile names point at.
    const QString decoy = home.path("decoy.wav");
    const QString decoyAbsolute = home.path("elsewhere/decoy2.wav");
    ASSERT_TRUE(QDir().mkpath(home.path("elsewhere")));
    for (const QString& d : {decoy, decoyAbsolute}) {
        ASSERT_TRUE(writeWav(d, silence(0.5)));
    }
    const QByteArray decoyBytes = readAll(decoy);
    const QDateTime decoyTimes[] = {QFileInfo(decoy).lastModified(),
                                    QFileInfo(decoyAbsolute).lastModified()};

    std::vector<LibraryEntry> good;
    for (const char* name : {"20240517-140327.wav", "20240517-140400.wav", "20240518-090000.wav"}) {
        ASSERT_TRUE(writeWav(QDir(records()).filePath(name), silence(1)));
        good.push_back(
            makeEntry(name, "2024-05-17", "14:03:27", QString::fromUtf8("左"), "00:00:01"));
    }
    std::vector<LibraryEntry> hostile;
    for (const QString& name :
         {QString("../decoy.wav"), decoyAbsolute, QString("sub/../../decoy.wav"), QString(".."),
          QString("..\\decoy.wav")}) {
        hostile.push_back(
            makeEntry(name, "2024-05-17", "14:03:27", QString::fromUtf8("右"), "00:00:01"));
    }
    const QString database = QDir(records()).filePath("database.dat");
    const QByteArray original = bad.bytes(good, hostile);
    ASSERT_TRUE(writeAll(database, original));

    auto decoysIntact = [&] {
        int i = 0;
        for (const QString& d : {decoy, decoyAbsolute}) {
            EXPECT_EQ(readAll(d), decoyBytes) << d.toStdString();
            EXPECT_EQ(QFileInfo(d).lastModified(), decoyTimes[i++]) << d.toStdString();
        }
    };

    Program program(home.env(&x, &pulse));
    ASSERT_TRUE(program.start({"--records", records()}));
    const auto main = waitForTitle(program, kCaption);
    x.screenshot(QString("bad-library-%1-main").arg(bad.name));
    ASSERT_TRUE(main.has_value()) << "the program did not start";
    for (const Window& w : x.windowsOf(program.pid())) {
        EXPECT_EQ(w.id, main->id) << "an unexpected window: " << w.title.toStdString();
    }

    // Closing the library window saves what the library kept.
    auto library = openLibrary(program, *main);
    x.screenshot(QString("bad-library-%1-library").arg(bad.name));
    ASSERT_TRUE(library.has_value()) << "the library window did not open";
    ASSERT_TRUE(x.closeWindow(library->id));
    ASSERT_TRUE(waitForNoTitle(program, kLibraryTitle));
    decoysIntact();

    const QByteArray saved = readAll(database);
    if (bad.goodKept == kNothing) {
        EXPECT_EQ(saved, original) << "an empty library writes nothing";
    } else if (bad.goodKept == kAnything && saved == original) {
        // Nothing of the garbage was kept.
    } else {
        QString why;
        const auto kept = readLibrary(database, &why);
        ASSERT_TRUE(kept.has_value()) << why.toStdString();
        if (bad.goodKept == kAnything) {
            EXPECT_LE(kept->size(), 2u);
        } else {
            std::vector<LibraryEntry> expected(good.begin(), good.begin() + bad.goodKept);
            if (bad.hostileKept) {
                // Names that are not plain file names are never looked up,
                // so they stay listed, in their place.
                expected.insert(expected.begin() + 1, hostile.begin(), hostile.end());
            }
            EXPECT_EQ(*kept, expected);
        }
    }

    if (bad.deleteAll) {
        SCOPED_TRACE("delete all");
        library = openLibrary(program, *main);
        ASSERT_TRUE(library.has_value());
        const auto rows = readLibrary(database);
        const int count = rows ? static_cast<int>(rows->size()) : 0;
        ASSERT_TRUE(x.click(library->id, 100, 5 + 17 + 8));  // the first row
        QStringList inserts;
        for (int i = 0; i < count; ++i) {
            inserts << "Insert";  // marks the row and moves down
        }
        if (count > 0) {
            ASSERT_TRUE(x.keys(library->id, inserts));
            // The delete button keeps its place from the window's right edge
            // (the window opens wider when its columns need it).
            ASSERT_TRUE(x.click(library->id, library->width - (586 - 557) + 12, 69 + 11));
            const auto question = waitForTitle(program, kInfoTitle);
            x.screenshot(QString("bad-library-%1-delete").arg(bad.name));
            ASSERT_TRUE(question.has_value());
            ASSERT_TRUE(x.keys(question->id, {"Return"}));
            ASSERT_TRUE(waitForNoTitle(program, kInfoTitle));
        }
        ASSERT_TRUE(x.closeWindow(library->id));
        ASSERT_TRUE(waitForNoTitle(program, kLibraryTitle));
        // The listed recordings are gone; files the library did not list stay.
        QStringList unlisted;
        for (int i = std::max(bad.goodKept, 0); i < int(good.size()); ++i) {
            unlisted << fromGb(good[i][0]);
        }
        EXPECT_EQ(QDir(records()).entryList({"*.wav"}, QDir::Files, QDir::Name), unlisted);
        decoysIntact();
    }

    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(program.waitForExit());
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), 0);
    decoysIntact();
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLibraryFile, ::testing::ValuesIn(kBadLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
