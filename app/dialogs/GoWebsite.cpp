/*
 * Passes the URL to QDesktopServices and ignores its success result.
 */
#include "app/dialogs/GoWebsite.h"

#include <QDesktopServices>
#include <QUrl>

void GoWebsite(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}
