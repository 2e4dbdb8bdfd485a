/*
 * Builds the about box from its generated form, then adjusts it in code. It colours and sizes the
 * title and version, moves the version clear of the name, loads the logo and draws the two link
 * icons. The web and mail buttons both open their link through GoWebsite, and the third button
 * accepts the box. showAbout runs one box modally on the stack.
 */
#include "app/dialogs/TfmAbout.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "app/dialogs/GoWebsite.h"
#include "ui/DialogLook.h"
#include "ui/ProgramLook.h"
#include "ui_TfmAbout.h"

namespace {
// Pixels between the name's right edge and the version label.
constexpr int kVersionGap = 7;

// Small pictures for the two link buttons: a globe and an envelope.
QIcon linkIcon(bool mail) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ProgramLook::panelColour(), 1.2));
    if (mail) {
        p.setBrush(QColor(0xF4, 0xF1, 0xE6));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        // The line from the two top corners down to the middle draws the envelope's flap.
        p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
    } else {
        p.setBrush(QColor(0xD8, 0xE8, 0xF0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        // A narrower ellipse inside the circle and a horizontal line give the globe a meridian and
        // an equator.
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    }
    return QIcon(pixmap);
}

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}
}  // namespace

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TfmAbout>()) {
    ui_->setupUi(this);
    ApplyDialogLook(this);

    QFont title = font();
    title.setPixelSize(19);
    ui_->Label6->setFont(title);
    setTextColour(ui_->Label6, ProgramLook::panelColour());
    // The name keeps its whole width in whatever font stands in for the
    // program's; the version follows it.
    QLabel* name = ui_->Label6;
    // The label only ever widens: a 120-pixel label whose hint is 135 becomes 135 wide.
    name->resize(std::max(name->width(), name->sizeHint().width()), name->height());
    const int versionLeft = name->x() + name->width() + kVersionGap;
    // The version moves only right, and only when it would overlap; one already placed further
    // right stays.
    if (ui_->Label1->x() < versionLeft) {
        ui_->Label1->move(versionLeft, ui_->Label1->y());
    }
    QFont version = font();
    version.setBold(true);
    ui_->Label1->setFont(version);
    setTextColour(ui_->Label1, ProgramLook::panelColour());

    // The logo keeps its own size; without it the place stays empty.
    const QPixmap logo = ProgramLook::picture("logo");
    // Without a logo picture the label keeps the size and content of the form.
    if (!logo.isNull()) {
        ui_->Image1->setPixmap(logo);
        ui_->Image1->resize(logo.size());
    }
    ui_->btnWeb->setIcon(linkIcon(false));
    ui_->btnMail->setIcon(linkIcon(true));

    connect(ui_->btnWeb, &QPushButton::clicked, this, &TfmAbout::btnWebClick);
    connect(ui_->btnMail, &QPushButton::clicked, this, &TfmAbout::btnMailClick);
    connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
    // Centring comes after the labels and logo have been resized, so it uses the final layout.
    CentreOnScreen(this);
}

TfmAbout::~TfmAbout() = default;

void TfmAbout::FormCreate() {
    ui_->Label1->setText(tr(" 1.0 版"));
    ui_->btnWeb->setToolTip(QString::fromUtf8(kMakerWebSite));
    ui_->btnMail->setToolTip(QString::fromUtf8(kMakerMailLink));
}

void TfmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each time the box is shown, focus goes to the web button after the base class has handled
    // the event.
    ui_->btnWeb->setFocus();
}

void TfmAbout::btnWebClick() {
    GoWebsite(QString::fromUtf8(kMakerWebSite));
}

void TfmAbout::btnMailClick() {
    GoWebsite(QString::fromUtf8(kMakerMailLink));
}

void TfmAbout::showAbout(QWidget* parent) {
    // The box lives on the stack and is destroyed as soon as exec returns.
    TfmAbout box(parent);
    box.exec();
}
