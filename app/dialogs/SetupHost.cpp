/*
 * Shows the error box for a recorder that failed to start; a non-empty detail follows on a second
 * line.
 */
#include "app/dialogs/SetupHost.h"

#include <QCoreApplication>

#include "ui/MessageBox.h"

void ShowStartFailed(QWidget* parent, const QString& detail) {
    const QString text = QCoreApplication::translate("SetupHost", "初始化录音设备失败！");
    MessageBox::error(parent, detail.isEmpty() ? text : text + u'\n' + detail);
}
