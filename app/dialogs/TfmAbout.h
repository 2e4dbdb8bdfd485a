#pragma once
// About box: name, version, the maker's web site and mail link.
#include <QDialog>
#include <memory>

namespace Ui {
class TfmAbout;
}

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    ~TfmAbout() override;

    // Creates a box, shows it modally and frees it.
    static void showAbout(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void btnWebClick();
    void btnMailClick();

    std::unique_ptr<Ui::TfmAbout> ui_;
};
