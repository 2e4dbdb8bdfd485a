// The recorder's settings read, applied and written in one place: what the
// desktop writes reads back the same, an option wins over its setting, and
// the controller ends up as the flags say.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/settings/RecorderSettings.h"
#include "app/settings/SettingsStore.h"
#include "tests/recording/RecordingRig.h"
#include "tests/support/TestFiles.h"

namespace {

// Round trip: values written to a store read back equal from the same store.
TEST(RecorderSettings, WhatTheDesktopWritesReadsBackTheSame) {
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    RecorderSettings written;
    written.stereo = false;
    written.deviceId = 3;
    // Index 0 is the left slot and index 1 the right, as the controller test below shows.
    written.disabled = {false, true};
    written.manual = {true, false};
    written.thresholds.LStart = 20000;
    written.thresholds.MCancel = 25;
    written.preRollMs = 1500;
    written.write(store);

    const RecorderSettings read = RecorderSettings::read(store);
    // stereo and deviceId are optional, and once written they read back as set values.
    EXPECT_EQ(read.stereo, std::optional<bool>(false));
    EXPECT_EQ(read.deviceId, std::optional<int32_t>(3));
    EXPECT_EQ(read.disabled, written.disabled);
    EXPECT_EQ(read.manual, written.manual);
    // All 12 thresholds are compared, including those left at their defaults, so a value lost or
    // moved between keys is caught.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(read.thresholds.at(i), written.thresholds.at(i)) << i;
    }
    EXPECT_EQ(read.preRollMs, 1500);
    // No stored value was outside its key's range.
    EXPECT_TRUE(store.takeRefusals().empty());
}

TEST(RecorderSettings, MissingValuesAreTheFirstRunsAndPreRollStaysUnwritten) {
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    // An empty store gives the first-run values: optionals unset, numbers zero, text empty.
    const RecorderSettings first = RecorderSettings::read(store);
    EXPECT_FALSE(first.stereo);
    EXPECT_FALSE(first.deviceId);
    EXPECT_EQ(first.preRollMs, 0);
    EXPECT_TRUE(first.onRecording.isEmpty());
    EXPECT_FALSE(first.sortableNames);
    EXPECT_EQ(first.retention, RetentionValues{});
    // Writing first-run values leaves out PreRollMs when it is 0, while MixerMode is still written
    // as "1".
    first.write(store);
    EXPECT_FALSE(store.contains(QStringLiteral("PreRollMs")));
    EXPECT_EQ(store.text(QStringLiteral("MixerMode")), QStringLiteral("1"));
}

TEST(RecorderSettings, AnOptionWinsOverItsSetting) {
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    store.setNumber(QStringLiteral("PreRollMs"), 2000);
    store.setText(QStringLiteral("OnRecording"), QStringLiteral("stored-command"));
    // FileNames "iso" reads as sortable names, and "locale" reads as not sortable.
    store.setText(QStringLiteral("FileNames"), QStringLiteral("iso"));
    store.setNumber(QStringLiteral("KeepDays"), 30);
    store.setNumber(QStringLiteral("KeepGB"), 5);

    const RecorderSettings stored = RecorderSettings::read(store);
    EXPECT_EQ(stored.preRollMs, 2000);
    EXPECT_EQ(stored.onRecording, QStringLiteral("stored-command"));
    EXPECT_TRUE(stored.sortableNames);
    // Only KeepDays and KeepGB are stored here, so the third field reads 0 and the fourth reads
    // true when nothing is stored for it.
    EXPECT_EQ(stored.retention, (RetentionValues{30, 5, 0, true}));

    SettingOverrides given;
    given.preRollMs = 500;
    given.onRecording = QStringLiteral("given-command");
    given.fileNames = QStringLiteral("locale");
    given.keepDays = 7;
    // keepCommented = 0 turns the fourth field false; KeepGB is not given, so 5 still comes from
    // the store.
    given.keepCommented = 0;
    const RecorderSettings r = RecorderSettings::read(store, given);
    EXPECT_EQ(r.preRollMs, 500);
    EXPECT_EQ(r.onRecording, QStringLiteral("given-command"));
    EXPECT_FALSE(r.sortableNames);
    EXPECT_EQ(r.retention, (RetentionValues{7, 5, 0, false}));
}

// A disabled slot keeps its manual mode for when it is enabled again.
TEST(RecorderSettings, FlagsAndValuesReachTheController) {
    RecordingRig rig;
    RecorderSettings s;
    s.disabled = {false, true};
    s.manual = {true, true};
    s.thresholds.RStart = 12345;
    s.preRollMs = 3000;
    // applyTo copies the flags and values onto the controller, which updates the rig's view.
    s.applyTo(rig.c);
    EXPECT_FALSE(rig.c.slot(Slot::Left).disabled);
    EXPECT_TRUE(rig.c.slot(Slot::Left).manual);
    // The left slot is manual and enabled, so its button shows. The right slot is disabled, so its
    // controls are off while its manual flag is kept.
    EXPECT_TRUE(rig.view.button[0].visible);
    EXPECT_TRUE(rig.c.slot(Slot::Right).disabled);
    EXPECT_TRUE(rig.c.slot(Slot::Right).manual);
    EXPECT_FALSE(rig.view.controlsEnabled[1]);
    EXPECT_EQ(rig.c.thresholds.RStart, 12345);
    EXPECT_EQ(rig.c.preRollMs(), 3000);
}

// The format and the sound: each option instead of its setting; a word or
// a pair the program does not record in is refused with what is used instead.
struct SoundAndFormat {
    // Lines added after "[General]\n" in the settings file.
    const char* stored;  // settings file lines
    // Overrides given as options; an empty optional leaves the stored value in force.
    SettingOverrides given;
    RecordingFormat::Kind kind;
    int opusKbps;
    SampleFormat sound;
    // Space-separated words that must all appear in the single refusal line.
    const char* refusedNames;  // in the refusal line, "" for none
};

// Lets gtest print a failing case by its settings lines rather than its raw bytes.
void PrintTo(const SoundAndFormat& c, std::ostream* os) {
    *os << c.stored;
}

class RecorderSettingsSound : public ::testing::TestWithParam<SoundAndFormat> {};

TEST_P(RecorderSettingsSound, OptionsWinAndUnknownValuesFallBack) {
    const SoundAndFormat& c = GetParam();
    QTemporaryDir dir;
    QFile file(dir.filePath("s.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("[General]\n") + c.stored);
    file.close();
    SettingsStore store(dir.filePath("s.ini"));
    const RecorderSettings r = RecorderSettings::read(store, c.given);
    EXPECT_EQ(r.format.kind, c.kind);
    EXPECT_EQ(r.format.opusKbps, c.opusKbps);
    EXPECT_EQ(r.sound, c.sound);
    // An empty C string means no refusal is expected.
    if (*c.refusedNames == 0) {
        EXPECT_TRUE(r.refused.isEmpty()) << r.refused.join('\n').toStdString();
    } else {
        ASSERT_EQ(r.refused.size(), 1);
        for (const QString& name : QString::fromLatin1(c.refusedNames).split(' ')) {
            EXPECT_TRUE(r.refused[0].contains(name)) << r.refused[0].toStdString();
        }
    }
    // These refusals are RecorderSettings' own; each value here fits its key's range, so the store
    // refuses nothing.
    EXPECT_TRUE(store.takeRefusals().empty());
}

// std::nullopt leaves that setting to the file.
SettingOverrides givenSound(std::optional<QString> format, std::optional<int> kbps,
                            std::optional<int> rate, std::optional<int> bits) {
    SettingOverrides g;
    g.format = std::move(format);
    g.opusKbps = kbps;
    g.sampleRate = rate;
    g.sampleBits = bits;
    return g;
}

using Kind = RecordingFormat::Kind;
// Cases: 0 nothing stored gives WAV at 8000 Hz 8-bit; 1 all read from the file; 2 options override
// format, bitrate and rate while 16 bits still come from the file; 3 mp3 falls back to WAV but
// keeps its bitrate 12; 4 and 5 refuse the pair as a whole and fall back to 8000/8.
INSTANTIATE_TEST_SUITE_P(
    Values, RecorderSettingsSound,
    ::testing::Values(SoundAndFormat{"", {}, Kind::Wav, 16, {8000, 8}, ""},
                      SoundAndFormat{
                          "RecordingFormat=flac\nOpusBitrate=24\nSampleRate=16000\nSampleBits=16\n",
                          {},
                          Kind::Flac,
                          24,
                          {16000, 16},
                          ""},
                      SoundAndFormat{"RecordingFormat=flac\nSampleRate=16000\nSampleBits=16\n",
                                     givenSound(QStringLiteral("opus"), 32, 48000, std::nullopt),
                                     Kind::Opus,
                                     32,
                                     {48000, 16},
                                     ""},
                      SoundAndFormat{"RecordingFormat=mp3\nOpusBitrate=12\n",
                                     {},
                                     Kind::Wav,
                                     12,
                                     {8000, 8},
                                     "RecordingFormat mp3"},
                      SoundAndFormat{"SampleRate=44100\nSampleBits=16\n",
                                     {},
                                     Kind::Wav,
                                     16,
                                     {8000, 8},
                                     "SampleRate 44100 SampleBits 16"},
                      SoundAndFormat{"SampleBits=12\n",
                                     givenSound(std::nullopt, std::nullopt, 16000, std::nullopt),
                                     Kind::Wav,
                                     16,
                                     {8000, 8},
                                     "SampleRate 16000 SampleBits 12"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A value outside its key's range is the store's refusal: the key's
// fallback is used and the pair judged with it.
TEST(RecorderSettings, ASoundOutsideTheKeysRangeIsTheStoresRefusal) {
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    // 96000 is outside the key's range, so the store refuses it and uses 8000. The pair 8000/16 is
    // acceptable, so RecorderSettings refuses nothing.
    store.setNumber(QStringLiteral("SampleRate"), 96000);
    store.setNumber(QStringLiteral("SampleBits"), 16);
    const RecorderSettings r = RecorderSettings::read(store);
    EXPECT_EQ(r.sound, (SampleFormat{8000, 16}));
    EXPECT_TRUE(r.refused.isEmpty());
    const auto refusals = store.takeRefusals();
    ASSERT_EQ(refusals.size(), 1u);
    // The key's name is a C string, so it is compared with STREQ.
    EXPECT_STREQ(refusals[0].key->name, "SampleRate");
    EXPECT_EQ(refusals[0].used, 8000);
}

TEST(RecorderSettings, TheFormatAndTheSoundWrittenReadBackTheSame) {
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    // The format is written as the text "opus", and the bitrate goes in its own key.
    RecorderSettings::writeFormat(store, {Kind::Opus, 40});
    RecorderSettings::writeSound(store, {48000, 16});
    EXPECT_EQ(store.text(QStringLiteral("RecordingFormat")), QStringLiteral("opus"));
    const RecorderSettings r = RecorderSettings::read(store);
    EXPECT_EQ(r.format.kind, Kind::Opus);
    EXPECT_EQ(r.format.opusKbps, 40);
    EXPECT_EQ(r.sound, (SampleFormat{48000, 16}));
}

// The web page's values: short tokens count as none (one is made then), a
// port out of its range is refused, and a kept token reads back.
TEST(RecorderSettings, WebValuesKeepOnlyUsableTokensAndTheirPortsRange) {
    // 32 characters are kept; 31 count as no token. The metrics token keeps 16 characters but not
    // 15.
    const QString token32(32, u'a');
    const struct {
        const char* what;
        QByteArray stored;
        WebValues expected;
        bool refused;
    } cases[] = {
        {"nothing stored", "", {0, "127.0.0.1", "", ""}, false},
        {"all set",
         "WebPort=8080\nWebAddress=0.0.0.0\nWebToken=" + token32.toLatin1() +
             "\nMetricsToken=0123456789abcdef\n",
         {8080, "0.0.0.0", token32, "0123456789abcdef"},
         false},
        {"short tokens",
         "WebToken=" + token32.chopped(1).toLatin1() + "\nMetricsToken=0123456789abcde\n",
         {0, "127.0.0.1", "", ""},
         false},
        {"port out of range", "WebPort=70000\n", {0, "127.0.0.1", "", ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(mgtest::writeFile(dir.filePath("s.ini"), "[General]\n" + c.stored));
        const SettingsStore store(dir.filePath("s.ini"));
        const WebValues read = RecorderSettings::readWeb(store);
        EXPECT_EQ(read.port, c.expected.port);
        EXPECT_EQ(read.address, c.expected.address);
        EXPECT_EQ(read.token, c.expected.token);
        EXPECT_EQ(read.metricsToken, c.expected.metricsToken);
        EXPECT_EQ(store.takeRefusals().size(), c.refused ? 1u : 0u);
    }

    QTemporaryDir dir;
    SettingsStore store(dir.filePath("s.ini"));
    ASSERT_TRUE(RecorderSettings::writeWebToken(store, token32));
    // A second store opened on the file while the first is still alive shows the token reached the
    // file right away.
    EXPECT_EQ(RecorderSettings::readWeb(SettingsStore(dir.filePath("s.ini"))).token, token32)
        << "written at once, before the store's end";
}

}  // namespace
