// The settings store: text and number values, what counts as missing, and a
// round trip through the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <set>
#include <vector>

#include "app/settings/SettingsStore.h"
#include "tests/recording/WavBuilder.h"

namespace {

// From the cases: whole numbers in the signed 32-bit range are read, including 2147483647, while
// 2147483648 is missing. A fraction, letters, an empty value and "1,2" are all missing. A quoted "
// 7 " reads as 7, and an absent key (MStop) is missing too.
TEST(SettingsStoreValues, NumbersThatAreNotWhole32BitValuesCountAsMissing) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    ASSERT_TRUE(wavtest::writeFile(ini,
                                   "[General]\nLStart=18000\nLStop=-5\nLBreak=1.5\nLCancel=abc\n"
                                   "RStart=2147483647\nRStop=2147483648\nRBreak=\nRCancel=\" 7 \"\n"
                                   "MStart=1,2\n"));
    SettingsStore s(ini);
    const struct {
        const char* name;
        std::optional<int32_t> value;
    } cases[] = {{"LStart", 18000},         {"LStop", -5},          {"LBreak", std::nullopt},
                 {"LCancel", std::nullopt}, {"RStart", 2147483647}, {"RStop", std::nullopt},
                 {"RBreak", std::nullopt},  {"RCancel", 7},         {"MStart", std::nullopt},
                 {"MStop", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.number(c.name), c.value) << c.name;
    }
}

// Only the exact text "1" is true; "yes", "0" and an absent key are false. `text` returns the
// stored string as is, and nullopt only when the key is absent.
TEST(SettingsStoreValues, FlagsAreExactlyTheTextOne) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    ASSERT_TRUE(wavtest::writeFile(
        ini, "[General]\nLeftManual=1\nRightManual=yes\nLeftChannelDisable=0\nMixerMode=2\n"));
    SettingsStore s(ini);
    EXPECT_TRUE(s.flag("LeftManual"));
    EXPECT_FALSE(s.flag("RightManual"));
    EXPECT_FALSE(s.flag("LeftChannelDisable"));
    EXPECT_FALSE(s.flag("RightChannelDisable"));
    EXPECT_EQ(s.text("MixerMode"), "2");
    EXPECT_EQ(s.text("RightChannelDisable"), std::nullopt);
}

// Writes through one store and syncs, then reads the file back through a fresh store. The
// threshold names get -1000, -999 and so on in order, so MStart, the ninth name, gets -1000 + 8 =
// -992. A false flag is stored as the text "0".
TEST(SettingsStoreValues, EighteenValuesRoundTripAsTopLevelValues) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    {
        SettingsStore s(ini);
        s.setText(SettingsStore::kMixerMode, "0");
        s.setFlag("LeftChannelDisable", true);
        s.setFlag("RightChannelDisable", false);
        s.setFlag("LeftManual", false);
        s.setFlag("RightManual", true);
        int i = 0;
        for (const QString& name : SettingsStore::thresholdNames()) {
            s.setNumber(name, -1000 + i++);
        }
        s.setNumber(SettingsStore::kDeviceID, -1);
        // Must succeed before the writer goes out of scope, or the fresh store below would read
        // nothing.
        ASSERT_TRUE(s.sync());
    }
    SettingsStore s(ini);
    EXPECT_EQ(s.text("MixerMode"), "0");
    EXPECT_TRUE(s.flag("LeftChannelDisable"));
    EXPECT_EQ(s.text("RightChannelDisable"), "0");
    EXPECT_TRUE(s.flag("RightManual"));
    int i = 0;
    for (const QString& name : SettingsStore::thresholdNames()) {
        EXPECT_EQ(s.number(name), -1000 + i++) << name.toStdString();
    }
    EXPECT_EQ(s.number("DeviceID"), -1);
    const QByteArray file = wavtest::readFile(ini);
    EXPECT_TRUE(file.startsWith("[General]\n")) << "top-level values, no group of our own";
    EXPECT_TRUE(file.contains("\nMStart=-992\n")) << file.toStdString();
}

// Threshold order is Start, Stop, Break, Cancel for L, then R, then M. Fallbacks are Start 18000,
// Break 4 and Cancel 10. For example, LStop 9000 lies above LStart 5000 and drops to 5000. RStart
// 40000 is refused and becomes 18000, and RStop 20000 is then clamped to 18000. The missing MStop
// takes the key's fallback, which exceeds MStart 1000, so it ends at 1000.
TEST(SettingsStoreValues, ThresholdsOutsideTheDialogsRangesAreRefusedOnce) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    ASSERT_TRUE(wavtest::writeFile(ini,
                                   "[General]\nLStart=5000\nLStop=9000\nLBreak=0\n"
                                   "RStart=40000\nRStop=20000\nRCancel=100001\n"
                                   "MStart=1000\nMCancel=abc\n"));
    SettingsStore s(ini);
    ThresholdValues t;
    s.readThresholds(t);
    const struct {
        int index;
        int32_t used;
    } used[] = {
        {0, 5000},  {1, 5000},   // a Stop above its Start goes down to it
        {2, 4},     {3, 10},     // below the range: the fallback
        {4, 18000}, {5, 18000},  // the Start refused; the Stop kept at or below it
        {6, 4},     {7, 10},    {8, 1000}, {9, 1000},  // missing: the fallback, at or below Start
        {10, 4},    {11, 10},
    };
    for (const auto& u : used) {
        EXPECT_EQ(t.at(u.index), u.used) << settings::kThresholds[u.index]->name;
    }
    // Each refusal carries the key, the stored text and the value used instead, listed in
    // threshold order. Missing values such as MStop are not refusals, but unreadable text such as
    // MCancel=abc is.
    std::vector<std::pair<QString, int32_t>> refused;
    for (const SettingsStore::Refusal& r : s.takeRefusals()) {
        refused.emplace_back(r.key->qname() + "=" + r.stored, r.used);
    }
    const std::vector<std::pair<QString, int32_t>> expected = {
        {"LStop=9000", 5000},   {"LBreak=0", 4},        {"RStart=40000", 18000},
        {"RStop=20000", 18000}, {"RCancel=100001", 10}, {"MCancel=abc", 10}};
    EXPECT_EQ(refused, expected);
    // Every call to readThresholds records its refusals afresh, while takeRefusals empties the
    // list. This differs from `value`, below, where a repeated read is not refused again.
    s.readThresholds(t);
    EXPECT_EQ(s.takeRefusals().size(), 6u) << "read again, refused again";
    EXPECT_TRUE(s.takeRefusals().empty()) << "taken once";
}

// Covers a new file in a folder that does not yet exist and an existing file readable by group and
// others, each written twice. The mask removes Qt's User bits, which describe the current user
// alongside the Owner bits. Only owner read/write may remain.
TEST(SettingsStoreFile, IsReadableByItsOwnerOnly) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath("config/fresh.conf");
    const QString old = dir.filePath("old.ini");
    ASSERT_TRUE(wavtest::writeFile(old, "[General]\nLStart=1000\n"));
    ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const QString& path : {fresh, old}) {
        SCOPED_TRACE(path.toStdString());
        for (int write = 0; write < 2; ++write) {
            SettingsStore s(path);
            s.setText(settings::kWebToken.qname(), QStringLiteral("secret-%1").arg(write));
            ASSERT_TRUE(s.sync());
            const auto mode =
                QFile::permissions(path) &
                ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
            EXPECT_EQ(mode, ownerOnly) << std::hex << int(mode);
        }
        // The second write's token is the one read back.
        EXPECT_EQ(SettingsStore(path).textValue(settings::kWebToken), "secret-1");
    }
}

}  // namespace

namespace {

// Worked cases: LStart 31000 and PreRollMs 10000 lie within range and are kept. MStart 1000000000
// becomes 18000, LBreak 0 becomes 4, RCancel "abc" becomes 10 and WebPort 70000 becomes 0, each a
// refusal. RStop is absent, so it quietly takes its fallback of 3000.
TEST(SettingsStoreValues, ValuesByKeyRefuseWhatLiesOutsideTheirRange) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    ASSERT_TRUE(wavtest::writeFile(ini,
                                   "[General]\nLStart=31000\nMStart=1000000000\nLBreak=0\n"
                                   "RCancel=abc\nPreRollMs=10000\nWebPort=70000\n"));
    SettingsStore s(ini);
    const struct {
        const settings::Key* key;
        int32_t value;
    } cases[] = {{&settings::kLStart, 31000},    {&settings::kMStart, 18000},
                 {&settings::kLBreak, 4},        {&settings::kRCancel, 10},
                 {&settings::kPreRollMs, 10000}, {&settings::kWebPort, 0},
                 {&settings::kRStop, 3000}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.value(*c.key), c.value) << c.key->name;
    }
    // Read twice, refused once each; missing values are not refusals.
    EXPECT_EQ(s.value(settings::kMStart), 18000);
    std::vector<QString> refused;
    for (const auto& r : s.takeRefusals()) {
        refused.push_back(QString("%1=%2").arg(r.key->qname(), r.stored));
    }
    EXPECT_EQ(refused, (std::vector<QString>{"MStart=1000000000", "LBreak=0", "RCancel=abc",
                                             "WebPort=70000"}));
    EXPECT_TRUE(s.takeRefusals().empty());
}

// Names must be unique across all keys. Each number key needs min ≤ fallback ≤ max, so using a
// fallback never needs clamping itself.
TEST(SettingsStoreValues, EveryKeyHasOneNameAndAFallbackInsideItsRange) {
    std::set<QString> names;
    for (const settings::Key* key : settings::allKeys()) {
        EXPECT_TRUE(names.insert(key->qname()).second) << key->name;
        if (key->kind == settings::Kind::Number) {
            EXPECT_LE(key->min, key->fallback) << key->name;
            EXPECT_LE(key->fallback, key->max) << key->name;
        }
    }
}

}  // namespace
