#include "library/TfmFilter.h"

#include <utility>

#include "library/TfmRecords.h"
#include "ui/MessageBox.h"
#include "ui_TfmFilter.h"

namespace {

// A translated "from" is wider than the Chinese one it replaces: the label
// grows to the left (its right edge stays beside its edit), no further than
// `minLeft`. A text that fits keeps the label's place.
void growLeftToFit(QLabel* label, int minLeft) {
    const int need = label->fontMetrics().horizontalAdvance(label->text());
    if (need <= label->width()) {
        return;
    }
    const QRect r = label->geometry();
    const int left = std::max(minLeft, r.right() + 1 - need);
    label->setGeometry(left, r.y(), r.right() + 1 - left, r.height());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The line between the criterion boxes and their settings.
constexpr int kSettingsLeft = 104;

// Widens both fields of a row ("from", field, "to", field) by `extra`: the
// second field keeps its right edge and the rest moves left, into the room
// before the line.
void widenFields(QWidget* from, QWidget* first, QWidget* to, QWidget* second, int extra) {
    const auto adjust = [](QWidget* w, int left, int right) {
        w->setGeometry(w->geometry().adjusted(left, 0, right, 0));
    };
    adjust(second, -extra, 0);
    adjust(to, -extra, -extra);
    adjust(first, -2 * extra, -extra);
    adjust(from, -2 * extra, -2 * extra);
}

}  // namespace

TfmFilter::TfmFilter(TfmRecords& records, QWidget* parent, DateTimeTexts texts)
    : QDialog(parent),
      records_(records),
      texts_(std::move(texts)),
      today_(QDate::currentDate()),
      ui_(std::make_unique<Ui::TfmFilter>()) {
    ui_->setupUi(this);
    FormCreate();
    if (records_.filterInForce()) {
        setCriteria(*records_.filterInForce());
    }
}

TfmFilter::~TfmFilter() = default;

void TfmFilter::FormCreate() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(size());

    // Tags 0 to 4 in the order of the rows.
    QCheckBox* boxes[] = {ui_->fDate, ui_->fTime, ui_->fChannel, ui_->fComment, ui_->fListen};
    for (int tag = 0; tag < 5; ++tag) {
        boxes[tag]->setProperty("tag", tag);
        QCheckBox* box = boxes[tag];
        connect(box, &QCheckBox::toggled, this, [this, box] { fToggleClick(box); });
    }
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui_->BitBtn2, &QPushButton::clicked, this, [this] {
        BitBtn2Click();
        accept();
    });
    connect(ui_->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    ui_->DateEdit1->setDateTexts(texts_);
    ui_->DateEdit2->setDateTexts(texts_);
    fitDateFields();
    for (QLabel* from : {ui_->Label2, ui_->Label4}) {
        growLeftToFit(from, kSettingsLeft);
    }
    setToday(today_);
    const QTime initial(16, 35, 35);
    for (QTimeEdit* picker : {ui_->DateTimePicker1, ui_->DateTimePicker2}) {
        picker->setDisplayFormat(texts_.timeFormat());
        picker->setTime(initial);
    }
}

// A locale's long dates ("2028/12/28") need more than the designed width;
// the time row follows so the fields stay in columns.
void TfmFilter::fitDateFields() {
    const QString widest = texts_.dateText(QDate(2028, 12, 28));
    const int extra = std::min(ui_->DateEdit1->widthToShow(widest) - ui_->DateEdit1->width(),
                               (ui_->Label2->x() - kSettingsLeft) / 2);
    if (extra <= 0) {
        return;
    }
    widenFields(ui_->Label2, ui_->DateEdit1, ui_->Label3, ui_->DateEdit2, extra);
    widenFields(ui_->Label4, ui_->DateTimePicker1, ui_->Label5, ui_->DateTimePicker2, extra);
}

void TfmFilter::setToday(QDate today) {
    today_ = today;
    ui_->DateEdit1->setDate(today);
    ui_->DateEdit2->setDate(today);
}

// Every change of a criterion box's tick, also one made by the program.
void TfmFilter::fToggleClick(QCheckBox* box) {
    const bool on = box->isChecked();
    const auto enable = [on](std::initializer_list<QWidget*> settings) {
        for (QWidget* w : settings) {
            w->setEnabled(on);
        }
    };
    switch (box->property("tag").toInt()) {
        case 0:
            enable({ui_->Label2, ui_->Label3, ui_->DateEdit1, ui_->DateEdit2});
            break;
        case 1:
            enable({ui_->Label4, ui_->Label5, ui_->DateTimePicker1, ui_->DateTimePicker2});
            break;
        case 2:
            enable({ui_->fchLeft, ui_->fchRight});
            break;
        case 3:
            enable({ui_->Label6, ui_->fComEdit});
            break;
        case 4:
            enable({ui_->fl1, ui_->fl2, ui_->fl3});
            break;
    }
}

// "全部禁用" (the handler of Button1).
void TfmFilter::BitBtn1Click() {
    untickAll();
}

// Every criterion off (each unticking disables its row); the dialog stays open.
void TfmFilter::untickAll() {
    for (QCheckBox* box : {ui_->fDate, ui_->fTime, ui_->fChannel, ui_->fComment, ui_->fListen}) {
        box->setChecked(false);
    }
}

void TfmFilter::setCriteria(const FilterCriteria& c) {
    ui_->fchLeft->setChecked(c.channelLeft);
    ui_->fchRight->setChecked(c.channelRight);
    ui_->fComEdit->setText(c.commentPrefix);
    ui_->fl1->setChecked(c.listenNo);
    ui_->fl2->setChecked(c.listenPartly);
    ui_->fl3->setChecked(c.listenYes);
    ui_->DateEdit1->setText(c.dateFrom);
    ui_->DateEdit2->setText(c.dateTo);
    ui_->DateTimePicker1->setTime(c.timeFrom);
    ui_->DateTimePicker2->setTime(c.timeTo);
    // The ticks last: each enables its row's settings.
    ui_->fChannel->setChecked(c.channel);
    ui_->fComment->setChecked(c.comment);
    ui_->fListen->setChecked(c.listen);
    ui_->fDate->setChecked(c.date);
    ui_->fTime->setChecked(c.time);
}

FilterCriteria TfmFilter::criteria() const {
    FilterCriteria c;
    c.channel = ui_->fChannel->isChecked();
    c.channelLeft = ui_->fchLeft->isChecked();
    c.channelRight = ui_->fchRight->isChecked();
    c.comment = ui_->fComment->isChecked();
    c.commentPrefix = ui_->fComEdit->text();
    c.listen = ui_->fListen->isChecked();
    c.listenNo = ui_->fl1->isChecked();
    c.listenPartly = ui_->fl2->isChecked();
    c.listenYes = ui_->fl3->isChecked();
    c.date = ui_->fDate->isChecked();
    c.dateFrom = ui_->DateEdit1->text();
    c.dateTo = ui_->DateEdit2->text();
    c.time = ui_->fTime->isChecked();
    c.timeFrom = ui_->DateTimePicker1->time();
    c.timeTo = ui_->DateTimePicker2->time();
    return c;
}

// Apply: the table gets the entries that pass; a text that is no date or
// time stops the rebuild with a message, keeping the rows found so far.
void TfmFilter::BitBtn2Click() {
    const FilterCriteria c = criteria();
    const FilterOutcome outcome = ApplyFilter(std::as_const(records_.library()).entries(), c,
                                              records_.grid(), texts_, today_);
    if (outcome.applied) {
        const bool narrows = c.channel || c.comment || c.listen || c.date || c.time;
        records_.setFilterInForce(narrows ? std::optional(c) : std::nullopt);
    }
    if (!outcome.error.isEmpty()) {
        MessageBox::applicationError(this, outcome.error);
    }
}
