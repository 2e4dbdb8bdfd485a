// Real capture through ALSA from a private PulseAudio server: speech played
// into a null sink comes back through the recorder, buffer by buffer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "audio/Audio.h"
#include "audio/platform/alsa/AlsaWave.h"
#include "audio/platform/sim/SimMixer.h"
#include "tests/support/PulseServer.h"

namespace {

constexpr int kSafetyMs = 30000;  // only stops a broken run from hanging

// The level of one channel's buffer: (largest sample - 128) * 256.
int level(const uint8_t* p, int n) {
    const uint8_t top = n ? *std::max_element(p, p + n) : 128;
    return (top - 128) * 256;
}

struct Buffer {
    int slot;
    int size;
    int leftLevel;
    int rightLevel;
    bool speaking;  // arrived while speech was being played
    qint64 ms;      // when it arrived
};

class EngineAlsa : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse_.ok()) << pulse_.error().toStdString();
        audio_ = std::make_unique<TAudio>(waves_, mixers_);
        audio_->setAudioDeviceID(0);
        audio_->Player().setChannels(TChannels::Stereo);
        audio_->Player().setSampleRate(8000);
        audio_->Recorder().setNoSamples(500);
        audio_->Recorder().setSplitChannels(true);
        audio_->OnRecord = [this](TAudio*, uint8_t* lp, uint8_t* rp, uint16_t n) {
            int slot = -1;
            for (int s = 0; s < TAudioSettings::kSlots; ++s) {
                if (audio_->Recorder().header(s)->data == lp) {
                    slot = s;
                }
            }
            got_.push_back(
                {slot, n, level(lp, n), rp ? level(rp, n) : -1, speaking_, clock_.elapsed()});
            if (onBuffer_) {
                onBuffer_();
            }
        };
        clock_.start();
    }

    void TearDown() override {
        if (audio_) {
            audio_->Recorder().Stop();
        }
    }

    // Runs the event loop until `done` says so (checked after each buffer).
    void runUntil(const std::function<bool()>& done) {
        QEventLoop loop;
        onBuffer_ = [&] {
            if (done()) {
                loop.quit();
            }
        };
        QTimer::singleShot(kSafetyMs, &loop, &QEventLoop::quit);
        if (!done()) {
            loop.exec();
        }
        onBuffer_ = nullptr;
    }

    mgtest::PulseServer pulse_;
    wave::alsa::AlsaWaveSystem waves_;
    mixer::SimMixerSystem mixers_;
    std::unique_ptr<TAudio> audio_;
    std::vector<Buffer> got_;
    bool speaking_ = false;
    QElapsedTimer clock_;
    std::function<void()> onBuffer_;
};

TEST_F(EngineAlsa, DefaultDeviceComesFirst) {
    ASSERT_GE(waves_.waveInCount(), 1u);
    std::string name;
    ASSERT_EQ(waves_.waveInCaps(0, name), 0u);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(QString::fromStdString(name).size(), 31);
    EXPECT_EQ(waves_.waveInCaps(waves_.waveInCount(), name), wave::MMSYSERR_BADDEVICEID);
    audio_->setAudioDeviceID(static_cast<int>(waves_.waveInCount()));
    EXPECT_FALSE(audio_->Recorder().Start());
    EXPECT_EQ(audio_->ErrorText(), "不能打开录音输入设备： 设备号超出范围。");
}

TEST_F(EngineAlsa, CapturesSpeechInFullBuffersInSlotOrder) {
    QTemporaryDir dir;
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    QString error;
    ASSERT_TRUE(mgtest::PulseServer::makeSpeech(
        QStringLiteral("one two three four, the recorder is listening"), speech, &error))
        << error.toStdString();

    ASSERT_TRUE(audio_->Recorder().Start()) << audio_->ErrorText().toStdString();
    // Silence first: the sink's monitor gives the zero level.
    runUntil([&] { return got_.size() >= 8; });
    ASSERT_GE(got_.size(), 8u);
    const size_t silent = got_.size();

    speaking_ = true;
    QProcess* player = pulse_.startPlay(speech);
    QEventLoop wait;
    QObject::connect(player, &QProcess::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(kSafetyMs, &wait, &QEventLoop::quit);
    if (player->state() != QProcess::NotRunning) {
        wait.exec();
    }
    ASSERT_EQ(player->exitCode(), 0);
    speaking_ = false;
    const size_t spoken = got_.size();
    runUntil([&] { return got_.size() >= spoken + 4; });
    ASSERT_TRUE(audio_->Recorder().Stop()) << audio_->ErrorText().toStdString();

    ASSERT_GE(got_.size(), 40u);
    for (size_t i = 0; i < got_.size(); ++i) {
        ASSERT_EQ(got_[i].size, 500) << "buffer " << i;
        ASSERT_EQ(got_[i].slot, static_cast<int>(i % 4)) << "buffer " << i;
    }
    // About 16 buffers a second (500 frames at 8000 Hz), counted over the
    // whole run after the first buffer.
    const double seconds = (got_.back().ms - got_.front().ms) / 1000.0;
    ASSERT_GT(seconds, 1.5);
    const double perSecond = (got_.size() - 1) / seconds;
    EXPECT_GE(perSecond, 10.0);
    EXPECT_LE(perSecond, 22.0);

    int silentTop = 0;
    for (size_t i = 0; i < silent; ++i) {
        silentTop = std::max({silentTop, got_[i].leftLevel, got_[i].rightLevel});
    }
    EXPECT_LE(silentTop, 512);
    int loud = 0;
    for (size_t i = silent; i < spoken; ++i) {
        if (got_[i].leftLevel >= 8000 && got_[i].rightLevel >= 8000) {
            ++loud;
        }
    }
    // The speech lasts a few seconds; a good part of it is loud.
    EXPECT_GE(loud, 8) << "of " << spoken - silent << " buffers while speaking";
}

TEST_F(EngineAlsa, ServerGoneEndsCaptureAndTellsTheOwner) {
    QStringList lost;
    audio_->OnDeviceLost = [&](const QString& text) { lost << text; };
    ASSERT_TRUE(audio_->Recorder().Start()) << audio_->ErrorText().toStdString();
    runUntil([&] { return got_.size() >= 4; });
    ASSERT_GE(got_.size(), 4u);

    pulse_.kill();
    QEventLoop loop;
    audio_->OnDeviceLost = [&](const QString& text) {
        lost << text;
        loop.quit();
    };
    QTimer::singleShot(kSafetyMs, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(lost.size(), 1);
    EXPECT_TRUE(lost[0].startsWith(QStringLiteral("录音设备已断开： "))) << lost[0].toStdString();
    EXPECT_FALSE(audio_->Recorder().isOpen());
    EXPECT_EQ(audio_->ErrorText(), lost[0]);
    EXPECT_TRUE(audio_->Recorder().Stop());
    EXPECT_EQ(audio_->ErrorText(), "录音机已经关闭");
    // With no server a new start fails with a text instead of hanging.
    EXPECT_FALSE(audio_->Recorder().Start());
    EXPECT_TRUE(audio_->ErrorText().startsWith(QStringLiteral("不能打开录音输入设备")))
        << audio_->ErrorText().toStdString();
}

TEST_F(EngineAlsa, StopReturnsRightAfterTheServerIsKilled) {
    ASSERT_TRUE(audio_->Recorder().Start()) << audio_->ErrorText().toStdString();
    runUntil([&] { return got_.size() >= 2; });
    pulse_.kill();
    EXPECT_TRUE(audio_->Recorder().Stop()) << audio_->ErrorText().toStdString();
    EXPECT_FALSE(audio_->Recorder().isOpen());
}

// The main thread stalls for longer than the device can hold: sound is
// lost, but capture goes on in slot order.
TEST_F(EngineAlsa, CaptureSurvivesAStalledMainThread) {
    ASSERT_TRUE(audio_->Recorder().Start()) << audio_->ErrorText().toStdString();
    runUntil([&] { return got_.size() >= 2; });
    QThread::msleep(600);  // longer than the four slots last (250 ms)
    const size_t before = got_.size();
    runUntil([&] { return got_.size() >= before + 12; });
    ASSERT_GE(got_.size(), before + 12);
    for (size_t i = 0; i < got_.size(); ++i) {
        ASSERT_EQ(got_[i].size, 500) << "buffer " << i;
        ASSERT_EQ(got_[i].slot, static_cast<int>(i % 4)) << "buffer " << i;
    }
    EXPECT_TRUE(audio_->Recorder().isOpen());
    EXPECT_TRUE(audio_->Recorder().Stop());
}

}  // namespace
