#pragma once
// Shared look and placement of the dialogs.
class QDialog;
class QWidget;

// Program font, fixed size (the designed one), no context-help button.
void ApplyDialogLook(QDialog* dialog);
// Centres a window that is about to be shown on its screen.
void CentreOnScreen(QWidget* window);
// left := screen width div 2 - window width div 2; the top stays.
void CentreHorizontally(QWidget* window);
