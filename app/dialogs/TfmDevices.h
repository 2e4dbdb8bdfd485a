#pragma once
// Device chooser: lists the wave-in devices and returns the chosen number.
#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TfmDevices;
}

class TfmDevices : public QDialog {
    Q_OBJECT
public:
    // `names`: line i is device i. `deviceId`: the device in use, -1 for none.
    TfmDevices(const QStringList& names, int deviceId, QWidget* parent = nullptr);
    ~TfmDevices() override;

    // The chosen device after the chooser closed with OK, else -1.
    int chosenDevice() const { return chosen_; }

    // Shows a chooser modally; the chosen device or -1 when cancelled.
    static int choose(const QStringList& names, int deviceId, QWidget* parent = nullptr);

private:
    void FormCreate(const QStringList& names, int deviceId);
    void Button2Click();

    std::unique_ptr<Ui::TfmDevices> ui_;
    int chosen_ = -1;
};
