#pragma once
// The main window's notification-area icon and its menu.
#include <functional>

class QSystemTrayIcon;
class QWidget;

struct TrayActions {
    std::function<void()> show;     // the menu's "显示"
    std::function<void()> library;  // the menu's "音频库"
    std::function<void()> exit;     // the menu's "退出"
    std::function<void()> restore;  // a double click on the icon
};

// The icon and its menu ("PopupMenu1"), both children of `window`, shown.
QSystemTrayIcon* createTrayIcon(QWidget* window, TrayActions actions);
