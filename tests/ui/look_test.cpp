// The program's look: its two colours, the CJK font behind "宋体", and the
// named pictures compiled into the program.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "ui/ProgramLook.h"

namespace {

// The low byte is red, the middle byte green and the high byte blue. 13361381 is 0xCBE0E5, which
// gives red 0xE5=229, green 0xE0=224 and blue 0xCB=203. 5397829 is 0x525D45, which gives 69, 93
// and 82.
TEST(ProgramLook, ColoursDecodeFromThePackedValues) {
    EXPECT_EQ(ProgramLook::colourFromValue(13361381), QColor(229, 224, 203));
    EXPECT_EQ(ProgramLook::colourFromValue(5397829), QColor(69, 93, 82));
    EXPECT_EQ(ProgramLook::colourFromValue(0x0000FF), QColor(255, 0, 0)) << "low byte is red";
    EXPECT_EQ(ProgramLook::windowColour(), QColor(229, 224, 203));
    EXPECT_EQ(ProgramLook::panelColour(), QColor(69, 93, 82));
}

// The requested family must stay 宋体. QFontInfo reports the family actually used, which must be one
// of the listed CJK fonts. The loop then checks that each listed character has a glyph in it.
TEST(ProgramLook, FontIsSongTiTwelvePixelsRenderedByAnInstalledCjkFont) {
    const QFont font = ProgramLook::programFont();
    EXPECT_EQ(font.family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(font.pixelSize(), 12);

    const QString resolved = QFontInfo(font).family();
    const QStringList cjk = {"SimSun",
                             "Noto Sans CJK SC",
                             "Noto Serif CJK SC",
                             "WenQuanYi Micro Hei",
                             "WenQuanYi Zen Hei",
                             "AR PL UMing CN"};
    EXPECT_TRUE(cjk.contains(resolved)) << resolved.toStdString();

    const QFontMetrics metrics(font);
    for (QChar c : QString::fromUtf8("录音模式自动手动监听关闭声道左右单")) {
        EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
    }
}

// autoFillBackground must be on, or the palette's Window colour would not be painted behind the
// widget.
TEST(ProgramLook, WindowLookSetsFontAndWindowColour) {
    QWidget w;
    ProgramLook::applyWindowLook(&w);
    EXPECT_EQ(w.font().family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(w.font().pixelSize(), 12);
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(229, 224, 203));
    EXPECT_TRUE(w.autoFillBackground());
}

// One picture name and the size, in pixels, that its image must have.
struct PictureCase {
    const char* name;
    int width, height;
};

class NamedPicture : public ::testing::TestWithParam<PictureCase> {};

// The picture must load and have exactly the listed width and height.
TEST_P(NamedPicture, LoadsWithItsSize) {
    const QPixmap pic = ProgramLook::picture(GetParam().name);
    ASSERT_FALSE(pic.isNull()) << GetParam().name;
    EXPECT_EQ(pic.size(), QSize(GetParam().width, GetParam().height));
}

// The generator turns each picture name into the test's name. Every name must therefore be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    All, NamedPicture,
    ::testing::Values(
        PictureCase{"BUTTON_START_NORMAL", 44, 24}, PictureCase{"BUTTON_START_HIGH", 44, 24},
        PictureCase{"BUTTON_START_DOWN", 44, 24}, PictureCase{"BUTTON_STOP_NORMAL", 44, 24},
        PictureCase{"BUTTON_STOP_HIGH", 44, 24}, PictureCase{"BUTTON_STOP_DOWN", 44, 24},
        PictureCase{"button_library_normal", 112, 28}, PictureCase{"button_library_high", 112, 28},
        PictureCase{"button_library_down", 112, 28}, PictureCase{"button_settings_normal", 86, 28},
        PictureCase{"button_settings_high", 86, 28}, PictureCase{"button_settings_down", 86, 28},
        PictureCase{"button_about_normal", 72, 28}, PictureCase{"button_about_high", 72, 28},
        PictureCase{"button_about_down", 72, 28}, PictureCase{"rec_lamp_bright", 57, 16},
        PictureCase{"rec_lamp_dark", 57, 16}, PictureCase{"level_scale", 8, 142},
        PictureCase{"chart_background", 217, 73}, PictureCase{"frame_band", 549, 45},
        PictureCase{"frame_edge_right", 11, 105}, PictureCase{"frame_corner_right", 8, 8},
        PictureCase{"frame_corner_left", 8, 8}, PictureCase{"frame_side_left", 5, 69},
        PictureCase{"frame_side_right", 5, 69}, PictureCase{"logo", 99, 49},
        PictureCase{"app_icon_16", 16, 16}, PictureCase{"app_icon_256", 256, 256}),
    [](const auto& info) { return std::string(info.param.name); });

// A name with no picture gives a null pixmap, not an empty or default image.
TEST(ProgramLook, UnknownPictureIsNull) {
    EXPECT_TRUE(ProgramLook::picture("no_such_picture").isNull());
}

// Each state and each button must have a picture of its own: a copied file
// would make hovering or pressing show nothing.
TEST(ProgramLook, ButtonStatesAndWordsDiffer) {
    // Each row holds the normal, hover and pressed pictures of one button. All three pairs in a
    // row are compared.
    const char* groups[][3] = {
        {"BUTTON_START_NORMAL", "BUTTON_START_HIGH", "BUTTON_START_DOWN"},
        {"BUTTON_STOP_NORMAL", "BUTTON_STOP_HIGH", "BUTTON_STOP_DOWN"},
        {"button_library_normal", "button_library_high", "button_library_down"},
        {"button_settings_normal", "button_settings_high", "button_settings_down"},
        {"button_about_normal", "button_about_high", "button_about_down"},
    };
    for (const auto& g : groups) {
        const QImage a = ProgramLook::picture(g[0]).toImage();
        const QImage b = ProgramLook::picture(g[1]).toImage();
        const QImage c = ProgramLook::picture(g[2]).toImage();
        EXPECT_NE(a, b) << g[0];
        EXPECT_NE(a, c) << g[0];
        EXPECT_NE(b, c) << g[1];
    }
    // Start and stop must also differ from each other, and the two lamp pictures must differ.
    EXPECT_NE(ProgramLook::picture("BUTTON_START_NORMAL").toImage(),
              ProgramLook::picture("BUTTON_STOP_NORMAL").toImage());
    EXPECT_NE(ProgramLook::picture("rec_lamp_bright").toImage(),
              ProgramLook::picture("rec_lamp_dark").toImage());
}

// For each pixel, redness adds how far red exceeds green, or nothing when green is higher. A pixel
// (200,50,50) adds 150, and (80,90,80) adds 0. The bright lamp must score more than twice the dark
// one.
TEST(ProgramLook, RecLampBrightIsRedderThanDark) {
    auto redness = [](const char* name) {
        const QImage img = ProgramLook::picture(name).toImage();
        long sum = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                sum += std::max(0, c.red() - c.green());
            }
        }
        return sum;
    };
    EXPECT_GT(redness("rec_lamp_bright"), 2 * redness("rec_lamp_dark"));
}

// Each of the square sizes 16, 32, 48 and 256 must be among the icon's available sizes.
TEST(ProgramLook, IconOffersSmallAndLargeSizes) {
    const QIcon icon = ProgramLook::programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 32, 48, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    }
}

}  // namespace
