// The desktop program as a new user meets it, on real parts: an X server with
// a window manager and a notification area, a PulseAudio null sink that
// spoken phrases are played into, the built program and a fresh home.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QtEndian>
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "tests/e2e/E2eChecks.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eSession.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace e2e;

const QString kCaption = "Morrigalstane";
const QString kFirstRunTitle = QString::fromUtf8("确认");
const QString kLibraryTitle = QString::fromUtf8("音频库");

// The thresholds a first start works with.
constexpr int kStartLevel = 18000;
constexpr int kStopLevel = 3000;
constexpr int kBreakSamples = 4 * kRate;
constexpr int kCancelSamples = 10 * kRate;

// Where the recording of a phrase may end: the first buffer after the
// phrase's last loud buffer at which the quiet has lasted longer than the
// break ends it. The clock is read when a buffer is handled, and buffers from
// the sound server come a little unevenly, so the end may move by a few
// buffers either way.
constexpr int kEndSlack = 6 * kBufferFrames;

const char* const kPhraseA =
    "<speak>this is the first phrase for the recorder<break time=\"800ms\"/>it goes on for a "
    "while<break time=\"800ms\"/>with short pauses between the parts<break time=\"800ms\"/>so "
    "that one recording holds all of it</speak>";
const char* const kPhraseB = "<speak>too short</speak>";
const char* const kPhraseC =
    "<speak>now a third phrase begins<break time=\"700ms\"/>and it is still going on when the "
    "window is closed<break time=\"700ms\"/>because a recording in progress must be kept at "
    "the end<break time=\"700ms\"/>when it is long enough<break time=\"700ms\"/>and this one "
    "is long enough by far</speak>";
const char* const kPhraseD =
    "<speak>the second start hears a new phrase<break time=\"700ms\"/>which is still being "
    "recorded<break time=\"700ms\"/>when the program is ended through the menu of its "
    "icon<break time=\"700ms\"/>in the notification area<break time=\"700ms\"/>which is "
    "where the program waits</speak>";

struct Phrase {
    int offset = 0;  // where it starts in the sound played
    QByteArray samples;
    int trigger() const { return offset + loudSpan(samples, kStartLevel, kStopLevel).first; }
    int lastLoud() const { return offset + loudSpan(samples, kStartLevel, kStopLevel).last; }
};

class DesktopE2e : public ::testing::Test {
protected:
    mgtest::PulseServer pulse;
    XSession x{XSession::Tray::Yes};
    UserHome home;
    QTemporaryDir work;

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        ASSERT_TRUE(home.ok() && work.isValid());
    }

    QString records() const { return home.path("records"); }

    std::unique_ptr<Program> startDesktop() {
        auto p = std::make_unique<Program>(home.env(&x, &pulse));
        EXPECT_TRUE(p->start({"--records", records()}));
        return p;
    }

    // The main window: the final caption and the size of one of the modes.
    std::optional<Window> waitForMainWindow(const Program& p) {
        return x.waitForWindow([&](const Window& w) {
            return w.pid == p.pid() && w.title == kCaption && w.height == 280 &&
                   (w.width == 625 || w.width == 311);
        });
    }

    // Capture runs once the program's stream is connected to the server.
    bool waitForCapture() {
        return waitUntil([this] {
            QString out;
            return pulse.pactl({"list", "short", "source-outputs"}, &out) && !out.isEmpty();
        });
    }

    bool play(const QByteArray& sound, const QString& name) {
        const QString path = work.filePath(name + ".wav");
        if (!writeWav(path, sound)) {
            return false;
        }
        QProcess* player = pulse.startPlay(path);
        return player->waitForFinished(3 * kSafetyMs) && player->exitCode() == 0;
    }

    Phrase phrase(const char* ssml, QByteArray& sound) {
        Phrase p;
        p.offset = static_cast<int>(sound.size());
        p.samples = speak(QString::fromUtf8(ssml), work.path());
        sound += p.samples;
        return p;
    }

    // Right-click on the program's icon in the notification area, then a
    // click on the last item of its menu ("退出").
    void exitThroughTrayMenu(const Program& p, const QString& mainId) {
        QString icon;
        ASSERT_TRUE(waitUntil([&] {
            for (const QString& id : x.visibleWindowIdsOf(p.pid())) {
                const auto size = x.sizeOf(id);
                if (id != mainId && size && size->first <= 64 && size->second <= 64) {
                    icon = id;
                    return true;
                }
            }
            return false;
        })) << "no icon in the notification area";
        const QStringList before = x.visibleWindowIdsOf(p.pid());
        ASSERT_TRUE(x.click(icon, 5, 5, 3));
        QString menu;
        ASSERT_TRUE(waitUntil([&] {
            for (const QString& id : x.visibleWindowIdsOf(p.pid())) {
                if (!before.contains(id)) {
                    menu = id;
                    return true;
                }
            }
            return false;
        })) << "the icon's menu did not open";
        x.screenshot("desktop-tray-menu");
        const auto size = x.sizeOf(menu);
        ASSERT_TRUE(size.has_value());
        ASSERT_TRUE(x.click(menu, size->first / 2, size->second - 10));
    }
};

// The settings file after a normal exit: all eighteen values.
void expectAllSettings(const QString& file, const QString& mixerMode) {
    QSettings s(file, QSettings::IniFormat);
    const std::pair<const char*, QString> expected[] = {
        {"MixerMode", mixerMode},
        {"DeviceID", "0"},
        {"LStart", "18000"},
        {"LStop", "3000"},
        {"LBreak", "4"},
        {"LCancel", "10"},
        {"RStart", "18000"},
        {"RStop", "3000"},
        {"RBreak", "4"},
        {"RCancel", "10"},
        {"MStart", "18000"},
        {"MStop", "3000"},
        {"MBreak", "4"},
        {"MCancel", "10"},
        {"LeftChannelDisable", "0"},
        {"RightChannelDisable", "0"},
        {"LeftManual", "0"},
        {"RightManual", "0"},
    };
    EXPECT_EQ(s.allKeys().size(), 18) << s.allKeys().join(' ').toStdString();
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(s.value(name).toString(), value) << name;
    }
}

// Two recordings per phrase (the same sound on both channels), left first;
// the right one, started in the same second, has the name with a letter.
void expectPair(const std::vector<Kept>& kept, size_t at, const Phrase& p) {
    ASSERT_GT(kept.size(), at + 1);
    const Kept& left = kept[at];
    const Kept& right = kept[at + 1];
    EXPECT_EQ(left.entry[3], kLeftText);
    EXPECT_EQ(right.entry[3], kRightText);
    EXPECT_EQ(left.samples, right.samples);
    EXPECT_EQ(right.name.left(15), left.name.left(15));
    EXPECT_EQ(left.name.size(), 19) << left.name.toStdString();
    EXPECT_EQ(right.name.size(), 20) << right.name.toStdString();
    // It starts with the buffer in which the phrase first got loud enough.
    EXPECT_GT(left.start(), p.trigger() - kBufferFrames);
    EXPECT_LE(left.start(), p.trigger());
}

TEST_F(DesktopE2e, FirstStartRecordsSpeechAndEveryLaterStartKeepsIt) {
    QByteArray sound = silence(0.5);
    const Phrase a = phrase(kPhraseA, sound);
    sound += silence(6);
    const Phrase b = phrase(kPhraseB, sound);
    sound += silence(6);
    const Phrase c = phrase(kPhraseC, sound);
    ASSERT_FALSE(a.samples.isEmpty() || b.samples.isEmpty() || c.samples.isEmpty());
    // Every phrase is loud enough to start a recording; the short one is
    // dropped only for its length, the last one lasts past the minimum.
    for (const Phrase* p : {&a, &b, &c}) {
        ASSERT_GE(peakLevel(p->samples), kStartLevel + 2000);
    }
    ASSERT_LT(b.lastLoud() - b.trigger() + kBreakSamples, kCancelSamples - kRate);
    ASSERT_GT(c.lastLoud() - c.trigger(), kCancelSamples + kRate);

    // ---- First start: the question, speech, the window's close.
    const QDateTime firstRun = QDateTime::currentDateTime();
    {
        auto program = startDesktop();
        const auto question = x.waitForWindow(
            [&](const Window& w) { return w.pid == program->pid() && w.title == kFirstRunTitle; });
        x.screenshot("desktop-first-question");
        ASSERT_TRUE(question.has_value()) << "no first-run question";
        ASSERT_TRUE(x.keys(question->id, {"Return"}));  // Yes is the default: two channels

        const auto main = waitForMainWindow(*program);
        x.screenshot("desktop-first-main");
        ASSERT_TRUE(main.has_value()) << "no main window";
        EXPECT_EQ(main->width, 625) << "two-channel width";
        ASSERT_TRUE(waitForCapture());
        ASSERT_TRUE(play(sound, "first"));
        x.screenshot("desktop-first-recording");

        ASSERT_TRUE(x.closeWindow(main->id));
        ASSERT_TRUE(program->waitForExit()) << "the window's close did not end the program";
        EXPECT_TRUE(program->exitedNormally());
        EXPECT_EQ(program->exitCode(), 0) << program->err().toStdString();
    }
    const QDateTime firstEnd = QDateTime::currentDateTime();

    expectAllSettings(home.settingsFile(), "1");
    std::vector<Kept> kept = keptRecordings(records(), sound, sound, firstRun, firstEnd);
    ASSERT_EQ(kept.size(), 4u) << "the long phrase and the one in progress at the close, twice";
    {
        SCOPED_TRACE("phrase A, ended by the quiet after it");
        expectPair(kept, 0, a);
        EXPECT_GT(kept[0].end(), a.lastLoud() + kBreakSamples - kEndSlack);
        EXPECT_LT(kept[0].end(), a.lastLoud() + kBreakSamples + kEndSlack);
    }
    {
        SCOPED_TRACE("phrase C, ended by the close");
        expectPair(kept, 2, c);
        EXPECT_GE(kept[2].end(), c.lastLoud());
    }
    for (const Kept& k : kept) {
        EXPECT_FALSE(k.start() > b.offset - kRate && k.start() < b.offset + b.samples.size())
            << "the short phrase was kept";
    }
    const QStringList firstFiles = QDir(records()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(firstFiles.size(), 5) << firstFiles.join(' ').toStdString();

    // ---- Second start: no question; its library holds the first run's
    // recordings, a third start is refused, the tray menu ends it.
    QByteArray sound2 = silence(0.5);
    const Phrase d = phrase(kPhraseD, sound2);
    ASSERT_GT(d.lastLoud() - d.trigger(), kCancelSamples + kRate);
    const QDateTime secondRun = QDateTime::currentDateTime();
    {
        auto program = startDesktop();
        const auto main = waitForMainWindow(*program);
        ASSERT_TRUE(main.has_value()) << "no main window";
        for (const Window& w : x.windowsOf(program->pid())) {
            EXPECT_NE(w.title, kFirstRunTitle) << "asked again";
        }
        ASSERT_TRUE(x.click(main->id, 13 + 56, 248 + 14));  // the library button
        const auto library = x.waitForWindow(
            [&](const Window& w) { return w.pid == program->pid() && w.title == kLibraryTitle; });
        x.screenshot("desktop-second-library");
        ASSERT_TRUE(library.has_value()) << "the library window did not open";
        ASSERT_TRUE(x.closeWindow(library->id));
        ASSERT_TRUE(waitUntil([&] {
            for (const Window& w : x.windowsOf(program->pid())) {
                if (w.title == kLibraryTitle) {
                    return false;
                }
            }
            return true;
        }));

        {
            SCOPED_TRACE("third start while one runs");
            Program third(home.env(&x, &pulse));
            ASSERT_TRUE(third.start({"--records", records()}));
            const auto box = x.waitForWindow(
                [&](const Window& w) { return w.pid == third.pid() && w.title == kCaption; });
            x.screenshot("desktop-third-refused");
            ASSERT_TRUE(box.has_value()) << "no box from the third start";
            EXPECT_LT(box->width, 600) << "a box, not a main window";
            EXPECT_EQ(x.windowsOf(third.pid()).size(), 1u);
            ASSERT_TRUE(x.keys(box->id, {"Return"}));
            ASSERT_TRUE(third.waitForExit());
            EXPECT_TRUE(third.exitedNormally());
            EXPECT_EQ(third.exitCode(), 0);
            EXPECT_TRUE(program->running());
        }

        ASSERT_TRUE(waitForCapture());
        ASSERT_TRUE(play(sound2, "second"));
        exitThroughTrayMenu(*program, main->id);
        ASSERT_TRUE(program->waitForExit()) << "退出 did not end the program";
        EXPECT_TRUE(program->exitedNormally());
        EXPECT_EQ(program->exitCode(), 0) << program->err().toStdString();
    }
    const QDateTime secondEnd = QDateTime::currentDateTime();

    expectAllSettings(home.settingsFile(), "1");
    // Both runs' sound, one after the other, to find every recording in.
    const QByteArray both = sound + sound2;
    const std::vector<Kept> all = keptRecordings(records(), both, both, firstRun, secondEnd);
    ASSERT_EQ(all.size(), 6u)
        << "the first run's four, then the one in progress at the exit, twice";
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i].entry, kept[i].entry) << i;
    }
    {
        SCOPED_TRACE("phrase D, ended by 退出");
        EXPECT_GE(all[4].startedAt(), secondRun.addSecs(-1));
        Phrase inBoth = d;
        inBoth.offset += static_cast<int>(sound.size());
        expectPair(all, 4, inBoth);
    }

    // ---- The file input splits a recording of the desktop program the
    // same way: it starts on the recording's first buffer, and the quiet at
    // its end is as long as the break, so at most the last buffer or two
    // (where the live clock ran a little differently) may be missing.
    const QString split = home.path("split");
    Program input(home.env(nullptr, nullptr));
    ASSERT_TRUE(input.start({"--input", QDir(records()).filePath(kept[0].name), "--records", split,
                             "--start", "2024-05-17 14:03:27"}));
    ASSERT_TRUE(input.waitForExit());
    EXPECT_EQ(input.exitCode(), 0) << input.err().toStdString();
    const auto entries = readLibrary(QDir(split).filePath("database.dat"));
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0][0], QByteArray("20240517-140327.wav"));
    EXPECT_EQ((*entries)[0][3], kMonoText);
    const auto again = readRecording(QDir(split).filePath("20240517-140327.wav"));
    ASSERT_TRUE(again.has_value());
    EXPECT_LE(again->size(), kept[0].samples.size());
    EXPECT_GE(again->size(), kept[0].samples.size() - 2 * kBufferFrames);
    EXPECT_TRUE(kept[0].samples.startsWith(*again));
}

// A full library (65,535 entries, each with its file): the first recording
// kept closes it as a volume, the program says so in a box, and the new
// recordings are listed in a fresh database.dat.
TEST_F(DesktopE2e, AFullLibraryClosesAVolumeAndSaysSo) {
    ASSERT_TRUE(QDir().mkpath(records()));
    std::vector<LibraryEntry> full;
    for (int i = 0; i < 65535; ++i) {
        const QString name = QStringLiteral("old%1.wav").arg(i);
        ASSERT_TRUE(writeWav(QDir(records()).filePath(name), {}));
        full.push_back(
            makeEntry(name, "2024-05-01", "08:00:00", QString::fromUtf8("左"), "00:00:01"));
    }
    const QByteArray fullBytes = libraryBytes(full);
    ASSERT_TRUE(mgtest::writeFile(QDir(records()).filePath("database.dat"), fullBytes));
    // Both channels; a phrase of a second or more is kept.
    home.writeSettings(
        "[General]\nMixerMode=1\nDeviceID=0\nLStart=18000\nLStop=3000\nLBreak=1\nLCancel=1\n"
        "RStart=18000\nRStop=3000\nRBreak=1\nRCancel=1\n");
    QByteArray sound = silence(0.5);
    phrase(kPhraseA, sound);
    sound += silence(2);

    auto program = startDesktop();
    const auto main = waitForMainWindow(*program);
    ASSERT_TRUE(main.has_value()) << "no main window";
    ASSERT_TRUE(waitForCapture());
    ASSERT_TRUE(play(sound, "full"));
    const auto box = x.waitForWindow([&](const Window& w) {
        return w.pid == program->pid() && w.title == QString::fromUtf8("信息");
    });
    x.screenshot("desktop-volume-closed");
    ASSERT_TRUE(box.has_value()) << "nothing said that a volume was closed";
    ASSERT_TRUE(x.keys(box->id, {"Return"}));
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(program->waitForExit());
    EXPECT_EQ(program->exitCode(), 0) << program->err().toStdString();

    const QStringList volumes = QDir(records()).entryList({"database-*.dat"}, QDir::Files);
    ASSERT_EQ(volumes, QStringList{"database-20240501-20240501.dat"});
    EXPECT_EQ(mgtest::readFile(QDir(records()).filePath(volumes[0])), fullBytes)
        << "the full list is kept whole";
    const auto fresh = readLibrary(QDir(records()).filePath("database.dat"));
    ASSERT_TRUE(fresh.has_value());
    // The phrase on each channel; on a loaded machine a gap in the sound
    // server's playback can split it in two, which is not what this tests.
    QSet<QByteArray> channels;
    for (const LibraryEntry& e : *fresh) {
        channels.insert(e[3]);
        const auto samples = readRecording(QDir(records()).filePath(fromGb(e[0])));
        ASSERT_TRUE(samples.has_value()) << fromGb(e[0]).toStdString();
        EXPECT_TRUE(locate(*samples, sound).has_value()) << "the phrase is in the recording";
    }
    EXPECT_EQ(channels, (QSet<QByteArray>{kLeftText, kRightText}));
}

// Started by the session's autostart entry (--minimized): the program
// records with only its icon in the notification area; a second start
// brings its window up, as from the icon.
TEST_F(DesktopE2e, StartedMinimizedItWaitsInTheNotificationArea) {
    home.writeSettings("[General]\nMixerMode=0\nDeviceID=0\n");
    Program program(home.env(&x, &pulse));
    ASSERT_TRUE(program.start({"--minimized", "--records", records()}));
    ASSERT_TRUE(waitForCapture()) << "it records from the start";
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& id : x.visibleWindowIdsOf(program.pid())) {
            const auto size = x.sizeOf(id);
            if (size && size->first <= 64 && size->second <= 64) {
                return true;
            }
        }
        return false;
    })) << "no icon in the notification area";
    x.screenshot("desktop-minimized");
    for (const Window& w : x.windowsOf(program.pid())) {
        EXPECT_NE(w.title, kCaption) << "the main window is shown";
    }

    Program second(home.env(&x, &pulse));
    ASSERT_TRUE(second.start({"--records", records()}));
    const auto box = x.waitForWindow(
        [&](const Window& w) { return w.pid == second.pid() && w.title == kCaption; });
    ASSERT_TRUE(box.has_value()) << "no box from the second start";
    ASSERT_TRUE(x.keys(box->id, {"Return"}));
    ASSERT_TRUE(second.waitForExit());
    const auto main = waitForMainWindow(program);
    ASSERT_TRUE(main.has_value()) << "the window did not come up";
    exitThroughTrayMenu(program, main->id);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_TRUE(program.exitedNormally());
    EXPECT_EQ(program.exitCode(), 0);
}

// The journal of a 16 kHz 16-bit recording that a kill interrupted: its
// .info names the sound, and the next start keeps it as a file at that rate.
TEST_F(DesktopE2e, AKilledSixteenBitRecordingIsRecoveredAtItsRate) {
    home.writeSettings(
        "[General]\nMixerMode=0\nDeviceID=0\nMStart=18000\nMStop=3000\nMBreak=10\n"
        "MCancel=1\nSampleRate=16000\nSampleBits=16\n");
    QByteArray sound = silence(0.5);
    phrase("<speak>a phrase that is still being recorded when the program is killed</speak>",
           sound);
    const QString soundFile = work.filePath("killed.wav");
    ASSERT_TRUE(writeWav(soundFile, sound));
    QByteArray captured;
    QByteArray info;
    {
        auto program = startDesktop();
        ASSERT_TRUE(waitForMainWindow(*program).has_value()) << "no main window";
        ASSERT_TRUE(waitForCapture());
        QProcess* player = pulse.startPlay(soundFile);
        QString journal;
        ASSERT_TRUE(waitUntil([&] {
            for (const QString& n :
                 QDir(records()).entryList({".journal-*"}, QDir::Files | QDir::Hidden)) {
                const QString path = QDir(records()).filePath(n);
                if (!n.endsWith(".info") && QFileInfo(path).size() > 44 + 32000) {
                    journal = path;
                    return true;
                }
            }
            return false;
        })) << "no journal grew by a second of 16 kHz 16-bit sound";
        program->signal(SIGKILL);
        ASSERT_TRUE(program->waitForExit());
        player->waitForFinished(kSafetyMs);
        QFile j(journal);
        ASSERT_TRUE(j.open(QIODevice::ReadOnly));
        captured = j.readAll().mid(44);
        QFile i(journal + ".info");
        ASSERT_TRUE(i.open(QIODevice::ReadOnly));
        info = i.readAll();
    }
    EXPECT_TRUE(info.contains("rate=16000\nbits=16\n")) << info.toStdString();
    ASSERT_GE(captured.size(), 32000);

    auto again = startDesktop();
    const auto main = waitForMainWindow(*again);
    ASSERT_TRUE(main.has_value()) << "no main window after the kill";
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(again->waitForExit());
    EXPECT_EQ(again->exitCode(), 0) << again->err().toStdString();
    const QStringList files = QDir(records()).entryList({"*.wav"}, QDir::Files);
    ASSERT_EQ(files.size(), 1)
        << QDir(records()).entryList(QDir::AllEntries | QDir::Hidden).join(' ').toStdString();
    QFile f(QDir(records()).filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    EXPECT_TRUE(wav.mid(44).startsWith(captured)) << "the recovered file holds the journal's sound";
    EXPECT_TRUE(QDir(records()).entryList({".journal-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Stored values the program does not record in are said on standard error,
// as the other refused settings, and the defaults are used.
TEST_F(DesktopE2e, StoredFormatAndSoundNotRecordedInAreSaid) {
    home.writeSettings(
        "[General]\nMixerMode=0\nDeviceID=0\nRecordingFormat=mp3\nSampleRate=44100\n");
    auto program = startDesktop();
    const auto main = waitForMainWindow(*program);
    ASSERT_TRUE(main.has_value()) << "no main window";
    ASSERT_TRUE(waitForCapture());
    QString format;
    ASSERT_TRUE(pulse.pactl({"list", "source-outputs"}, &format));
    EXPECT_TRUE(format.contains("u8 1ch 8000Hz")) << format.toStdString();
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(program->waitForExit());
    EXPECT_EQ(program->exitCode(), 0);
    const QString err = program->err();
    EXPECT_TRUE(err.contains("RecordingFormat") && err.contains("mp3")) << err.toStdString();
    EXPECT_TRUE(err.contains("SampleRate 44100") && err.contains("SampleBits 8"))
        << err.toStdString();
    QSettings after(home.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(after.value("RecordingFormat").toString(), "mp3") << "left as stored";
    EXPECT_EQ(after.value("SampleRate").toString(), "44100");
}

// 16-bit little-endian samples: the highest.
int peak16(const QByteArray& pcm) {
    int peak = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(pcm[i]) |
                                            static_cast<uint8_t>(pcm[i + 1]) << 8);
        peak = std::max(peak, std::abs(int{v}));
    }
    return peak;
}

// What a tool prints on its standard output; empty when it failed.
QByteArray toolOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(kSafetyMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

class DesktopWideband : public DesktopE2e, public ::testing::WithParamInterface<const char*> {};

// Chosen in the settings (as the dialog stores it), 16 kHz 16-bit: a burst
// of speech played to the server becomes one recording in that format.
TEST_P(DesktopWideband, ABurstIsKeptAtSixteenKilohertzSixteenBits) {
    const QString format = GetParam();
    home.writeSettings(
        "[General]\nMixerMode=0\nDeviceID=0\nMStart=18000\nMStop=3000\n"
        "MBreak=1\nMCancel=1\nSampleRate=16000\nSampleBits=16\nRecordingFormat=" +
        format + "\n");
    QByteArray sound = silence(0.5);
    const Phrase burst =
        phrase("<speak>a burst of speech for the wideband recorder</speak>", sound);
    sound += silence(2);
    ASSERT_GE(peakLevel(burst.samples), kStartLevel + 2000);
    auto program = startDesktop();
    const auto main = waitForMainWindow(*program);
    ASSERT_TRUE(main.has_value()) << "no main window";
    ASSERT_TRUE(waitForCapture());
    QString stream;
    ASSERT_TRUE(pulse.pactl({"list", "source-outputs"}, &stream));
    EXPECT_TRUE(stream.contains("s16le 1ch 16000Hz")) << stream.toStdString();
    ASSERT_TRUE(play(sound, "burst"));
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(program->waitForExit());
    EXPECT_TRUE(program->exitedNormally());
    EXPECT_EQ(program->exitCode(), 0) << program->err().toStdString();

    const QStringList files = QDir(records()).entryList({"*." + format}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << QDir(records()).entryList(QDir::Files).join(' ').toStdString();
    const QString path = QDir(records()).filePath(files[0]);
    QByteArray samples;
    if (format == "wav") {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray header = f.read(44);
        ASSERT_EQ(header.size(), 44);
        EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 22), 1) << "one channel";
        EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 24), 16000u);
        EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 34), 16);
        samples = wavData(path);
        EXPECT_EQ(samples.size(), f.size() - 44);
    } else {
        EXPECT_EQ(
            toolOutput("metaflac", {"--show-sample-rate", "--show-bps", "--show-channels", path}),
            QByteArray("16000\n16\n1\n"));
        samples = toolOutput("flac", {"-d", "-s", "-c", "--force-raw-format", "--endian=little",
                                      "--sign=signed", path});
    }
    // The burst itself: at least as long as its loud part, and loud.
    const int loudFrames = burst.lastLoud() - burst.trigger();
    EXPECT_GE(samples.size(), 2 * 2 * loudFrames) << "16000 Hz, 2 bytes a sample";
    EXPECT_GE(peak16(samples), kStartLevel);
    // Chosen values stay as stored; nothing else is added.
    QSettings after(home.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(after.value("SampleRate").toString(), "16000");
    EXPECT_EQ(after.value("SampleBits").toString(), "16");
    EXPECT_EQ(after.value("RecordingFormat").toString(), format);
}

INSTANTIATE_TEST_SUITE_P(Formats, DesktopWideband, ::testing::Values("wav", "flac"));

}  // namespace
