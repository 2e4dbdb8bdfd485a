#include "app/dialogs/SetupHost.h"

#include <QCoreApplication>

#include "library/MessageBox.h"

void ShowStartFailed(QWidget* parent) {
    MessageBox::error(parent, QCoreApplication::translate("SetupHost", "初始化录音设备失败！"));
}
