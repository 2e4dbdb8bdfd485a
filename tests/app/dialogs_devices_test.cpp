// Device chooser: lines, preselection, choose and cancel; device names.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <map>

#include "app/dialogs/TfmDevices.h"
#include "audio/DeviceNames.h"
#include "audio/platform/WaveApi.h"
#include "dialogs_fakehost.h"

namespace {

// Two device names shared by the chooser tests, so 0 and 1 are the only valid device numbers here.
const QStringList kTwo{QStringLiteral("Built-in Audio Analog Stereo"), QStringLiteral("USB Mic")};

// Rows must follow the given list order, each row 14 px high.
TEST(DeviceChooser, LayoutAndLinesInDeviceOrder) {
    TfmDevices chooser(kTwo, 0);
    EXPECT_EQ(chooser.objectName(), "fmDevices");
    EXPECT_EQ(chooser.windowTitle(), "音频设备");
    EXPECT_EQ(child<QWidget>(&chooser, "client")->size(), QSize(233, 105));
    EXPECT_EQ(child<QLabel>(&chooser, "Label1")->text(), "选择音频设备：");
    EXPECT_EQ(child<QLabel>(&chooser, "Label1")->pos(), QPoint(0, 0));
    auto* list = child<QListWidget>(&chooser, "ListBox1");
    EXPECT_EQ(list->geometry(), QRect(0, 20, 233, 53));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), kTwo[0]);
    EXPECT_EQ(list->item(1)->text(), kTwo[1]);
    EXPECT_EQ(list->item(0)->sizeHint().height(), 14);
    EXPECT_EQ(child<QPushButton>(&chooser, "Button2")->text(), "选择");
    EXPECT_EQ(child<QPushButton>(&chooser, "Button2")->geometry(), QRect(74, 80, 75, 25));
    EXPECT_EQ(child<QPushButton>(&chooser, "Button1")->text(), "取消");
    EXPECT_EQ(child<QPushButton>(&chooser, "Button1")->geometry(), QRect(158, 80, 75, 25));
}

// given is the device number passed to the constructor, and selected is the row expected to be
// current and highlighted.
struct Preselect {
    int given;
    int selected;
};

// Lets gtest print each case as its given device number in test names and failures.
void PrintTo(const Preselect& c, std::ostream* os) {
    *os << "device " << c.given;
}

class DeviceChooserPreselect : public ::testing::TestWithParam<Preselect> {};

TEST_P(DeviceChooserPreselect, LineOfTheGivenDeviceElseTheFirst) {
    TfmDevices chooser(kTwo, GetParam().given);
    auto* list = child<QListWidget>(&chooser, "ListBox1");
    EXPECT_EQ(list->currentRow(), GetParam().selected);
    EXPECT_TRUE(list->item(GetParam().selected)->isSelected());
}

// -1, 2 and 5 fall outside the two rows and fall back to row 0, while 0 and 1 select their own
// rows.
INSTANTIATE_TEST_SUITE_P(Numbers, DeviceChooserPreselect,
                         ::testing::Values(Preselect{-1, 0}, Preselect{0, 0}, Preselect{1, 1},
                                           Preselect{2, 0}, Preselect{5, 0}));

// Because 5 is out of range, row 0 starts selected. Moving to row 1 before Button2 yields 1, so
// the result follows the current row, not the number passed in.
TEST(DeviceChooser, SelectGivesTheSelectedLine) {
    onNextModal([](QDialog* shown) {
        child<QListWidget>(shown, "ListBox1")->setCurrentRow(1);
        child<QPushButton>(shown, "Button2")->click();
    });
    EXPECT_EQ(TfmDevices::choose(kTwo, 5), 1);
}

TEST(DeviceChooser, PreselectedLineIsChosenAsIs) {
    onNextModal([](QDialog* shown) { child<QPushButton>(shown, "Button2")->click(); });
    // With -1, the fallback row 0 is returned as is when nothing is moved.
    EXPECT_EQ(TfmDevices::choose(kTwo, -1), 0);
}

// 0: "取消", 1: title-bar close, 2: Escape.
class DeviceChooserCancel : public ::testing::TestWithParam<int> {};

// Each way first moves the selection to row 0. A cancel that wrongly returned the current row
// would then give 0 rather than -1.
TEST_P(DeviceChooserCancel, GivesNoDevice) {
    const int way = GetParam();
    TfmDevices chooser(kTwo, 1);
    onNextModal([way](QDialog* shown) {
        child<QListWidget>(shown, "ListBox1")->setCurrentRow(0);
        if (way == 0) {
            child<QPushButton>(shown, "Button1")->click();
        } else if (way == 1) {
            shown->close();
        } else {
            QTest::keyClick(shown, Qt::Key_Escape);
        }
        EXPECT_FALSE(shown->isVisible());
    });
    // Cancelling yields Rejected and -1, whatever row is selected.
    EXPECT_EQ(chooser.exec(), QDialog::Rejected);
    EXPECT_EQ(chooser.chosenDevice(), -1);
}

INSTANTIATE_TEST_SUITE_P(Ways, DeviceChooserCancel, ::testing::Values(0, 1, 2));

// Clicking Button2 with no rows must not accept: exec still ends Rejected and no device is chosen.
TEST(DeviceChooser, EmptyListChoosesNothing) {
    TfmDevices chooser(QStringList(), -1);
    onNextModal([](QDialog* shown) { child<QPushButton>(shown, "Button2")->click(); });
    EXPECT_EQ(chooser.exec(), QDialog::Rejected);
    EXPECT_EQ(chooser.chosenDevice(), -1);
}

// Wave-in devices with fixed capabilities; ids missing from `names` fail.
class FixedWaveSystem : public wave::WaveSystem {
public:
    // Ids 0 to count-1 are looked up in names. Any id without an entry fails with BADDEVICEID.
    unsigned count = 0;
    std::map<unsigned, std::string> names;

    unsigned waveInCount() override { return count; }
    // Copies the stored name on success and leaves name untouched on failure, so a test can make
    // single devices fail.
    wave::MMResult waveInCaps(unsigned id, std::string& name) override {
        const auto it = names.find(id);
        if (it == names.end()) {
            return wave::MMSYSERR_BADDEVICEID;
        }
        name = it->second;
        return wave::MMSYSERR_NOERROR;
    }
    // Opening never succeeds, and the output side reports no devices. Names are built only from
    // waveInCount and waveInCaps.
    wave::MMResult waveInOpen(std::unique_ptr<wave::WaveIn>&, int, const wave::WaveFormat&,
                              wave::WaveInCallback, void*) override {
        return wave::MMSYSERR_NODRIVER;
    }
    std::string waveInErrorText(wave::MMResult) override { return {}; }
    unsigned waveOutCount() override { return 0; }
    std::string waveOutErrorText(wave::MMResult) override { return {}; }
};

// Id 1 is a 15-byte string with an embedded NUL, and its name must stop at the NUL. Id 2 has no
// entry, so it gets a numbered fallback carrying its id. Id 3 is three CJK characters, a space and
// 40 x, 44 characters in all. It is cut to 32 characters while keeping its start.
TEST(DeviceNames, OneLinePerDeviceInOrder) {
    FixedWaveSystem waves;
    waves.count = 4;
    waves.names[0] = "HDA Intel PCH: ALC892 Analog";
    waves.names[1] = std::string("USB Mic\0garbage", 15);
    waves.names[3] = "麦克风 " + std::string(40, 'x');
    const QStringList names = WaveInDeviceNames(waves);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], "HDA Intel PCH: ALC892 Analog");
    EXPECT_EQ(names[1], "USB Mic");
    EXPECT_EQ(names[2], "未知设备 2");
    EXPECT_EQ(names[3].size(), 32);
    EXPECT_TRUE(names[3].startsWith(QStringLiteral("麦克风 xxx")));
}

// A count of 0 must give an empty list, not an error.
TEST(DeviceNames, NoDevicesNoLines) {
    FixedWaveSystem waves;
    EXPECT_TRUE(WaveInDeviceNames(waves).isEmpty());
}

}  // namespace
