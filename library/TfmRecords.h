#pragma once
// The library window: the table of recordings with search, playback,
// comments, marks, delete, export and the filter. Created once at program
// start (it loads the library then) and shown modally from the main window.
#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/platform/MediaPlayer.h"
#include "library/Library.h"
#include "library/RecordsController.h"
#include "library/RecordsFilter.h"
#include "library/RecordsGrid.h"
#include "library/VolumeFile.h"

namespace Ui {
class TfmRecords;
}
class RecordsModel;
class QComboBox;
class QLabel;
class QTableView;

class TfmRecords : public QDialog, private RecordsView {
    Q_OBJECT
public:
    // `setMicLineForPlayback` opens the microphone line for playing (full
    // volume, unmuted); it does nothing when there is no microphone line.
    TfmRecords(Library& library, std::function<void()> setMicLineForPlayback, MediaPlayer& player,
               QWidget* parent = nullptr);
    ~TfmRecords() override;

    // The main window's opening: idle buttons, the whole library in the
    // table, then the window modally. Returns when it closes.
    int execOpen();
    // The same steps without the modal loop (the caller shows the window).
    void prepareOpening();

    void FillGrid();
    void ClearGrid();
    void AddGridRow(const RecordsGrid::Row& texts);
    void DeleteGridRow(int row);

    // The list shown: database.dat's, or the closed volume chosen.
    Library& library() { return controller_->library(); }
    RecordsGrid& grid() { return grid_; }
    RecordsController& controller() { return *controller_; }
    QTableView* table() const;

    // The criteria of the filter that made the table, until the whole
    // library is shown again; the window shows the row count against the
    // total meanwhile.
    const std::optional<FilterCriteria>& filterInForce() const { return filter_; }
    void setFilterInForce(std::optional<FilterCriteria> criteria);

    // The export dialog is Qt's own when false (the platform's otherwise).
    bool useNativeFileDialog = true;

public slots:
    void done(int result) override;  // FormClose: save first; stays open when saving fails

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RecordsView
    QWidget* dialogParent() override { return this; }
    std::optional<QString> askComment(const QString& current) override;
    std::optional<QString> askExportPath(const QString& proposedName,
                                         const QString& startDir) override;
    void clearSearchText() override;
    void beep() override;
    void stateChanged() override;

    void setUpWidgets();
    void setUpTable();
    void setUpResizing();
    void setUpVolumeChoice();
    void placeWidgets();
    void fillVolumeChoice();
    void showVolumeChoice(bool shown);
    void chooseVolume(int index);
    bool leaveVolume();  // saves the volume shown; false when that fails
    bool showsCurrent() { return &library() == &library_; }
    void setInitialColumnWidths();
    void showFilterState();
    void connectCommands();
    void bDescriptionClick();
    void bMarkClick();
    void bDelMarkClick();
    void bDelClick();
    void bExportClick();
    void bPlayClick();
    void bStopClick();
    void bPauseClick();
    void SpeedButton1Click();
    void poiskEditChange();
    void samplesKeyUp(RecordsController::Key key);
    void samplesMouseMove(int column, int row);
    void samplesSelectCell(int column, int row);
    void BitBtn1Click();
    // Shows the filter dialog modally; it goes when it closes.
    void openFilter();
    void showCurrentCell(int row, int column);
    void tableCurrentChanged(const QModelIndex& current);

    Library& library_;
    MediaPlayer& player_;
    RecordsGrid grid_;
    std::unique_ptr<Ui::TfmRecords> ui_;
    RecordsModel* model_ = nullptr;
    std::unique_ptr<RecordsController> controller_;
    std::optional<FilterCriteria> filter_;
    QLabel* filterState_ = nullptr;
    QComboBox* volumeChoice_ = nullptr;   // shown only when volumes exist
    std::unique_ptr<VolumeFile> volume_;  // the closed volume shown, if any
    // The designed size and places: the table takes what the window grows
    // by; what lies right of or below it moves along.
    QSize designedSize_;
    QRect designedTable_;
    int widened_ = 0;  // what the columns grew beyond their designed widths
    QRect tableWithoutChoice_;
    std::vector<std::pair<QWidget*, QRect>> designedPlaces_;
};
