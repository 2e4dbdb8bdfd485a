#include "app/dialogs/TfmPorog.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>

#include "ui/DialogLook.h"
#include "ui_TfmPorog.h"

namespace {
// Keeps a widget's hint as its tooltip text without ever showing it.
class HintHider : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// Widens a spin box until the longest number of its range fits: to the
// right up to `right`, then to the left, moving its (right-aligned) label
// along but never closer than a small gap, nor the label past the dialog's
// edge. Where even that is too little the box goes without its frame.
void fitLongestNumber(QSpinBox* box, QLabel* label, int right) {
    constexpr int kGap = 4;
    constexpr int kEdge = 2;
    const int need = box->sizeHint().width();
    QRect r = box->geometry();
    if (r.width() >= need) {
        return;
    }
    r.setRight(std::min(right, r.left() + need - 1));
    const int labelWidth = std::min(label->width(), label->sizeHint().width());
    r.setLeft(std::max(kEdge + labelWidth + kGap, r.right() + 1 - need));
    box->setGeometry(r);
    QRect l = label->geometry();
    if (l.right() > r.left() - kGap - 1) {
        l.moveRight(r.left() - kGap - 1);
        l.setLeft(std::max(kEdge, l.left()));
        label->setGeometry(l);
    }
    if (r.width() < need) {
        box->setFrame(false);
    }
}

// A slider's value as a number beside it, in step both ways. It takes a
// typed number when Return is pressed or the box is left, so the digits on
// the way (5, 50, 500...) never move the slider.
QSpinBox* numberBeside(QSlider* slider, const QString& name) {
    auto* box = new QSpinBox(slider->parentWidget());
    box->setObjectName(name);
    box->setRange(slider->minimum(), slider->maximum());
    box->setKeyboardTracking(false);
    box->setValue(slider->value());
    constexpr int kGap = 4;
    const int width = box->sizeHint().width();
    const QRect s = slider->geometry();
    slider->setGeometry(s.x(), s.y(), s.width() - width - kGap, s.height());
    box->setGeometry(s.right() + 1 - width, s.y() + (s.height() - 22) / 2, width, 22);
    QObject::connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
    QObject::connect(box, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    return box;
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
    numberBeside(ui_->slZap, QStringLiteral("slZapValue"));
    numberBeside(ui_->slStop, QStringLiteral("slStopValue"));
    fitLongestNumber(ui_->seSkipTime, ui_->Label5, ui_->Label6->x() - 2);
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
