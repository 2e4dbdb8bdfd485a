// The modes without a window on the same sound: live from a PulseAudio null
// sink while the sound plays (--headless), and from the same sound as a WAV
// file (--input) must keep the same recordings.
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>

#include "tests/e2e/E2eChecks.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eSession.h"
#include "tests/support/PulseServer.h"

namespace {

using namespace e2e;

// Short breaks and minimum lengths, so a short sound holds several cases.
constexpr char kSettings[] =
    "[General]\nMixerMode=1\nDeviceID=0\n"
    "LStart=18000\nLStop=3000\nLBreak=1\nLCancel=2\n"
    "RStart=18000\nRStop=3000\nRBreak=1\nRCancel=2\n";

// The live and the file recordings of one phrase differ only where the
// buffers fall: live, the first buffer begins anywhere in the sound, so the
// start may differ by up to one buffer and so may the end; the live clock is
// read when a buffer is handled, which may move the end by one more buffer.
constexpr int kTolerance = 3 * kBufferFrames;

class HeadlessE2e : public ::testing::Test {
protected:
    mgtest::PulseServer pulse;
    UserHome home;
    QTemporaryDir work;

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(home.ok() && work.isValid());
        home.writeSettings(kSettings);
    }

    QByteArray say(const char* ssml) {
        QString error;
        const QByteArray s = speak(QString::fromUtf8(ssml), work.path(), &error);
        EXPECT_FALSE(s.isEmpty()) << error.toStdString();
        return s;
    }
};

int countLines(const QString& text, const QString& part) {
    return static_cast<int>(text.split('\n').filter(part).size());
}

TEST_F(HeadlessE2e, LiveCaptureAndFileInputKeepTheSameRecordings) {
    // Left: two phrases and, between them, a word too short to keep. Right:
    // one phrase that overlaps the left side's word.
    QByteArray left = silence(0.5);
    const QByteArray first = say("<speak>the first phrase on the left side</speak>");
    left += first + silence(2.5);
    const QByteArray word = say("<speak>yes</speak>");
    left += word + silence(2.5);
    const QByteArray second = say("<speak>and the second phrase on the left</speak>");
    left += second + silence(2.5);
    QByteArray right = silence(0.5 + first.size() / double(kRate) + 0.5);
    right += say("<speak>meanwhile the right side says something else</speak>");
    right += silence(2.5);
    ASSERT_GE(peakLevel(word), 18000 + 2000) << "the word is dropped for its length alone";
    const QString scene = work.filePath("scene.wav");
    ASSERT_TRUE(writeWav(scene, left, &right));
    const QByteArray sceneLeft = left + silence(double(right.size() - left.size()) / kRate);

    // From the file.
    const QString fromFile = home.path("from-file");
    const QDateTime fileStart = QDateTime::fromString("2024-05-17 14:03:27", "yyyy-MM-dd HH:mm:ss");
    Program input(home.env(nullptr, nullptr));
    ASSERT_TRUE(
        input.start({"--input", scene, "--records", fromFile, "--start", "2024-05-17 14:03:27"}));
    ASSERT_TRUE(input.waitForExit());
    EXPECT_EQ(input.exitCode(), 0) << input.err().toStdString();
    const std::vector<Kept> file =
        keptRecordings(fromFile, sceneLeft, right, fileStart, fileStart.addSecs(60));

    // Live, while the same file plays into the sink.
    const QString live = home.path("live");
    Program headless(home.env(nullptr, &pulse));
    const QDateTime liveStart = QDateTime::currentDateTime();
    ASSERT_TRUE(headless.start({"--headless", "--records", live}));
    ASSERT_TRUE(headless.waitForOutput([](const QString& out, const QString&) {
        return out.contains("recording from device") || out.contains("正在从设备");
    })) << headless.err().toStdString();
    QProcess* player = pulse.startPlay(scene);
    ASSERT_TRUE(player->waitForFinished(3 * kSafetyMs));
    ASSERT_TRUE(headless.waitForOutput([&](const QString& out, const QString&) {
        return countLines(out, "\tleft\t") + countLines(out, "\tright\t") >= int(file.size());
    })) << headless.out().toStdString()
        << headless.err().toStdString();
    headless.signal(SIGTERM);
    ASSERT_TRUE(headless.waitForExit());
    EXPECT_EQ(headless.exitCode(), 0) << headless.err().toStdString();
    const std::vector<Kept> captured =
        keptRecordings(live, sceneLeft, right, liveStart, QDateTime::currentDateTime());

    // Two on the left, one on the right; the short word is in neither.
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0].entry[3], kLeftText);
    EXPECT_EQ(file[1].entry[3], kRightText);
    EXPECT_EQ(file[2].entry[3], kLeftText);
    ASSERT_EQ(captured.size(), file.size()) << headless.out().toStdString();
    for (size_t i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(file[i].name.toStdString() + " / " + captured[i].name.toStdString());
        EXPECT_EQ(captured[i].entry[3], file[i].entry[3]);
        EXPECT_NEAR(captured[i].start(), file[i].start(), kBufferFrames);
        EXPECT_NEAR(captured[i].samples.size(), file[i].samples.size(), kTolerance);
        EXPECT_GE(file[i].samples.size(), 2 * kRate);
    }
    const int wordAt = static_cast<int>(first.size()) + int(0.5 * kRate) + int(2.5 * kRate);
    for (const Kept& k : file) {
        EXPECT_FALSE(k.entry[3] == kLeftText && k.start() >= wordAt - kRate &&
                     k.start() < wordAt + word.size())
            << "the short word was kept";
    }
    // The file input names its recordings from the given start and the place
    // in the file: the first phrase starts within its first second.
    EXPECT_EQ(file[0].name.left(15), QString("20240517-140327"));
}

}  // namespace
