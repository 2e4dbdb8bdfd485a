#include "app/dialogs/TfmPorog.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>

#include "app/dialogs/DialogLook.h"
#include "ui_TfmPorog.h"

namespace {
// Keeps a widget's hint as its tooltip text without ever showing it.
class HintHider : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// Values change by the arrows and the arrow keys only, never by typing.
void arrowsOnly(QSpinBox* box) {
    box->findChild<QLineEdit*>()->setReadOnly(true);
}
}  // namespace

TfmPorog::TfmPorog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TfmPorog>()) {
    ui_->setupUi(this);
    ApplyDialogLook(this);
    for (TIgoIndicator* bar : {ui_->iinZap, ui_->iinStop}) {
        bar->setOrientation(Qt::Horizontal);
        bar->setActive(true);
        bar->setValue(0);
    }
    arrowsOnly(ui_->seDelayTime);
    arrowsOnly(ui_->seSkipTime);
    ui_->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui_->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    connect(ui_->slZap, &QSlider::valueChanged, this, &TfmPorog::slZapChange);
    connect(ui_->slStop, &QSlider::valueChanged, this, &TfmPorog::slZapChange);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TfmPorog::~TfmPorog() = default;

void TfmPorog::FormCreate() {
    ui_->slZap->setToolTip(tr("当声音级别高于此值时开始录音"));
    ui_->slStop->setToolTip(tr("当声音级别低于此值时停止录音"));
    ui_->iinZap->setToolTip(ui_->slZap->toolTip());
    ui_->iinStop->setToolTip(ui_->slStop->toolTip());
    ui_->seDelayTime->setToolTip(tr("如果声音级别降低，停止录音前等待的总秒数。"));
    // The sliders carry their hints but do not show them.
    auto* hider = new HintHider(this);
    ui_->slZap->installEventFilter(hider);
    ui_->slStop->installEventFilter(hider);
    slZapChange();
}

void TfmPorog::slZapChange() {
    // Pulling the stop slider down raises this handler once more; that
    // second run finds nothing to change.
    if (ui_->slZap->value() < ui_->slStop->value()) {
        ui_->slStop->setValue(ui_->slZap->value());
    }
    ui_->iinZap->setValue(ui_->slZap->value());
    ui_->iinStop->setValue(ui_->slStop->value());
}

void TfmPorog::load(const ThresholdSet& set) {
    ui_->slZap->setValue(set.Start);
    ui_->slStop->setValue(set.Stop);
    ui_->seDelayTime->setValue(set.Break);
    ui_->seSkipTime->setValue(set.Cancel);
}

ThresholdSet TfmPorog::values() const {
    return ThresholdSet{ui_->slZap->value(), ui_->slStop->value(), ui_->seDelayTime->value(),
                        ui_->seSkipTime->value()};
}

void TfmPorog::setCaptions(const QString& caption, const QString& groupCaption) {
    setWindowTitle(caption);
    ui_->GroupBox3->setTitle(groupCaption);
}

void TfmPorog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui_->BitBtn2->setFocus();
}

bool TfmPorog::edit(ThresholdSet& set, const QString& caption, const QString& groupCaption,
                    QWidget* parent) {
    TfmPorog dialog(parent);
    dialog.load(set);
    dialog.setCaptions(caption, groupCaption);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    set = dialog.values();
    return true;
}
