// Live recording without a window: the program captures through ALSA from a
// private PulseAudio server while spoken words play into its null sink, and
// a stop signal finishes what is running and saves the library.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>

#include "library/Library.h"
#include "library/LibraryVolumes.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/PulseServer.h"

namespace {

constexpr int kSafetyMs = 60000;  // only stops a broken run from hanging

// The right channel records speech (one recording per phrase: a pause of
// more than a second ends it); the left one starts on silence and runs for
// the longest Break the settings allow (10 s of silence), so it is running
// whenever the stop signal comes.
constexpr char kSettings[] =
    "[General]\nMixerMode=1\n"
    "LStart=0\nLStop=0\nLBreak=10\nLCancel=1\n"
    "RStart=8000\nRStop=2000\nRBreak=1\nRCancel=1\n";

class LiveRun : public ::testing::Test, public mgtest::LiveProgram {
protected:
    mgtest::PulseServer pulse;
    QTemporaryDir dir;

    LiveRun() : LiveProgram(kSafetyMs) {}

    QString recs() const { return dir.filePath("recs"); }

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(mgtest::writeSettingsFile(dir.filePath("config"), settingsText()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // PULSE_SERVER
        env.insert("LC_ALL", "C");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        program.setProcessEnvironment(env);
        program.start(MG_PROGRAM,
                      QStringList{"--headless", "--records", recs()} + extraArguments());
        ASSERT_TRUE(program.waitForStarted(kSafetyMs));
        ASSERT_TRUE(waitForRecording())
            << lines.join('\n').toStdString() << program.readAllStandardError().toStdString();
    }

    static int count(const QStringList& l, const QString& part) {
        return static_cast<int>(
            std::count_if(l.begin(), l.end(), [&](const QString& s) { return s.contains(part); }));
    }

    virtual QStringList extraArguments() { return {}; }
    virtual QByteArray settingsText() { return kSettings; }

    void TearDown() override { killProgram(); }

    QString speech(const QString& ssml) {
        return mgtest::speak(dir.filePath(QString("speech%1.wav").arg(++speeches_)), ssml);
    }

    void stopWith(int signalNumber) {
        ::kill(static_cast<pid_t>(program.processId()), signalNumber);
        ASSERT_TRUE(program.waitForFinished(kSafetyMs));
        readLines();
        lines << QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private:
    int speeches_ = 0;
};

TEST_F(LiveRun, SpokenPhrasesBecomeRecordingsAndSigtermKeepsTheRunningOne) {
    ASSERT_TRUE(
        pulse.play(speech("<speak>the first phrase for the recorder"
                          "<break time=\"3000ms\"/>and here is the second one</speak>")));
    ASSERT_TRUE(waitFor([](const QStringList& l) { return count(l, "\tright\t") >= 2; }))
        << lines.join('\n').toStdString();
    stopWith(SIGTERM);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(count(lines, "\tright\t"), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(count(lines, "\tleft\t"), 1) << "the left recording was finished by the signal";
    EXPECT_TRUE(lines.last().startsWith("3 recordings kept in ")) << lines.last().toStdString();

    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    ASSERT_EQ(library.entries().size(), 3u);
    int right = 0;
    for (const LibraryEntry& e : library.entries()) {
        const QString channel = e.text(LibraryEntry::Channel);
        right += channel == QString::fromUtf8("右");
        const QByteArray wav = wavtest::readFile(library.recordingPath(e.text(0)));
        ASSERT_GE(wav.size(), 44) << e.text(0).toStdString();
        EXPECT_EQ(wav.left(4), "RIFF");
        const uint32_t n = wavtest::le32At(wav, 40);
        EXPECT_EQ(wav.size(), 44 + static_cast<qsizetype>(n));
        if (channel == QString::fromUtf8("右")) {
            // A phrase of speech and the second of quiet that ended it, at least.
            EXPECT_GT(n, 8000u);
            int peak = 0;
            for (char c : wav.mid(44)) {
                peak = std::max(peak, int(static_cast<uint8_t>(c)));
            }
            EXPECT_GT(peak, 128 + 8000 / 256) << "the speech is in the file";
        }
    }
    EXPECT_EQ(right, 2);
}

TEST_F(LiveRun, SigintFinishesTheRecordingsInProgress) {
    // Once the right channel's phrase is kept, SIGINT finishes and keeps the
    // left recording that has run since the start.
    ASSERT_TRUE(pulse.play(speech("<speak>one short phrase</speak>")));
    ASSERT_TRUE(waitFor([](const QStringList& l) { return count(l, "\tright\t") >= 1; }));
    stopWith(SIGINT);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(count(lines, "\tleft\t"), 1) << lines.join('\n').toStdString();
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    EXPECT_EQ(library.entries().size(), 2u);
}

// The right channel's minimum is 100 s: every phrase is dropped, and said.
class LiveRunLongMinimum : public LiveRun {
protected:
    QByteArray settingsText() override {
        return QByteArray(kSettings).replace("RCancel=1\n", "RCancel=100\n");
    }
};

TEST_F(LiveRunLongMinimum, EachDroppedRecordingIsSaidAndCounted) {
    ASSERT_TRUE(pulse.play(speech("<speak>one short phrase</speak>")));
    QString err;
    QDeadlineTimer safety(kSafetyMs);
    while (!err.contains("not kept") && !safety.hasExpired() &&
           program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        err += QString::fromUtf8(program.readAllStandardError());
    }
    stopWith(SIGTERM);
    err += QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    const QRegularExpression line(
        "^not kept: the right channel recording started at \\d{4}-\\d\\d-\\d\\d "
        "\\d\\d:\\d\\d:\\d\\d lasted 00:00:0\\d, shorter than the minimum 00:01:40$",
        QRegularExpression::MultilineOption);
    EXPECT_EQ(err.count(line), 1) << err.toStdString();
    EXPECT_EQ(count(lines, "\tright\t"), 0) << lines.join('\n').toStdString();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("1 recording kept in "))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), "1 dropped as shorter than 00:01:40");
}

// A lost SSH session (SIGHUP) or Ctrl+\\ (SIGQUIT) ends the run as SIGTERM
// does: the running recording is kept and the folder's claim given back.
// The right channel records one long phrase and waits ten quiet seconds
// before it ends, so it is running whenever the stop signal comes.
class LiveStopSignal : public LiveRun, public ::testing::WithParamInterface<int> {
protected:
    QByteArray settingsText() override {
        return "[General]\nMixerMode=1\nLeftChannelDisable=1\n"
               "RStart=8000\nRStop=2000\nRBreak=10\nRCancel=1\n";
    }
};

TEST_P(LiveStopSignal, FinishesSavesAndExitsNormally) {
    pulse.startPlay(
        speech("<speak>a long phrase for the recorder, spoken on and on without a "
               "pause, so that it is still being recorded when the stop comes</speak>"));
    // Once a second and a half of speech is in the right journal (past the
    // one-second minimum).
    ASSERT_TRUE(waitForJournal(recs(), ".journal-right-", 44 + 12000));
    stopWith(GetParam());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(count(lines, "\tright\t"), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().startsWith("1 recording kept in ")) << lines.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(recs()).filePath(".morrigalstane.lock")));
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    EXPECT_EQ(library.entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveStopSignal, ::testing::Values(SIGHUP, SIGQUIT),
                         [](const auto& info) {
                             return std::string(info.param == SIGHUP ? "Hangup" : "Quit");
                         });

// A full library (65,535 entries, each with its file): the first phrase
// kept closes it as a volume, and the run goes on in a fresh list.
class LiveRunFullLibrary : public LiveRun {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(recs()));
        const QByteArray header = wavtest::wavFile(1, 8, 8000, QByteArray());
        Library full(recs());
        for (int i = 0; i < Library::kMaxEntries; ++i) {
            const QString name = QStringLiteral("old%1.wav").arg(i);
            ASSERT_TRUE(wavtest::writeFile(QDir(recs()).filePath(name), header));
            full.AddEntry(name, "2024-05-01", "08:00:00", "00:00:01", 1);
        }
        ASSERT_TRUE(full.SaveDatabase());
        LiveRun::SetUp();
    }
    QByteArray settingsText() override {
        return "[General]\nMixerMode=1\nLeftChannelDisable=1\n"
               "RStart=8000\nRStop=2000\nRBreak=1\nRCancel=1\n";
    }
};

TEST_F(LiveRunFullLibrary, TheFirstRecordingClosesAVolumeAndIsListedInAFreshLibrary) {
    ASSERT_TRUE(pulse.play(speech("<speak>a phrase for a full library</speak>")));
    ASSERT_TRUE(waitFor([](const QStringList& l) { return count(l, "\tright\t") >= 1; }))
        << lines.join('\n').toStdString();
    stopWith(SIGTERM);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    const auto found = volumes::find(recs());
    ASSERT_EQ(found.size(), 1u) << err.toStdString();
    EXPECT_EQ(found[0].fileName, "database-20240501-20240501.dat");
    // LC_ALL=C: the program speaks English.
    EXPECT_EQ(err.count("library volume closed: 65535 entries kept in " +
                        QDir(recs()).filePath(found[0].fileName) + "; a new library starts"),
              1)
        << err.toStdString();
    Library volume(recs(), found[0].fileName);
    ASSERT_TRUE(volume.LoadDatabase());
    EXPECT_EQ(volume.entries().size(), size_t{Library::kMaxEntries});
    EXPECT_EQ(volume.entries().back().text(LibraryEntry::FileName), "old65534.wav");
    Library fresh(recs());
    ASSERT_TRUE(fresh.LoadDatabase());
    ASSERT_EQ(fresh.entries().size(), 1u);
    const QString name = fresh.entries()[0].text(LibraryEntry::FileName);
    EXPECT_EQ(fresh.entries()[0].text(LibraryEntry::Channel), QString::fromUtf8("右"));
    EXPECT_TRUE(lines.join('\n').contains(name)) << lines.join('\n').toStdString();
    EXPECT_GT(wavtest::readFile(fresh.recordingPath(name)).size(), 44 + 8000);
}

TEST_F(LiveRun, RecordingsOfAKilledRunAreRecoveredAtTheNextStart) {
    pulse.startPlay(
        speech("<speak>a long phrase for the recorder, spoken on and on without a "
               "pause, so that it is still being recorded when the program is "
               "killed</speak>"));
    // What reached the files before the kill.
    const std::vector<QByteArray> captured = killWhileRightRecords(recs(), pulse);
    ASSERT_EQ(captured.size(), 2u) << "one journal per channel";

    lines.clear();
    program.start(MG_PROGRAM, {"--headless", "--records", recs()});
    ASSERT_TRUE(waitForRecording());
    stopWith(SIGTERM);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("recovered 2 recordings interrupted at ")) << err.toStdString();
    EXPECT_TRUE(mgtest::journalFiles(recs()).isEmpty());

    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    for (const QByteArray& samples : captured) {
        bool found = false;
        for (const LibraryEntry& e : library.entries()) {
            const QByteArray wav = wavtest::readFile(library.recordingPath(e.text(0)));
            if (wav.mid(44) != samples) {
                continue;
            }
            found = true;
            EXPECT_EQ(wavtest::le32At(wav, 4), static_cast<uint32_t>(wav.size() - 8));
            EXPECT_EQ(wavtest::le32At(wav, 40), static_cast<uint32_t>(wav.size() - 44));
        }
        EXPECT_TRUE(found) << "a recording holds all " << samples.size() << " captured samples";
    }
    int peak = 0;
    for (char c : captured[1]) {  // the right channel's ("journal-right" sorts after "-left")
        peak = std::max(peak, int(static_cast<uint8_t>(c)));
    }
    EXPECT_GT(peak, 128 + 8000 / 256) << "the speech is in the recovered recording";
}

// Half a second of pre-roll and a command that logs its arguments.
class LivePreRoll : public LiveRun {
protected:
    QStringList extraArguments() override {
        const QString logger = dir.filePath("logger.sh");
        wavtest::writeFile(logger, "#!/bin/sh\nlog=\"$1\"; shift\necho \"$*\" >> \"$log\"\n");
        QFile::setPermissions(logger, QFile::permissions(logger) | QFileDevice::ExeOwner);
        return {"--pre-roll", "0.5", "--on-recording", logger + " " + dir.filePath("args.log")};
    }
};

// Captured sound, so the samples are unknown; but nothing before the trigger
// reached the start level, and the buffer that did starts right after the
// pre-roll: the first loud sample of the first phrase's recording lies in the
// 500 samples after its first 4000 (0.5 s). The second phrase may have less
// pre-roll (only what came after the first recording ended), never more.
TEST_F(LivePreRoll, PhrasesBeginHalfASecondBeforeTheTriggerAndTheCommandRunsForEach) {
    const QString first = speech(
        "<speak>the first phrase for the recorder"
        "<break time=\"3000ms\"/>and here is the second one</speak>");
    // The sound server delivers nothing while its sink idles: a second of
    // silence first, so that more than the pre-roll has been captured.
    const QString silence = dir.filePath("silence.wav");
    ASSERT_TRUE(
        wavtest::writeFile(silence, wavtest::wavFile(1, 8, 8000, QByteArray(8000, '\x80'))));
    ASSERT_TRUE(pulse.play(silence));
    ASSERT_TRUE(pulse.play(first));
    ASSERT_TRUE(waitFor([](const QStringList& l) { return count(l, "\tright\t") >= 2; }))
        << lines.join('\n').toStdString();
    stopWith(SIGTERM);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    constexpr int kStartPeak = 128 + (8000 + 255) / 256;  // RStart=8000
    Library library(recs());
    ASSERT_TRUE(library.LoadDatabase());
    ASSERT_EQ(library.entries().size(), 3u);
    const QString log = QString::fromUtf8(wavtest::readFile(dir.filePath("args.log")));
    int right = 0;  // in the order they were kept
    for (const LibraryEntry& e : library.entries()) {
        const QString path = QDir(recs()).absoluteFilePath(e.text(0));
        EXPECT_TRUE(log.contains(path + " ")) << log.toStdString();
        if (e.text(LibraryEntry::Channel) != QString::fromUtf8("右")) {
            continue;
        }
        const QByteArray samples = wavtest::readFile(path).mid(44);
        const auto loud = std::find_if(samples.begin(), samples.end(),
                                       [](char c) { return uint8_t(c) >= kStartPeak; });
        const auto firstLoud = static_cast<int>(loud - samples.begin());
        if (++right == 1) {
            EXPECT_GE(firstLoud, 4000) << e.text(0).toStdString();
        }
        EXPECT_LT(firstLoud, 4500) << e.text(0).toStdString();
    }
    EXPECT_EQ(right, 2);
    EXPECT_EQ(log.count(" right "), 2) << log.toStdString();
    EXPECT_EQ(log.count(" left "), 1) << log.toStdString();
}

TEST(LiveDevices, ListAndRefuseDevicesThatCannotBeUsed) {
    mgtest::PulseServer pulse;
    ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    QProcess list;
    list.setProcessEnvironment(env);
    list.start(MG_PROGRAM, {"--list-devices"});
    ASSERT_TRUE(list.waitForFinished(kSafetyMs));
    EXPECT_EQ(list.exitCode(), 0);
    const QStringList devices =
        QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(devices.size(), 1);
    for (int i = 0; i < devices.size(); ++i) {
        EXPECT_TRUE(devices[i].startsWith(QString::number(i) + "\t")) << devices[i].toStdString();
        EXPECT_GT(devices[i].size(), 2);
    }

    QProcess refused;
    refused.setProcessEnvironment(env);
    refused.start(MG_PROGRAM, {"--headless", "--records", dir.filePath("recs"), "--device",
                               QString::number(devices.size())});
    ASSERT_TRUE(refused.waitForFinished(kSafetyMs));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.readAllStandardError().contains("cannot be used"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("recs")));
}

}  // namespace
