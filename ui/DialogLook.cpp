/*
 * Gives dialogs the program font and a frozen size, and places windows on their screen. A window
 * with no screen stays where it is.
 */
#include "ui/DialogLook.h"

#include <QDialog>
#include <QScreen>

#include "ui/ProgramLook.h"

void ApplyDialogLook(QDialog* dialog) {
    dialog->setFont(ProgramLook::programFont());
    // Freezes the size the dialog has now, so call this after its layout has set the designed
    // size.
    dialog->setFixedSize(dialog->size());
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setSizeGripEnabled(false);
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - window->width()) / 2,
                 area.y() + (area.height() - window->height()) / 2);
}

void CentreHorizontally(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    const int width = window->frameGeometry().width();
    // Uses the full screen and the frame width: on a 1920-wide screen at x 0, a 600-wide frame
    // goes to 960 − 300 = 660.
    window->move(area.x() + area.width() / 2 - width / 2, window->y());
}
