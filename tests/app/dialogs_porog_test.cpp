// Threshold dialog: slider coupling, level bars, spin boxes, OK and Cancel.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>

#include "app/dialogs/TfmPorog.h"
#include "dialogs_fakehost.h"
#include "ui/TIgoIndicator.h"

namespace {

// Each test gets a fresh dialog, and its named controls are looked up once. zap is the start
// slider and stop the stop slider, as the values() checks confirm.
class PorogDialog : public ::testing::Test {
protected:
    TfmPorog dialog;
    QSlider* zap = child<QSlider>(&dialog, "slZap");
    QSlider* stop = child<QSlider>(&dialog, "slStop");
    QSpinBox* delay = child<QSpinBox>(&dialog, "seDelayTime");
    QSpinBox* skip = child<QSpinBox>(&dialog, "seSkipTime");
    TIgoIndicator* zapBar = child<TIgoIndicator>(&dialog, "iinZap");
    TIgoIndicator* stopBar = child<TIgoIndicator>(&dialog, "iinStop");

    // A fatal failure in SetUp skips the test body, so a misspelt name cannot lead to a null
    // dereference.
    void SetUp() override { ASSERT_TRUE(zap && stop && delay && skip && zapBar && stopBar); }
};

TEST_F(PorogDialog, DesignValuesAndPlaces) {
    EXPECT_EQ(dialog.objectName(), "fmPorog");
    EXPECT_EQ(dialog.windowTitle(), "自动录音");
    EXPECT_EQ(child<QWidget>(&dialog, "client")->size(), QSize(197, 305));
    EXPECT_EQ(child<QGroupBox>(&dialog, "GroupBox3")->geometry(), QRect(0, 0, 197, 273));
    // Each slider keeps its place but gives the right end of its room to
    // its value.
    for (auto [slider, designed] :
         {std::pair{zap, QRect(23, 42, 152, 25)}, std::pair{stop, QRect(23, 133, 152, 30)}}) {
        // The number beside each slider is named after it plus "Value", for example slZapValue.
        auto* number = child<QSpinBox>(&dialog, (slider->objectName() + "Value").toUtf8());
        ASSERT_NE(number, nullptr);
        // The slider keeps its designed left, top and height but ends before its number. The
        // number's right edge takes the designed one, which is x 174 for slZap (23 + 152 - 1).
        EXPECT_EQ(slider->geometry().topLeft(), designed.topLeft());
        EXPECT_EQ(slider->height(), designed.height());
        EXPECT_LT(slider->geometry().right(), number->x());
        EXPECT_EQ(number->geometry().right(), designed.right());
        EXPECT_TRUE(designed.contains(number->geometry().center()));
    }
    EXPECT_EQ(zapBar->geometry(), QRect(28, 71, 141, 16));
    EXPECT_EQ(stopBar->geometry(), QRect(28, 163, 141, 16));
    EXPECT_EQ(zap->minimum(), 0);
    EXPECT_EQ(zap->maximum(), 31000);
    EXPECT_EQ(stop->maximum(), 31000);
    EXPECT_EQ(zap->singleStep(), 1);
    EXPECT_EQ(zap->orientation(), Qt::Horizontal);
    EXPECT_EQ(zapBar->orientation(), Qt::Horizontal);
    // Values without load(): start 6000, delay 3, skip 10.
    EXPECT_EQ(zap->value(), 6000);
    EXPECT_EQ(delay->value(), 3);
    EXPECT_EQ(skip->value(), 10);
    EXPECT_EQ(child<QLabel>(&dialog, "Label5")->text(), "如小于此值则\n不保存录音：");
    EXPECT_EQ(child<QPushButton>(&dialog, "BitBtn1")->geometry(), QRect(0, 280, 65, 25));
    EXPECT_EQ(child<QPushButton>(&dialog, "BitBtn2")->geometry(), QRect(122, 280, 75, 25));
}

TEST_F(PorogDialog, HintsSetAtCreation) {
    EXPECT_EQ(zap->toolTip(), "当声音级别高于此值时开始录音");
    EXPECT_EQ(stop->toolTip(), "当声音级别低于此值时停止录音");
    // Each bar repeats its slider's hint.
    EXPECT_EQ(zapBar->toolTip(), zap->toolTip());
    EXPECT_EQ(stopBar->toolTip(), stop->toolTip());
    EXPECT_EQ(delay->toolTip(), "如果声音级别降低，停止录音前等待的总秒数。");
}

// The stop starts at 9000. Moving the start to 5000 drags the stop to 5000, and both bars follow.
TEST_F(PorogDialog, StartBelowStopPullsStopDown) {
    dialog.load({20000, 9000, 4, 10});
    zap->setValue(5000);
    EXPECT_EQ(stop->value(), 5000);
    EXPECT_EQ(zapBar->value(), 5000);
    EXPECT_EQ(stopBar->value(), 5000);
    // Above the stop level the start slider moves alone.
    zap->setValue(12000);
    EXPECT_EQ(stop->value(), 5000);
    EXPECT_EQ(zapBar->value(), 12000);
}

// The start is 8000, so asking the stop for 15000 leaves it held at 8000.
TEST_F(PorogDialog, StopCannotPassStart) {
    dialog.load({8000, 1000, 4, 10});
    stop->setValue(15000);
    EXPECT_EQ(stop->value(), 8000);
    EXPECT_EQ(stopBar->value(), 8000);
    // By keyboard, the same.
    stop->setValue(8000);
    stop->setFocus();
    // At the cap, Right changes nothing, and Left steps by the single step of 1 to 7999.
    QTest::keyClick(stop, Qt::Key_Right);
    EXPECT_EQ(stop->value(), 8000);
    QTest::keyClick(stop, Qt::Key_Left);
    EXPECT_EQ(stop->value(), 7999);
    EXPECT_EQ(stopBar->value(), 7999);
}

// Loading clamps into the controls' ranges and keeps Stop <= Start.
struct Load {
    // stored is what gets loaded; shown is what values() and the two bars must read back.
    ThresholdSet stored;
    ThresholdSet shown;
};

// Names each case by its four stored numbers.
void PrintTo(const Load& c, std::ostream* os) {
    *os << "stored " << c.stored.Start << "/" << c.stored.Stop << "/" << c.stored.Break << "/"
        << c.stored.Cancel;
}

// Gives each parameter case the fixture's fresh dialog and control lookups.
class PorogLoad : public PorogDialog, public ::testing::WithParamInterface<Load> {};

TEST_P(PorogLoad, ShowsClampedValues) {
    const Load& c = GetParam();
    dialog.load(c.stored);
    const ThresholdSet v = dialog.values();
    EXPECT_EQ(v.Start, c.shown.Start);
    EXPECT_EQ(v.Stop, c.shown.Stop);
    EXPECT_EQ(v.Break, c.shown.Break);
    EXPECT_EQ(v.Cancel, c.shown.Cancel);
    EXPECT_EQ(zapBar->value(), c.shown.Start);
    EXPECT_EQ(stopBar->value(), c.shown.Stop);
}

// Cases: 4000/5000 lowers the stop to the start. 40000/35000/0/200000 clips to 31000, 31000, 1 and
// 100000, so the stop is clipped and then held at the start. -5/-1/11/0 becomes 0, 0, 10, 1. The
// remaining cases sit on the bounds and stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Stored, PorogLoad,
    ::testing::Values(Load{{18000, 3000, 4, 10}, {18000, 3000, 4, 10}},
                      Load{{4000, 5000, 4, 10}, {4000, 4000, 4, 10}},
                      Load{{40000, 35000, 0, 200000}, {31000, 31000, 1, 100000}},
                      Load{{-5, -1, 11, 0}, {0, 0, 10, 1}}, Load{{0, 0, 1, 1}, {0, 0, 1, 1}},
                      Load{{31000, 0, 10, 100000}, {31000, 0, 10, 100000}}));

// Stepping past either end stays at the bound instead of wrapping.
TEST_F(PorogDialog, SpinBoxRanges) {
    EXPECT_EQ(delay->minimum(), 1);
    EXPECT_EQ(delay->maximum(), 10);
    EXPECT_EQ(skip->minimum(), 1);
    EXPECT_EQ(skip->maximum(), 100000);
    delay->setValue(10);
    delay->stepUp();
    EXPECT_EQ(delay->value(), 10);
    skip->setValue(1);
    skip->stepDown();
    EXPECT_EQ(skip->value(), 1);
}

// Every number of a box's range shows whole: 12345 is not cut to "123".
TEST_F(PorogDialog, EveryNumberBoxShowsItsLongestNumber) {
    // The dialog is shown so layouts and font metrics are real before the widths are measured.
    dialog.show();
    for (const char* name : {"seSkipTime", "seDelayTime", "slZapValue", "slStopValue"}) {
        auto* box = child<QSpinBox>(&dialog, name);
        ASSERT_NE(box, nullptr) << name;
        box->setValue(box->maximum());
        QLineEdit* text = box->findChild<QLineEdit*>();
        // digits is the pixel width of the box's largest value in its own font. The line edit must
        // be at least that wide, and the box must lie inside its parent.
        const int digits = text->fontMetrics().horizontalAdvance(QString::number(box->maximum()));
        EXPECT_GE(text->contentsRect().width(), digits) << name;
        EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry())) << name;
    }
    // seSkipTime stays between its two labels.
    EXPECT_GT(skip->x(), child<QLabel>(&dialog, "Label5")->geometry().right());
    EXPECT_LT(skip->geometry().right(), child<QLabel>(&dialog, "Label6")->x());
    EXPECT_EQ(skip->y(), 237);
    // Framed like the others, and not touching its label.
    EXPECT_TRUE(skip->hasFrame());
    // Requires at least a 4 px gap after Label5's right edge.
    EXPECT_GE(skip->x() - child<QLabel>(&dialog, "Label5")->geometry().right(), 4);
    EXPECT_GE(child<QLabel>(&dialog, "Label5")->x(), 0);
}

// The numbers beside the sliders follow them and move them; a typed number
// acts on Return, the digits on the way do not.
TEST_F(PorogDialog, SliderNumbersStayInStepBothWays) {
    dialog.show();
    auto* zapNumber = child<QSpinBox>(&dialog, "slZapValue");
    auto* stopNumber = child<QSpinBox>(&dialog, "slStopValue");
    ASSERT_TRUE(zapNumber && stopNumber);
    // The cases run in order, and each starts from the previous case's result, beginning at
    // 18000/3000.
    dialog.load({18000, 3000, 4, 10});
    EXPECT_EQ(zapNumber->value(), 18000);
    EXPECT_EQ(stopNumber->value(), 3000);
    EXPECT_EQ(zapNumber->maximum(), 31000);
    const struct {
        QSpinBox* box;
        const char* typed;
        int zap, stop;
    } cases[] = {
        {zapNumber, "5000", 5000, 3000},   // the start's 5, 50, 500 never pulled the stop down
        {stopNumber, "4000", 5000, 4000},  // typed below the start
        {stopNumber, "9000", 5000, 5000},  // above the start: held at it
        {zapNumber, "2000", 2000, 2000},   // the start pulls the stop down
        {zapNumber, "99999", 9999, 2000},  // beyond the range: the last digit is refused
    };
    for (const auto& c : cases) {
        const ThresholdSet before = dialog.values();
        c.box->setFocus();
        c.box->selectAll();
        QTest::keyClicks(c.box, c.typed);
        // Before Return, neither slider has moved. Intermediate digits such as 5, 50 and 500
        // therefore never trigger the coupling.
        EXPECT_EQ(zap->value(), before.Start) << c.typed << ": moved before Return";
        EXPECT_EQ(stop->value(), before.Stop) << c.typed << ": moved before Return";
        // Return commits the number. Both sliders, both numbers and the start bar must then match
        // the case.
        QTest::keyClick(c.box, Qt::Key_Return);
        EXPECT_EQ(zap->value(), c.zap) << c.typed;
        EXPECT_EQ(stop->value(), c.stop) << c.typed;
        EXPECT_EQ(zapNumber->value(), c.zap) << c.typed;
        EXPECT_EQ(stopNumber->value(), c.stop) << c.typed;
        EXPECT_EQ(zapBar->value(), c.zap) << c.typed;
    }
    // The slider-to-number direction: a slider move updates its number and values() at once.
    zap->setValue(25000);
    EXPECT_EQ(zapNumber->value(), 25000);
    EXPECT_EQ(dialog.values().Start, 25000);
}

// The spin boxes take typed numbers within their range; the arrows stay.
TEST_F(PorogDialog, SpinBoxesTakeTypedNumbersAndArrows) {
    dialog.show();
    const struct {
        QSpinBox* box;
        const char* typed;
        int value;
    } typed[] = {{delay, "7", 7}, {delay, "12", 1}, {skip, "12345", 12345}, {skip, "0", 5}};
    for (const auto& t : typed) {
        t.box->setValue(5);
        t.box->setFocus();
        t.box->selectAll();
        QTest::keyClicks(t.box, t.typed);
        QTest::keyClick(t.box, Qt::Key_Return);
        EXPECT_EQ(t.box->value(), t.value) << t.typed;
    }
    // From 5, Up gives 6 and two Downs give 4. The mouse click on the up arrow then brings the
    // value back to 5.
    for (QSpinBox* box : {delay, skip}) {
        box->setValue(5);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->value(), 6);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->value(), 4);
        // The up arrow of the box, clicked with the mouse.
        QStyleOptionSpinBox option;
        option.initFrom(box);
        option.subControls = QStyle::SC_SpinBoxUp;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        // The arrow's rectangle is taken from the box's own style, so the click lands on it under
        // any style.
        const QRect up =
            box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, up.center());
        EXPECT_EQ(box->value(), 5);
    }
}

TEST_F(PorogDialog, CancelHasTheFocusWhenShown) {
    bool seen = false;
    onNextModal(
        [](QDialog* shown) {
            EXPECT_EQ(shown->focusWidget(), child<QPushButton>(shown, "BitBtn2"));
        },
        &seen);
    // The empty act leaves the dialog open, so onNextModal rejects it and exec() returns.
    dialog.exec();
    EXPECT_TRUE(seen);
}

// The caller's exchange: values come back on OK only.
TEST(PorogEdit, StopAboveStartOpensAtStartAndOkStoresIt) {
    ThresholdSet set{4000, 5000, 4, 10};
    onNextModal([](QDialog* shown) {
        EXPECT_EQ(child<QSlider>(shown, "slZap")->value(), 4000);
        EXPECT_EQ(child<QSlider>(shown, "slStop")->value(), 4000);
        child<QPushButton>(shown, "BitBtn1")->click();
    });
    // edit returns true on OK (BitBtn1) and writes back the clamped values shown, here a stop
    // equal to the start at 4000.
    EXPECT_TRUE(TfmPorog::edit(set, "自动录音 (左)", " 左声道 "));
    EXPECT_EQ(set.Start, 4000);
    EXPECT_EQ(set.Stop, 4000);
    EXPECT_EQ(set.Break, 4);
    EXPECT_EQ(set.Cancel, 10);
}

// 50000 clips to 31000, while the stop of 100 is already below it and stays. Break 0 rises to 1,
// and Cancel 999999 drops to 100000.
TEST(PorogEdit, OkStoresClampedOutOfRangeValues) {
    ThresholdSet set{50000, 100, 0, 999999};
    onNextModal([](QDialog* shown) { child<QPushButton>(shown, "BitBtn1")->click(); });
    EXPECT_TRUE(TfmPorog::edit(set, "x", "y"));
    EXPECT_EQ(set.Start, 31000);
    EXPECT_EQ(set.Stop, 100);
    EXPECT_EQ(set.Break, 1);
    EXPECT_EQ(set.Cancel, 100000);
}

// Cancel by button, title-bar close or Escape: nothing is taken back.
class PorogCancel : public ::testing::TestWithParam<int> {};

TEST_P(PorogCancel, LeavesAllFourUnchanged) {
    const int way = GetParam();
    ThresholdSet set{4000, 5000, 0, 7};
    // All four controls are changed before cancelling, so any write-back would show in set.
    onNextModal([way](QDialog* shown) {
        child<QSlider>(shown, "slZap")->setValue(100);
        child<QSlider>(shown, "slStop")->setValue(50);
        child<QSpinBox>(shown, "seDelayTime")->setValue(8);
        child<QSpinBox>(shown, "seSkipTime")->setValue(300);
        if (way == 0) {
            child<QPushButton>(shown, "BitBtn2")->click();
        } else if (way == 1) {
            shown->close();
        } else {
            QTest::keyClick(shown, Qt::Key_Escape);
        }
        EXPECT_FALSE(shown->isVisible());
    });
    // edit returns false, and set keeps even values the controls could not show, such as Break 0
    // and Stop above Start.
    EXPECT_FALSE(TfmPorog::edit(set, "x", "y"));
    EXPECT_EQ(set.Start, 4000);
    EXPECT_EQ(set.Stop, 5000);
    EXPECT_EQ(set.Break, 0);
    EXPECT_EQ(set.Cancel, 7);
}

INSTANTIATE_TEST_SUITE_P(Ways, PorogCancel, ::testing::Values(0, 1, 2));

}  // namespace
