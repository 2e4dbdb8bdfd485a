/*
 * The library window's code builds a table view over a RecordsGrid through RecordsModel, sizes its
 * columns and lays out its widgets, then forwards every button, key and mouse event to a
 * RecordsController that it creates with itself as the RecordsView. The window shows either the
 * current library or a closed volume read from a VolumeFile. showsCurrent tells the two apart by
 * comparing the controller's library with library_, and leaveVolume must save through the
 * controller's close before the current library comes back. Callbacks installed on the library
 * keep the table in step while the current library is shown, and the destructor clears them. A
 * label counts the named rows shown against the named entries while a filter is in force. Resizing
 * starts from the recorded designed geometries and grows or shifts them by what the window gained.
 */
#include "library/TfmRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "library/DateTimeTexts.h"
#include "library/LibraryVolumes.h"
#include "library/RecordsModel.h"
#include "library/TfmFilter.h"
#include "ui/MessageBox.h"
#include "ui_TfmRecords.h"

// Q_INIT_RESOURCE must be invoked outside any namespace, so it sits in this file-scope function;
// the constructor calls it before setupUi so the ":/library" images resolve.
static void initLibraryImages() {
    Q_INIT_RESOURCE(library_images);
}

namespace {

// Loads ":/library/<name>"; with withDisabledLook, "<name>_disabled" is added for the Disabled
// mode, so play, stop and pause change look when stateChanged disables them.
QIcon picture(const QString& name, bool withDisabledLook = false) {
    QIcon icon(QStringLiteral(":/library/%1").arg(name));
    if (withDisabledLook) {
        icon.addFile(QStringLiteral(":/library/%1_disabled").arg(name), QSize(), QIcon::Disabled);
    }
    return icon;
}

}  // namespace

TfmRecords::TfmRecords(Library& library, std::function<void()> setMicLineForPlayback,
                       MediaPlayer& player, QWidget* parent)
    : QDialog(parent), library_(library), player_(player), ui_(std::make_unique<Ui::TfmRecords>()) {
    initLibraryImages();
    ui_->setupUi(this);
    // The order matters: setUpWidgets sets the font that setUpTable measures columns with, and
    // setUpVolumeChoice creates the combo box as a child of client before setUpResizing records
    // client's direct children, so the choice moves with the rest.
    setUpWidgets();
    setUpTable();
    setUpVolumeChoice();
    setUpResizing();
    // Columns widened for their texts would push the comments out of sight.
    resize(width() + widened_, height());
    // The controller is created only after the widgets exist; stateChanged ignores calls made
    // before controller_ is set.
    controller_ = std::make_unique<RecordsController>(library_, grid_, player_,
                                                      std::move(setMicLineForPlayback),
                                                      static_cast<RecordsView&>(*this));
    connectCommands();
    controller_->loadLibrary();
    // A recording that ends while the window is shown appears at once.
    library_.onEntryAdded = [this] {
        if (!isVisible()) {
            return;
        }
        // An entry count of exactly one means the list was empty before this entry, so the volume
        // choice is rebuilt.
        if (std::as_const(library_).entries().size() == 1) {
            fillVolumeChoice();  // the first entry after a volume was closed
        }
        // A closed volume's table is left alone; FillGrid also drops any filter in force, so the
        // new recording is never hidden by it.
        if (showsCurrent()) {
            FillGrid();
        }
    };
    // The filter's row count follows every change of the table.
    const auto showState = [this] { showFilterState(); };
    // Each of these signals recounts the label by scanning every row, so the count cannot go
    // stale.
    connect(model_, &QAbstractItemModel::modelReset, this, showState);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, showState);
    connect(model_, &QAbstractItemModel::rowsInserted, this, showState);
    connect(model_, &QAbstractItemModel::dataChanged, this, showState);
    // Comments, listened states and deletions made in the web page.
    library_.onEditedElsewhere = [this] {
        // The grid follows the entries only while the current library is shown; a volume's rows
        // are not touched by these edits.
        if (isVisible() && showsCurrent()) {
            grid_.FollowEntries(std::as_const(library_).entries());
        }
    };
    library_.onRemovedElsewhere = [this](const QSet<QByteArray>& fileNames) {
        if (isVisible() && showsCurrent()) {
            grid_.RemoveNames(fileNames);
        }
    };
    stateChanged();
}

TfmRecords::~TfmRecords() {
    // The three callbacks capture this and are cleared first. The controller is then released
    // while the widgets and the grid still exist, and the table is detached from the model before
    // the ui and the model go.
    library_.onEntryAdded = nullptr;
    library_.onEditedElsewhere = nullptr;
    library_.onRemovedElsewhere = nullptr;
    controller_.reset();
    ui_->samples->setModel(nullptr);
}

void TfmRecords::setUpWidgets() {
    // Gives the dialog the minimise, maximise and close buttons of a main window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    // The designed size is the smallest; the window can grow and maximise.
    setMinimumSize(size());
    setSizeGripEnabled(true);
    // The label is a direct child of client, so setUpResizing records it and placeWidgets moves
    // it; it stays hidden until a filter is in force.
    filterState_ = new QLabel(ui_->client);
    filterState_->setObjectName(QStringLiteral("filterState"));
    filterState_->setGeometry(96, 240, 144, 14);
    filterState_->hide();
    ui_->bDescription->setIcon(picture(QStringLiteral("comment")));
    ui_->bMark->setIcon(picture(QStringLiteral("mark")));
    ui_->bDelMark->setIcon(picture(QStringLiteral("delmark")));
    ui_->bDel->setIcon(picture(QStringLiteral("del")));
    ui_->bExport->setIcon(picture(QStringLiteral("export")));
    ui_->BitBtn1->setIcon(picture(QStringLiteral("filter")));
    ui_->bPlay->setIcon(picture(QStringLiteral("play"), true));
    ui_->bStop->setIcon(picture(QStringLiteral("stop"), true));
    ui_->bPause->setIcon(picture(QStringLiteral("pause"), true));
    ui_->bPause->setVisible(false);
}

void TfmRecords::setUpTable() {
    QTableView* t = ui_->samples;
    // The model is parented to this window and reads grid_ directly, so grid_ must outlive it.
    model_ = new RecordsModel(grid_, this);
    t->setModel(model_);
    t->setItemDelegate(new RecordsCellDelegate(grid_, t));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; comments go through askComment.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    t->setShowGrid(true);
    t->setWordWrap(false);
    // Without mouse tracking the viewport would get MouseMove only with a button held, and
    // pointerAt would not follow the pointer.
    t->setMouseTracking(true);
    t->verticalHeader()->hide();
    // Rows are fixed at 16 pixels, with the row header hidden.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setMinimumSectionSize(16);
    t->verticalHeader()->setDefaultSectionSize(16);
    QHeaderView* titles = t->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);  // borders can be dragged
    titles->setHighlightSections(false);
    titles->setSectionsClickable(false);
    titles->setFixedHeight(17);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    titles->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: black;"
                       " padding: 1px 0px 0px 2px; border: 0px; border-right: 1px solid gray;"
                       " border-bottom: 1px solid gray; }")
            .arg(RecordsCellDelegate::kTitleColor.name()));
    // The widths are measured with the table's font, which the dialog font set in setUpWidgets
    // already reaches.
    setInitialColumnWidths();
    QPalette p = t->palette();
    p.setColor(QPalette::Base, RecordsCellDelegate::kRowColor);
    p.setColor(QPalette::Window, RecordsCellDelegate::kRowColor);
    t->setPalette(p);
    // Keys are caught on the table itself; mouse moves and tooltips arrive at the viewport, hence
    // two filters.
    t->installEventFilter(this);
    t->viewport()->installEventFilter(this);
}

// The designed widths, or wider where the longest text of a column needs it
// in the font in use (a file name with its ".wav", a date with its day).
void TfmRecords::setInitialColumnWidths() {
    QTableView* t = ui_->samples;
    // The samples go through the same system texts as the cells, so their width matches the format
    // in use.
    const DateTimeTexts texts = DateTimeTexts::system();
    const QDateTime widest(QDate(2028, 12, 28), QTime(23, 58, 58));
    QString samples[RecordsGrid::kColumns];
    samples[LibraryEntry::FileName] = QStringLiteral("20281228-235858k.wav");
    samples[LibraryEntry::Date] = texts.dateText(widest.date());
    samples[LibraryEntry::Time] = texts.timeText(widest.time());
    samples[LibraryEntry::Length] = QStringLiteral("00:00:00");
    samples[LibraryEntry::Channel] = Library::channelName(2);
    const QFontMetrics cells(t->font());
    const QFontMetrics titles(t->horizontalHeader()->font());
    constexpr int kPadding = 8;  // the cell's left inset and the grid line, with room
    for (int c = 0; c < RecordsGrid::kColumns; ++c) {
        // Columns with no sample text are measured by their title alone. For example, with a
        // designed width of 60 and a need of 72, the column gets 72 and widened_ grows by 12; with
        // a need of 50 it keeps 60 and adds nothing.
        const int need = std::max(cells.horizontalAdvance(samples[c]),
                                  titles.horizontalAdvance(RecordsModel::columnTitle(c))) +
                         kPadding;
        t->setColumnWidth(c, std::max(RecordsModel::columnWidth(c), need));
        widened_ += t->columnWidth(c) - RecordsModel::columnWidth(c);
    }
}

void TfmRecords::setUpResizing() {
    // Recorded before the constructor's resize, these are the places that placeWidgets grows and
    // shifts from.
    designedSize_ = size();
    designedTable_ = ui_->samples->geometry();
    // Kept apart so showVolumeChoice can add or remove the choice row without losing the table's
    // original place.
    tableWithoutChoice_ = designedTable_;
    designedPlaces_.emplace_back(ui_->client, ui_->client->geometry());
    for (QWidget* w : ui_->client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        designedPlaces_.emplace_back(w, w->geometry());
    }
}

void TfmRecords::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeWidgets();
}

void TfmRecords::placeWidgets() {
    // Resize events can arrive before setUpResizing has recorded anything; those are ignored.
    if (designedPlaces_.empty()) {
        return;
    }
    // Growth is clamped at zero, so a window smaller than designed leaves everything at its
    // designed place.
    const int dw = std::max(0, width() - designedSize_.width());
    const int dh = std::max(0, height() - designedSize_.height());
    const QRect& table = designedTable_;
    for (const auto& [w, designed] : designedPlaces_) {
        QRect r = designed;
        if (w == ui_->client || w == ui_->samples) {
            r.setSize(r.size() + QSize(dw, dh));
        } else {
            // For example, when the window is 100 wider and 50 taller, the client and the table
            // grow by 100×50. A widget whose right edge reaches the table's right edge moves 100
            // right, and one whose top is at or below the table's bottom moves 50 down.
            r.translate(r.right() >= table.right() ? dw : 0, r.top() >= table.bottom() ? dh : 0);
        }
        w->setGeometry(r);
    }
}

void TfmRecords::setFilterInForce(std::optional<FilterCriteria> criteria) {
    filter_ = std::move(criteria);
    showFilterState();
}

void TfmRecords::showFilterState() {
    if (!filter_) {
        filterState_->hide();
        return;
    }
    int shown = 0;
    // Rows with an empty name cell are not counted, whatever other cells hold.
    for (int r = 0; r < grid_.rowCount(); ++r) {
        shown += grid_.cell(r, RecordsGrid::kNameColumn).isEmpty() ? 0 : 1;
    }
    // A deleted entry loses its name before the library lets it go: the
    // table's row goes first, and the count must not wait for the purge.
    const std::vector<LibraryEntry>& entries = std::as_const(library()).entries();
    const auto named = std::count_if(entries.begin(), entries.end(), [](const LibraryEntry& e) {
        return !e.fields[LibraryEntry::FileName].isEmpty();
    });
    // For example, with 12 entries of which one was just deleted and 4 rows shown, the label reads
    // 4 / 11.
    filterState_->setText(tr("筛选：%1 / %2").arg(shown).arg(static_cast<int>(named)));
    filterState_->show();
}

void TfmRecords::connectCommands() {
    connect(ui_->bDescription, &QToolButton::clicked, this, &TfmRecords::bDescriptionClick);
    connect(ui_->bMark, &QToolButton::clicked, this, &TfmRecords::bMarkClick);
    connect(ui_->bDelMark, &QToolButton::clicked, this, &TfmRecords::bDelMarkClick);
    connect(ui_->bDel, &QToolButton::clicked, this, &TfmRecords::bDelClick);
    connect(ui_->bExport, &QToolButton::clicked, this, &TfmRecords::bExportClick);
    connect(ui_->bPlay, &QToolButton::clicked, this, &TfmRecords::bPlayClick);
    connect(ui_->bStop, &QToolButton::clicked, this, &TfmRecords::bStopClick);
    connect(ui_->bPause, &QToolButton::clicked, this, &TfmRecords::bPauseClick);
    connect(ui_->SpeedButton1, &QToolButton::clicked, this, &TfmRecords::SpeedButton1Click);
    connect(ui_->poiskEdit, &QLineEdit::textChanged, this, &TfmRecords::poiskEditChange);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, &TfmRecords::BitBtn1Click);
    // Closing through accept reaches done, which saves first.
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    // The model's current cell drives the view here, and tableCurrentChanged carries the view's
    // current cell back; the inequality check in showCurrentCell keeps the two from bouncing.
    connect(model_, &RecordsModel::currentCellChanged, this, &TfmRecords::showCurrentCell);
    connect(ui_->samples->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { tableCurrentChanged(current); });
}

int TfmRecords::execOpen() {
    prepareOpening();
    return exec();
}

void TfmRecords::prepareOpening() {
    // A filter is never carried from one opening to the next.
    filter_.reset();  // every opening shows the whole library
    if (!showsCurrent()) {
        volume_.reset();  // not saved: a close that failed to save kept it
        // The volume is dropped without saving, and the controller is pointed back at the current
        // library.
        controller_->showLibrary(library_);
    }
    fillVolumeChoice();
    controller_->open();
}

void TfmRecords::FillGrid() {
    // The filter is dropped because the refilled table shows every entry of the list shown.
    filter_.reset();
    grid_.FillGrid(std::as_const(library()).entries());
}

// ---- volumes ----------------------------------------------------------------

void TfmRecords::setUpVolumeChoice() {
    volumeChoice_ = new QComboBox(ui_->client);
    volumeChoice_->setObjectName(QStringLiteral("volumeChoice"));
    volumeChoice_->setGeometry(0, 0, 240, 21);
    volumeChoice_->hide();
    // activated fires only on the user's choice, so fillVolumeChoice setting the index never
    // reaches chooseVolume.
    connect(volumeChoice_, &QComboBox::activated, this, [this](int index) { chooseVolume(index); });
}

// The current list first, then the closed volumes newest first.
void TfmRecords::fillVolumeChoice() {
    const QString dir = library_.recordsDir();
    // Without a records folder no volumes are looked up and only the current item is listed.
    const std::vector<volumes::Volume> found =
        dir.isEmpty() ? std::vector<volumes::Volume>() : volumes::find(dir);
    const QSignalBlocker quiet(volumeChoice_);
    volumeChoice_->clear();
    // The current item carries an empty string as its data, which chooseVolume and leaveVolume
    // treat as the current library.
    volumeChoice_->addItem(tr("当前音频库"), QString());
    for (const volumes::Volume& v : found) {
        volumeChoice_->addItem(
            tr("%1 – %2").arg(v.first.toString(Qt::ISODate), v.last.toString(Qt::ISODate)),
            v.fileName);
    }
    // findData gives -1 when the shown volume's file is no longer listed; max then selects the
    // current item.
    const int shown = volume_ ? volumeChoice_->findData(volume_->library().fileName()) : 0;
    volumeChoice_->setCurrentIndex(std::max(0, shown));
    // The choice stays visible while a volume is shown, even when none is found any more.
    showVolumeChoice(!found.empty() || volume_);
}

// Without volumes the window looks as it always did; with them the choice
// takes a row above the table.
void TfmRecords::showVolumeChoice(bool shown) {
    constexpr int kChoiceRow = 25;
    volumeChoice_->setVisible(shown);
    // The table's top moves down a row while its right and bottom stay, so the table shrinks and
    // the moving rule in placeWidgets is unchanged.
    designedTable_ =
        shown ? tableWithoutChoice_.adjusted(0, kChoiceRow, 0, 0) : tableWithoutChoice_;
    for (auto& [w, designed] : designedPlaces_) {
        if (w == ui_->samples) {
            designed = designedTable_;
        }
    }
    placeWidgets();
}

void TfmRecords::chooseVolume(int index) {
    const QString name = volumeChoice_->itemData(index).toString();
    // Choosing what is already shown does nothing.
    if (name == (volume_ ? volume_->library().fileName() : QString())) {
        return;
    }
    if (!leaveVolume()) {
        // The choice goes back to the volume that is still shown.
        fillVolumeChoice();  // the choice goes back to the volume still shown
        return;
    }
    filter_.reset();
    if (!name.isEmpty()) {
        // A failed read drops the local object and leaves volume_ empty, so the current library
        // that leaveVolume brought back stays shown.
        auto volume = std::make_unique<VolumeFile>(library_.recordsDir(), name);
        QString error;
        if (volume->read(&error)) {
            // Entries whose files no longer exist are dropped before the table shows the volume.
            volume->library().DropMissingFiles();
            volume_ = std::move(volume);
            controller_->showVolume(*volume_);
        } else {
            MessageBox::applicationError(
                this, tr("无法打开文件 \"%1\"。%2")
                          .arg(QDir::toNativeSeparators(volume->library().databasePath()), error));
        }
    }
    fillVolumeChoice();
    showFilterState();
}

bool TfmRecords::leaveVolume() {
    if (!volume_) {
        return true;
    }
    // The controller's close saves the volume; on failure the volume stays shown.
    if (!controller_->close()) {
        return false;
    }
    // The controller is moved to the current library before the volume is destroyed, so it never
    // refers to a freed list.
    controller_->showLibrary(library_);
    volume_.reset();
    return true;
}

void TfmRecords::ClearGrid() {
    grid_.ClearGrid();
}

void TfmRecords::AddGridRow(const RecordsGrid::Row& texts) {
    grid_.AddGridRow(texts);
}

void TfmRecords::DeleteGridRow(int row) {
    grid_.DeleteGridRow(row);
}

QTableView* TfmRecords::table() const {
    return ui_->samples;
}

void TfmRecords::done(int result) {
    // With a volume shown, close runs twice: once through leaveVolume for the volume, then for the
    // current library. Either failing keeps the window open.
    if (!leaveVolume() || !controller_->close()) {
        return;
    }
    QDialog::done(result);
}

void TfmRecords::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // The window is centred on the screen's available area, frame included.
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    // Every showing starts the search afresh and checks the shown volume's file.
    controller_->resetSearch();
    controller_->followVolumeFile();
}

// Back in the window after the web page or retention may have changed the
// volume shown.
void TfmRecords::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        controller_->followVolumeFile();
    }
}

bool TfmRecords::eventFilter(QObject* watched, QEvent* event) {
    QTableView* t = ui_->samples;
    if (watched == t && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeated releases are passed on untouched.
        if (key->isAutoRepeat()) {
            return false;
        }
        using Key = RecordsController::Key;
        Key k = Key::Other;
        if (key->key() == Qt::Key_Insert) {
            k = Key::Insert;
        } else if (key->key() == Qt::Key_Delete) {
            k = Key::Delete;
        } else if (key->key() == Qt::Key_Asterisk && (key->modifiers() & Qt::KeypadModifier)) {
            k = Key::KeypadMultiply;
        }
        samplesKeyUp(k);
        // Only the three mapped keys are consumed; others reach the table after the controller has
        // seen them as Other.
        return k != Key::Other;
    }
    if (watched == t->viewport() && event->type() == QEvent::MouseMove) {
        const QModelIndex at = t->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Positions off every cell are passed as -1, -1; the move is not consumed.
        samplesMouseMove(at.isValid() ? at.column() : -1, at.isValid() ? at.row() : -1);
    }
    if (watched == t->viewport() && event->type() == QEvent::ToolTip) {
        // The grid's hint is the comment of the row clicked on its comment cell.
        if (controller_->gridShowsHints()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               controller_->gridHint(), t->viewport());
        } else {
            QToolTip::hideText();
        }
        // Tooltip events are always consumed, so only the controller's hint can appear over the
        // cells.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmRecords::showCurrentCell(int row, int column) {
    QTableView* t = ui_->samples;
    const QModelIndex i = model_->index(row, column);
    if (t->currentIndex() != i) {
        t->setCurrentIndex(i);
    }
    t->viewport()->update();
}

void TfmRecords::tableCurrentChanged(const QModelIndex& current) {
    // An invalid index, as when the model is reset, is not passed on.
    if (!current.isValid()) {
        return;
    }
    samplesSelectCell(current.column(), current.row());
    grid_.setCurrent(current.row(), current.column());
    ui_->samples->viewport()->update();
}

void TfmRecords::bDescriptionClick() {
    controller_->editComment();
}
void TfmRecords::bMarkClick() {
    controller_->toggleMark();
}
void TfmRecords::bDelMarkClick() {
    controller_->deleteMarked();
}
void TfmRecords::bDelClick() {
    controller_->deleteCurrent();
}
void TfmRecords::bExportClick() {
    controller_->exportCurrent();
}
void TfmRecords::bPlayClick() {
    controller_->play();
}
void TfmRecords::bStopClick() {
    controller_->stop();
}
void TfmRecords::bPauseClick() {
    controller_->togglePause();
}
void TfmRecords::SpeedButton1Click() {
    controller_->findNext(ui_->poiskEdit->text());
}
void TfmRecords::poiskEditChange() {
    controller_->resetSearch();
}
void TfmRecords::samplesKeyUp(RecordsController::Key key) {
    controller_->keyReleased(key);
}
void TfmRecords::samplesMouseMove(int column, int row) {
    controller_->pointerAt(column, row);
}
void TfmRecords::samplesSelectCell(int column, int row) {
    controller_->cellSelected(column, row);
}
void TfmRecords::BitBtn1Click() {
    openFilter();
}

void TfmRecords::openFilter() {
    // The filter belongs to the application's main window, not to this one.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    // The dialog lives on the stack, so it is destroyed when exec returns.
    TfmFilter filter(*this, owner);
    filter.exec();
}

std::optional<QString> TfmRecords::askComment(const QString& current) {
    QInputDialog box(this);
    box.setWindowTitle(tr("注释"));
    box.setLabelText(QString());
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(current);
    box.setOkButtonText(tr("确定"));
    box.setCancelButtonText(tr("取消"));
    // Cancel gives nullopt, while an accepted empty text gives an empty string, which callers can
    // tell apart.
    if (box.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return box.textValue();
}

std::optional<QString> TfmRecords::askExportPath(const QString& proposedName,
                                                 const QString& startDir) {
    // An empty folder lets the dialog open where it was used last.
    // A FLAC or Opus recording is exported as it is, under its own suffix.
    const QString suffix = QFileInfo(proposedName).suffix().toLower();
    // The suffix is lowered, so "A.WAV" counts as wav, and a name with no suffix is exported as
    // wav. For example, "x.flac" gets a "flac" title, a "*.flac" filter and "flac" as the default
    // suffix.
    const bool wav = suffix.isEmpty() || suffix == QStringLiteral("wav");
    QFileDialog dialog(this, wav ? tr("输出为 wav 文件...") : tr("输出为 %1 文件...").arg(suffix),
                       startDir, wav ? tr("wav 文件 (*.wav)") : tr("%1 文件 (*.%1)").arg(suffix));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(wav ? QStringLiteral("wav") : suffix);
    dialog.setSizeGripEnabled(true);
    // The option is the inverse of the public flag.
    dialog.setOption(QFileDialog::DontUseNativeDialog, !useNativeFileDialog);
    dialog.selectFile(proposedName);
    // A cancelled dialog or one with no file selected gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

void TfmRecords::clearSearchText() {
    ui_->poiskEdit->clear();
}

void TfmRecords::beep() {
    QApplication::beep();
}

void TfmRecords::stateChanged() {
    // Any call before controller_ is set does nothing; the constructor calls this once at its end.
    if (!controller_) {
        return;
    }
    ui_->bPlay->setEnabled(controller_->playEnabled());
    ui_->bStop->setEnabled(controller_->stopEnabled());
    ui_->bPause->setEnabled(controller_->pauseEnabled());
    ui_->bPause->setToolTip(RecordsController::shown(controller_->pauseHint()));
    // The table's tooltip mirrors the grid hint, and it is empty while the grid shows no hints.
    ui_->samples->setToolTip(controller_->gridShowsHints() ? controller_->gridHint() : QString());
}
