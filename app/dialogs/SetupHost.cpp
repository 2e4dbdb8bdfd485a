#include "app/dialogs/SetupHost.h"

#include "library/MessageBox.h"

void ShowStartFailed(QWidget* parent) {
    MessageBox::error(parent, QStringLiteral("初始化录音设备失败！"));
}
