#pragma once
// The filter dialog: narrows the library window's table to the recordings
// that meet the ticked criteria. Made for one showing; it opens with the
// criteria of the filter in force, if any.
#include <QDate>
#include <QDialog>
#include <memory>

#include "library/DateTimeTexts.h"
#include "library/RecordsFilter.h"

namespace Ui {
class TfmFilter;
}
class TfmRecords;
class QCheckBox;

class TfmFilter : public QDialog {
    Q_OBJECT
public:
    TfmFilter(TfmRecords& records, QWidget* parent = nullptr,
              DateTimeTexts texts = DateTimeTexts::system());
    ~TfmFilter() override;

    // The criteria as the controls hold them.
    FilterCriteria criteria() const;
    void setCriteria(const FilterCriteria& c);

    // Today for the initial dates and empty date edits (tests fix it).
    void setToday(QDate today);

private:
    void FormCreate();
    void fitDateFields();
    void fToggleClick(QCheckBox* box);
    void BitBtn1Click();
    void BitBtn2Click();
    void untickAll();

    TfmRecords& records_;
    DateTimeTexts texts_;
    QDate today_;
    std::unique_ptr<Ui::TfmFilter> ui_;
};
