#include "app/dialogs/TfmDevices.h"

#include "ui/DialogLook.h"
#include "ui_TfmDevices.h"

TfmDevices::TfmDevices(const QStringList& names, int deviceId, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfmDevices>()) {
    ui_->setupUi(this);
    ApplyDialogLook(this);
    connect(ui_->Button2, &QPushButton::clicked, this, &TfmDevices::Button2Click);
    connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate(names, deviceId);
    CentreOnScreen(this);
}

TfmDevices::~TfmDevices() = default;

void TfmDevices::FormCreate(const QStringList& names, int deviceId) {
    constexpr int kLineHeight = 14;
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, ui_->ListBox1);
        item->setSizeHint(QSize(0, kLineHeight));
    }
    // A number that names no line (-1, or a device that has gone) selects the first.
    const int line = deviceId >= 0 && deviceId < names.size() ? deviceId : 0;
    ui_->ListBox1->setCurrentRow(line);
}

void TfmDevices::Button2Click() {
    chosen_ = ui_->ListBox1->currentRow();
    // An empty list gives nothing to choose: that is a cancel.
    if (chosen_ < 0) {
        reject();
        return;
    }
    accept();
}

int TfmDevices::choose(const QStringList& names, int deviceId, QWidget* parent) {
    TfmDevices chooser(names, deviceId, parent);
    return chooser.exec() == QDialog::Accepted ? chooser.chosenDevice() : -1;
}
