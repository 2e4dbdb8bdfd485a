// The main window form (resources/TfmMain.ui): every region where the
// window's table puts it, the control kinds, texts, hints, colours and the
// start-up visibility. Also renders the form to PNG files in the working
// directory (TfmMain_two_channel.png, TfmMain_one_channel.png) for looking
// at it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <algorithm>
#include <memory>

#include "recording/display/TChart.h"
#include "recording/display/TImgBtn.h"
#include "recording/display/TLCDLabel.h"
#include "ui/ProgramLook.h"
#include "ui/TIgoIndicator.h"
#include "ui_TfmMain.h"

namespace {

class MainForm : public ::testing::Test {
protected:
    // Builds the generated form on a plain widget for each test and gives it the program's window
    // look. The form is shown only by the rendering tests.
    void SetUp() override {
        form = std::make_unique<QWidget>();
        ui.setupUi(form.get());
        ProgramLook::applyWindowLook(form.get());
    }

    // Searches the whole child tree, so controls nested in groups and strips are found. Returns
    // nullptr when no child has the name or it is not a T.
    template <typename T = QWidget>
    T* find(const char* name) {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    // Maps the widget's origin through all its parents into form coordinates, so nested controls
    // compare in client coordinates. A missing name gives an empty rectangle.
    QRect clientRect(const char* name) {
        QWidget* w = find(name);
        return w ? QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()) : QRect();
    }

    std::unique_ptr<QWidget> form;
    Ui::TfmMain ui;
};

// 625 is the two-channel width; the one-channel screenshot below narrows the form to 311.
TEST_F(MainForm, ClientAreaIs625By280) {
    EXPECT_EQ(form->objectName(), "TfmMain");
    EXPECT_EQ(form->size(), QSize(625, 280));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("载入"));
}

// A negative x skips the position check, and a negative w skips the size check too, leaving only
// the control's presence and exact class.
struct Region {
    const char* name;
    const char* kind;
    int x, y, w, h;  // client coordinates; x < 0: only the size is fixed
};

// These are the form's own places. Start-up moves Image14 and Image16 to the right edge, to x 612
// and 620 at width 625 (see dressLikeStartUp).
const Region kRegions[] = {
    {"pnlLeftChanell", "QFrame", 0, 0, 77, 241},
    {"Panel1", "QFrame", 77, 0, 548, 93},
    {"LChart", "TChart", 81, 9, 217, 73},
    {"gbLeftRecord", "QGroupBox", 83, 95, 216, 95},
    {"LCDLeftTime", "TLCDLabel", 160, 203, 138, 32},
    {"Panel2", "QFrame", 13, 248, 286, 28},
    {"Img_AudioLib", "TImgBtn", 13, 248, 112, 28},
    {"Img_Settings", "TImgBtn", 133, 248, 86, 28},
    {"Img_about", "TImgBtn", 227, 248, 72, 28},
    {"Panel3", "QFrame", 304, 8, 9, 233},
    {"pnlRightChanell", "QFrame", 312, 0, 75, 237},
    {"RChart", "TChart", 394, 8, 217, 73},
    {"gbRightRecord", "QGroupBox", 394, 96, 216, 94},
    {"LCDRightTime", "TLCDLabel", 471, 203, 138, 32},
    {"Image1", "QLabel", 76, 196, 549, 45},
    {"Image13", "QLabel", 614, 92, 11, 105},
    {"Image14", "QLabel", 396, 241, 8, 8},
    {"Image15", "QLabel", 0, 240, 5, 69},
    {"Image16", "QLabel", 404, 240, 5, 69},
    {"LeftIndicator", "TIgoIndicator", -1, -1, 16, 142},
    {"RightIndicator", "TIgoIndicator", -1, -1, 16, 142},
    {"imgLeftChannel", "QLabel", -1, -1, 57, 16},
    {"imgLeftChannel2", "QLabel", -1, -1, 57, 16},
    {"imgRightChannel", "QLabel", -1, -1, 57, 16},
    {"imgRightChannel2", "QLabel", -1, -1, 57, 16},
    {"bLRecord", "TImgBtn", -1, -1, 44, 24},
    {"bRRecord", "TImgBtn", -1, -1, 44, 24},
    {"Label2", "QLabel", -1, -1, -1, -1},
    {"Label3", "QLabel", -1, -1, -1, -1},
    {"Image2", "QLabel", -1, -1, -1, -1},
    {"Image3", "QLabel", -1, -1, -1, -1},
    {"rbLeftAuto", "QRadioButton", -1, -1, -1, -1},
    {"rbLeftManual", "QRadioButton", -1, -1, -1, -1},
    {"rbLeftListen", "QCheckBox", -1, -1, -1, -1},
    {"rbLeftDisable", "QCheckBox", -1, -1, -1, -1},
    {"rbRightAuto", "QRadioButton", -1, -1, -1, -1},
    {"rbRightManual", "QRadioButton", -1, -1, -1, -1},
    {"rbRightListen", "QCheckBox", -1, -1, -1, -1},
    {"rbRightDisable", "QCheckBox", -1, -1, -1, -1},
};

TEST_F(MainForm, EveryRegionHasItsKindPlaceAndSize) {
    for (const Region& r : kRegions) {
        QWidget* w = find(r.name);
        ASSERT_NE(w, nullptr) << r.name;
        // Compares the exact meta-object class name, so a subclass of the expected kind fails as
        // well.
        EXPECT_STREQ(w->metaObject()->className(), r.kind) << r.name;
        const QRect got = clientRect(r.name);
        if (r.x >= 0) {
            EXPECT_EQ(got.topLeft(), QPoint(r.x, r.y)) << r.name;
        }
        if (r.w >= 0) {
            EXPECT_EQ(got.size(), QSize(r.w, r.h)) << r.name;
        }
    }
}

// Controls that belong to a group must sit inside it, so enabling and
// hiding a group carries them along.
TEST_F(MainForm, ChannelControlsLiveInTheirGroupsAndStrips) {
    const struct {
        const char* child;
        const char* parent;
    } kOwners[] = {
        {"rbLeftAuto", "gbLeftRecord"},
        {"rbLeftManual", "gbLeftRecord"},
        {"rbLeftListen", "gbLeftRecord"},
        {"rbLeftDisable", "gbLeftRecord"},
        {"bLRecord", "gbLeftRecord"},
        {"rbRightAuto", "gbRightRecord"},
        {"rbRightManual", "gbRightRecord"},
        {"rbRightListen", "gbRightRecord"},
        {"rbRightDisable", "gbRightRecord"},
        {"bRRecord", "gbRightRecord"},
        {"Label2", "pnlLeftChanell"},
        {"Image2", "pnlLeftChanell"},
        {"LeftIndicator", "pnlLeftChanell"},
        {"imgLeftChannel", "pnlLeftChanell"},
        {"imgLeftChannel2", "pnlLeftChanell"},
        {"Label3", "pnlRightChanell"},
        {"Image3", "pnlRightChanell"},
        {"RightIndicator", "pnlRightChanell"},
        {"imgRightChannel", "pnlRightChanell"},
        {"imgRightChannel2", "pnlRightChanell"},
        {"Img_AudioLib", "Panel2"},
        {"Img_Settings", "Panel2"},
        {"Img_about", "Panel2"},
    };
    // The parent's rect is in its own coordinates, as is the child's geometry. Containment
    // therefore means no part of the control is clipped off by its parent.
    for (const auto& o : kOwners) {
        QWidget* w = find(o.child);
        ASSERT_NE(w, nullptr) << o.child;
        ASSERT_NE(w->parentWidget(), nullptr) << o.child;
        EXPECT_EQ(w->parentWidget()->objectName(), o.parent) << o.child;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << o.child << " sticks out";
    }
}

TEST_F(MainForm, RecordLampsSitOnEachOther) {
    // Both lamp pictures have the same client rectangle, so whichever one is shown lands in the
    // same spot.
    EXPECT_EQ(clientRect("imgLeftChannel"), clientRect("imgLeftChannel2"));
    EXPECT_EQ(clientRect("imgRightChannel"), clientRect("imgRightChannel2"));
}

TEST_F(MainForm, CaptionsAndHints) {
    const struct {
        const char* name;
        const char* caption;  // nullptr: none to check
        const char* hint;
    } kTexts[] = {
        {"gbLeftRecord", " 录音模式 ", nullptr},
        {"gbRightRecord", " 录音模式 ", nullptr},
        {"rbLeftAuto", "自动", "如果声音级别达到指定值（在设置窗口）自动启动录音"},
        {"rbRightAuto", "自动", "如果声音级别达到指定值（在设置窗口）自动启动录音"},
        {"rbLeftManual", "手动", "当点击开始按钮时启动录音"},
        {"rbRightManual", "手动", "当点击开始按钮时启动录音"},
        {"rbLeftListen", "监听", "立即播放麦克风输入"},
        {"rbRightListen", "监听", "立即播放麦克风输入"},
        {"rbLeftDisable", "关闭声道", "将不录制该声道声音"},
        {"rbRightDisable", "关闭声道", "将不录制该声道声音"},
        {"Img_AudioLib", nullptr, "全部的录制保存在这里"},
        {"Img_Settings", nullptr, "常规程序设置"},
        {"Img_about", nullptr, "关于窗口"},
        {"LCDRightTime", nullptr, "右声道录音时间"},
        {"Image2", nullptr, "声音级别"},
        {"LChart", nullptr, "声音级别"},
        {"Label2", "左\n声道", nullptr},
        {"Label3", "右\n声道", nullptr},
    };
    for (const auto& t : kTexts) {
        QWidget* w = find(t.name);
        ASSERT_NE(w, nullptr) << t.name;
        if (t.caption) {
            QString caption;
            // A QGroupBox is tested first because its caption is its title. A widget of any other
            // class leaves the caption empty, so the comparison fails.
            if (auto* g = qobject_cast<QGroupBox*>(w)) {
                caption = g->title();
            } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                caption = b->text();
            } else if (auto* l = qobject_cast<QLabel*>(w)) {
                caption = l->text();
            }
            EXPECT_EQ(caption, QString::fromUtf8(t.caption)) << t.name;
        }
        if (t.hint) {
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(t.hint)) << t.name;
        }
    }
    // Both time displays start at zero hours, minutes and seconds.
    EXPECT_EQ(ui.LCDLeftTime->caption(), "00:00:00");
    EXPECT_EQ(ui.LCDRightTime->caption(), "00:00:00");
}

TEST_F(MainForm, ScaleLabelsReadTopToBottomInEachStrip) {
    const QStringList expected = {"+6db", "-1db", "-3db", "-8db"};
    for (QWidget* strip : {ui.pnlLeftChanell, ui.pnlRightChanell}) {
        QList<QLabel*> scale;
        // Scale labels are picked out by their "db" suffix anywhere inside the strip, then sorted
        // by vertical position.
        for (QLabel* l : strip->findChildren<QLabel*>()) {
            if (l->text().endsWith("db")) {
                scale << l;
            }
        }
        std::sort(scale.begin(), scale.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
        QStringList texts;
        for (QLabel* l : scale) {
            texts << l->text();
            // Beside the bar, within its height.
            const QWidget* bar = strip == ui.pnlLeftChanell
                                     ? static_cast<QWidget*>(ui.LeftIndicator)
                                     : ui.RightIndicator;
            // Each label lies right of the bar's right edge, with its vertical centre between the
            // bar's top and bottom rows.
            EXPECT_GT(l->x(), bar->geometry().right()) << l->objectName().toStdString();
            EXPECT_GE(l->geometry().center().y(), bar->y()) << l->objectName().toStdString();
            EXPECT_LE(l->geometry().center().y(), bar->geometry().bottom())
                << l->objectName().toStdString();
        }
        EXPECT_EQ(texts, expected) << strip->objectName().toStdString();
    }
}

TEST_F(MainForm, StartUpVisibilityAndEnabling) {
    // isHidden reads the explicit hidden flag, which the form sets even though it is never shown
    // here. isVisible would be false for every control.
    for (QWidget* hidden :
         {static_cast<QWidget*>(ui.bLRecord), static_cast<QWidget*>(ui.bRRecord),
          static_cast<QWidget*>(ui.imgLeftChannel), static_cast<QWidget*>(ui.imgLeftChannel2),
          static_cast<QWidget*>(ui.imgRightChannel), static_cast<QWidget*>(ui.imgRightChannel2),
          static_cast<QWidget*>(ui.rbRightListen)}) {
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    }
    EXPECT_FALSE(ui.rbLeftListen->isHidden());
    // Disabling a widget disables its children, so the charts must not be Panel1's children to
    // stay enabled.
    EXPECT_FALSE(ui.Panel1->isEnabled());
    // The charts lie over the disabled band, not inside it.
    EXPECT_TRUE(ui.LChart->isEnabled());
    EXPECT_TRUE(ui.RChart->isEnabled());
    EXPECT_TRUE(ui.LeftIndicator->isActive());
    EXPECT_TRUE(ui.RightIndicator->isActive());
    // Record-button tags start at 0.
    EXPECT_EQ(ui.bLRecord->tag(), 0);
    EXPECT_EQ(ui.bRRecord->tag(), 0);
}

TEST_F(MainForm, PanelsAndWindowHaveTheirColours) {
    // Window background in the Active group, the palette's default.
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(229, 224, 203));
    for (const char* name : {"pnlLeftChanell", "Panel1", "Panel3", "pnlRightChanell"}) {
        QWidget* w = find(name);
        ASSERT_NE(w, nullptr) << name;
        // Without autoFillBackground the palette's Window colour would not be painted. Setting all
        // three groups keeps the disabled Panel1 the same green as the others.
        EXPECT_TRUE(w->autoFillBackground()) << name;
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(w->palette().color(group, QPalette::Window), QColor(69, 93, 82)) << name;
        }
    }
}

TEST_F(MainForm, DesignPicturesAreLoaded) {
    for (const char* name : {"Image1", "Image2", "Image13", "Image14", "Image15", "Image16",
                             "imgLeftChannel", "imgLeftChannel2"}) {
        auto* l = find<QLabel>(name);
        ASSERT_NE(l, nullptr) << name;
        EXPECT_FALSE(l->pixmap().isNull()) << name;
    }
    // The lamp picture's own size matches the 57 × 16 region it fills.
    EXPECT_EQ(ui.imgLeftChannel->pixmap().size(), QSize(57, 16));
    EXPECT_FALSE(ui.LChart->background().isNull());
}

// What the window's start-up adds to the form's look: right-channel copies
// of the left artwork, the button pictures, the right-edge pieces moved.
void dressLikeStartUp(Ui::TfmMain& ui, int clientWidth) {
    // The right-channel copies are taken from the left artwork the form loaded, so they only look
    // right if those pictures exist.
    ui.Image3->setPixmap(ui.Image2->pixmap());
    ui.RChart->setBackground(ui.LChart->background());
    ui.imgRightChannel->setPixmap(ui.imgLeftChannel->pixmap());
    ui.imgRightChannel2->setPixmap(ui.imgLeftChannel2->pixmap());
    const struct {
        TImgBtn* btn;
        const char* base;
    } buttons[] = {{ui.Img_AudioLib, "button_library"},
                   {ui.Img_Settings, "button_settings"},
                   {ui.Img_about, "button_about"}};
    // Each bottom button gets the normal picture as both Picture and Pic, with the high and down
    // pictures for hover and press. The record buttons get no Picture.
    for (const auto& b : buttons) {
        const QByteArray base(b.base);
        b.btn->setPicture(ProgramLook::picture(base + "_normal"));
        b.btn->setPic(ProgramLook::picture(base + "_normal"));
        b.btn->setPicUp(ProgramLook::picture(base + "_high"));
        b.btn->setPicDown(ProgramLook::picture(base + "_down"));
    }
    for (TImgBtn* rec : {ui.bLRecord, ui.bRRecord}) {
        rec->setPic(ProgramLook::picture("BUTTON_START_NORMAL"));
        rec->setPicUp(ProgramLook::picture("BUTTON_START_HIGH"));
        rec->setPicDown(ProgramLook::picture("BUTTON_START_DOWN"));
    }
    // Image16 is placed flush with the right edge and Image14 just left of it: x 620 and 612 at
    // width 625, or 306 and 298 at 311.
    ui.Image16->move(clientWidth - ui.Image16->width(), ui.Image16->y());
    ui.Image14->move(clientWidth - ui.Image14->width() - ui.Image16->width(), ui.Image14->y());
}

TEST_F(MainForm, RendersWithPanelAndWindowColours) {
    dressLikeStartUp(ui, 625);
    form->show();
    QApplication::processEvents();
    // RGB32 drops alpha, so sampled pixels compare equal to opaque QColors.
    const QImage img = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = QDir::current().filePath("TfmMain_two_channel.png");
    EXPECT_TRUE(img.save(path));

    const QColor panel(69, 93, 82), window(229, 224, 203);
    // Probe points come from kRegions: the left strip spans 0–77 × 0–241, the divider 304–313,
    // Panel1 reaches x 625 while the right chart ends at 611, and the right strip spans 312–387.
    EXPECT_EQ(img.pixelColor(3, 120), panel) << "left strip";
    EXPECT_EQ(img.pixelColor(308, 150), panel) << "divider";
    EXPECT_EQ(img.pixelColor(620, 40), panel) << "chart band beside the right chart";
    EXPECT_EQ(img.pixelColor(380, 120), panel) << "right strip";
    // Below gbLeftRecord's bottom at y 190 and above Image1's top at 196.
    EXPECT_EQ(img.pixelColor(200, 192), window) << "between group and time band";
    // Right of Panel2, which ends at x 299, and below both strips, where no control is placed.
    EXPECT_EQ(img.pixelColor(400, 270), window) << "below the band";
}

// A busy-looking window for the eye: levels, traces, a running recording.
TEST_F(MainForm, RendersOneChannelAndTwoChannelScreenshots) {
    dressLikeStartUp(ui, 625);
    auto* gen = QRandomGenerator::global();
    ui.LChart->clearPoints();
    ui.RChart->clearPoints();
    for (int i = 0; i < TChart::kPoints; ++i) {
        // Points 31 to 69 get 9000 to 26999 added; every other point stays under 30.
        const int burst = (i > 30 && i < 70) ? 9000 + static_cast<int>(gen->bounded(18000)) : 0;
        ui.LChart->addPoint(static_cast<int>(gen->bounded(30)) + burst,
                            ProgramLook::windowColour());
        // The right chart carries noise under 6000 in its first 20 points only.
        ui.RChart->addPoint(i < 20 ? static_cast<int>(gen->bounded(6000)) : 0,
                            ProgramLook::windowColour());
    }
    // The sweep sits on point 69, the last of the burst.
    ui.LChart->setSweepPoint(69);
    ui.RChart->setSweepPoint(69);
    ui.LeftIndicator->setValue(24000);
    ui.RightIndicator->setValue(2500);
    ui.LCDLeftTime->setCaption("00:01:07");
    ui.imgLeftChannel->show();
    ui.rbRightManual->setChecked(true);
    ui.bRRecord->show();
    form->show();
    QApplication::processEvents();
    const QImage two = form->grab().toImage();
    EXPECT_EQ(two.size(), QSize(625, 280));
    EXPECT_TRUE(two.save(QDir::current().filePath("TfmMain_busy_two_channel.png")));

    // One-channel mode: only the left half stays in view.
    form->resize(311, 280);
    ui.Label2->setText(QString::fromUtf8("单声道\n声道"));
    // Re-dressing with 311 moves the right-edge pieces to the narrowed form's new edge.
    dressLikeStartUp(ui, 311);
    QApplication::processEvents();
    const QImage one = form->grab().toImage();
    EXPECT_EQ(one.size(), QSize(311, 280));
    EXPECT_TRUE(one.save(QDir::current().filePath("TfmMain_one_channel.png")));
}

}  // namespace
