// The program's look, shared by every window: the font, the two colours of
// the frame, and the named pictures compiled into the program.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QWidget;

namespace ProgramLook {

// Colours as packed 0x00BBGGRR numbers, the form the settings use.
inline constexpr int kWindowColourValue = 13361381;  // RGB(229, 224, 203)
inline constexpr int kPanelColourValue = 5397829;    // RGB(69, 93, 82)

QColor colourFromValue(int bgr);
QColor windowColour();
QColor panelColour();

// The family every window names; substituted by an installed CJK font
// where it is missing, which is always the case on Linux.
inline constexpr char kFontFamily[] = "宋体";
inline constexpr int kFontPixelSize = 12;

QFont programFont();

// A picture from the resources (":/pictures/NAME"); null when unknown. A
// picture that carries a word is taken in the pictures' language when one
// is drawn for it (":/pictures/LANGUAGE/NAME").
QPixmap picture(const char* name);

// The language of the pictures with words: "" (Chinese, the default) or
// "en".
void setPictureLanguage(const QString& language);

// The program icon in all its sizes.
QIcon programIcon();

// Font and window colour for a top-level window or dialog.
void applyWindowLook(QWidget* window);

}  // namespace ProgramLook
