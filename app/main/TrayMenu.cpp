/*
 * Builds the main window's notification-area icon and its context menu, both owned by the window
 * so they are destroyed with it. Each caller action is moved into a connection that uses the
 * window as its context object, so no callback runs once the window is gone. The website entry
 * needs no caller action, and a double click on the icon is the only activation that calls
 * restore.
 */
#include "app/main/TrayMenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/dialogs/GoWebsite.h"
#include "ui/MessageBox.h"
#include "ui/ProgramLook.h"

namespace {

// The main window's texts: the menu has always been its part.
QString shown(const char* text) {
    // Translated under the "TfmMain" context, so these captions come from the main window's
    // translation entries.
    return QCoreApplication::translate("TfmMain", text);
}

}  // namespace

QSystemTrayIcon* createTrayIcon(QWidget* window, TrayActions actions) {
    auto* menu = new QMenu(window);
    menu->setObjectName("PopupMenu1");
    // Each action gets an object name so it can be found by name; passing `window` as the context
    // drops the connection when the window is destroyed.
    auto add = [menu, window](const char* name, const QString& caption, std::function<void()> f) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, window, std::move(f));
    };
    add("Show1", shown(QT_TRANSLATE_NOOP("TfmMain", "显示")), std::move(actions.show));
    add("Audiolibrary1", shown(QT_TRANSLATE_NOOP("TfmMain", "音频库")), std::move(actions.library));
    menu->addSeparator()->setObjectName("N2");
    add("Visitwebsite1", shown(QT_TRANSLATE_NOOP("TfmMain", "访问网站")),
        [] { GoWebsite(QString::fromLatin1(kMakerWebSite)); });
    menu->addSeparator()->setObjectName("N1");
    add("Exit1", shown(QT_TRANSLATE_NOOP("TfmMain", "退出")), std::move(actions.exit));

    auto* icon = new QSystemTrayIcon(ProgramLook::programIcon(), window);
    icon->setObjectName("TrayIcon");
    icon->setToolTip(MessageBox::applicationTitle());
    icon->setContextMenu(menu);
    QObject::connect(icon, &QSystemTrayIcon::activated, window,
                     [restore = std::move(actions.restore)](auto reason) {
                         // A single click or a context request does nothing here; the menu opens
                         // on its own through setContextMenu.
                         if (reason == QSystemTrayIcon::DoubleClick) {
                             restore();
                         }
                     });
    // Shown at once; the pointer returned stays owned by `window`.
    icon->setVisible(true);
    return icon;
}
