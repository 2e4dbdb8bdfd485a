#pragma once
// Threshold dialog: edits one set of the four thresholds. The caller loads
// the set, shows the dialog and takes the values back only on OK.
#include <QDialog>
#include <memory>

#include "recording/Thresholds.h"

namespace Ui {
class TfmPorog;
}

class TfmPorog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLevelMax = 31000;

    explicit TfmPorog(QWidget* parent = nullptr);
    ~TfmPorog() override;

    // Sets slZap, slStop, seDelayTime, seSkipTime in this order; each control
    // clamps into its range, and the stop level is held at or below the start.
    void load(const ThresholdSet& set);
    ThresholdSet values() const;
    void setCaptions(const QString& caption, const QString& groupCaption);

    // The whole exchange: load, show modally, read back on OK. True on OK.
    static bool edit(ThresholdSet& set, const QString& caption, const QString& groupCaption,
                     QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void slZapChange();

    std::unique_ptr<Ui::TfmPorog> ui_;
};
