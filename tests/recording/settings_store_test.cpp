// The settings store: text and number values, what counts as missing, and a
// round trip through the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/settings/SettingsStore.h"
#include "tests/recording/WavBuilder.h"

namespace {

// Each key goes through number(), and the table gives what it must return. 18000 and -5 come back
// as written. 1.5, "abc", the empty RBreak and "1,2" are not whole numbers, so they count as
// missing. 2147483647 is the largest 32-bit value and comes back as written. 2147483648 is one
// past it, so it counts as missing. The quoted " 7 " is expected to give 7. MStop never appears in
// the file, so it also counts as missing.
TEST(SettingsStoreValues, NumbersThatAreNotWhole32BitValuesCountAsMissing) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    ASSERT_TRUE(wavtest::writeFile(ini,
                                   "[General]\nLStart=18000\nLStop=-5\nLBreak=1.5\nLCancel=abc\n"
                                   "RStart=2147483647\nRStop=2147483648\nRBreak=\nRCancel=\" 7 \"\n"
                                   "MStart=1,2\n"));
    SettingsStore s(ini);
    // std::nullopt in this table means the store must report the key as missing, not as zero.
    const struct {
        const char* name;
        std::optional<int32_t> value;
    } cases[] = {{"LStart", 18000},         {"LStop", -5},          {"LBreak", std::nullopt},
                 {"LCancel", std::nullopt}, {"RStart", 2147483647}, {"RStop", std::nullopt},
                 {"RBreak", std::nullopt},  {"RCancel", 7},         {"MStart", std::nullopt},
                 {"MStop", std::nullopt}};
    for (const auto& c : cases) {
        // Streaming the name labels a failure with the key it came from, since every case runs
        // through the same line.
        EXPECT_EQ(s.number(c.name), c.value) << c.name;
    }
}

// Only the exact text "1" makes flag() true. "yes", "0" and a key absent from the file all give
// false. text() still returns the stored "2" for MixerMode, and nullopt for the absent key.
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

// One store writes and syncs inside the inner block. A second store on the same file then reads
// the values back.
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
            // The names get -1000, -999 and so on, in the order thresholdNames() returns them. The
            // check on the file's text expects MStart=-992, which is -1000 + 8, so MStart must be
            // the ninth name.
            s.setNumber(name, -1000 + i++);
        }
        s.setNumber(SettingsStore::kDeviceID, -1);
        // Must succeed before the first store goes out of scope, or the second store would read an
        // incomplete file.
        ASSERT_TRUE(s.sync());
    }
    SettingsStore s(ini);
    EXPECT_EQ(s.text("MixerMode"), "0");
    EXPECT_TRUE(s.flag("LeftChannelDisable"));
    // A flag set to false is written as the text "0", not removed, so text() finds it.
    EXPECT_EQ(s.text("RightChannelDisable"), "0");
    EXPECT_TRUE(s.flag("RightManual"));
    int i = 0;
    for (const QString& name : SettingsStore::thresholdNames()) {
        EXPECT_EQ(s.number(name), -1000 + i++) << name.toStdString();
    }
    EXPECT_EQ(s.number("DeviceID"), -1);
    const QByteArray file = wavtest::readFile(ini);
    // The written file must begin with the [General] section that holds keys with no group.
    EXPECT_TRUE(file.startsWith("[General]\n")) << "top-level values, no group of our own";
    EXPECT_TRUE(file.contains("\nMStart=-992\n")) << file.toStdString();
}

}  // namespace
