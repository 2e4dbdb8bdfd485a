/*
 * Carries out the library window's commands on the shown list, which is either a Library or the
 * Library of a closed VolumeFile, keeping the RecordsGrid rows, the entries and the file in step.
 * Before most commands followVolumeFile rereads a volume that others changed and rebuilds the
 * table from it, so commands find their rows again by file name rather than by row number. Each
 * edit of a volume is written at once by saveVolumeEdit. Button and hint state sits in fields the
 * view reads after stateChanged, and the media player reports progress through onNotify.
 */
#include "library/RecordsController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <utility>

#include "base/SafeWrite.h"
#include "library/AnsiText.h"
#include "library/EntryEdits.h"
#include "ui/MessageBox.h"

// Kept untranslated: pauseHint_ is compared against these to know the player's state, and shown
// translates them only for display.
const QString RecordsController::kPauseHint =
    QString::fromUtf8(QT_TRANSLATE_NOOP("RecordsController", "暂停"));
const QString RecordsController::kResumeHint =
    QString::fromUtf8(QT_TRANSLATE_NOOP("RecordsController", "Resume"));

QString RecordsController::shown(const QString& hint) {
    return tr(hint.toUtf8().constData());
}

namespace {

using entry_edits::listenedNo;
using entry_edits::listenedPartly;
using entry_edits::listenedYes;

}  // namespace

RecordsController::RecordsController(Library& library, RecordsGrid& grid, MediaPlayer& player,
                                     std::function<void()> setMicLineForPlayback, RecordsView& view)
    : library_(&library),
      grid_(grid),
      player_(player),
      setMicLine_(std::move(setMicLineForPlayback)),
      view_(view),
      pauseHint_(kPauseHint) {
    // The player calls back into this object; the destructor clears the callback, so the player
    // must outlive the controller.
    player_.onNotify = [this] { playbackProgress(); };
}

RecordsController::~RecordsController() {
    player_.onNotify = nullptr;
}

// ---- window life ---------------------------------------------------------

void RecordsController::loadLibrary() {
    QString error;
    // A failed load is reported but does not stop the window: missing recordings are still dropped
    // from whatever list was loaded.
    if (!library_->LoadDatabase(&error)) {
        MessageBox::applicationError(
            view_.dialogParent(),
            tr("无法打开文件 \"%1\"。%2")
                .arg(QDir::toNativeSeparators(library_->databasePath()), error));
    }
    library_->DropMissingFiles();
}

void RecordsController::open() {
    setButtons(true, false, false);
    pauseHint_ = kPauseHint;
    // std::as_const makes the table fill through a const reference to the library.
    grid_.FillGrid(std::as_const(*library_).entries());
    view_.stateChanged();
}

bool RecordsController::close() {
    // Other views' writes to the volume are taken in first, so this write starts from them; a
    // failed write returns before marks are cleared or playback stops.
    followVolumeFile();
    QString error;
    if (!(volume_ ? volume_->write(&error) : library_->SaveDatabase(&error))) {
        MessageBox::applicationError(
            view_.dialogParent(),
            tr("无法创建文件 \"%1\"。%2")
                .arg(QDir::toNativeSeparators(library_->databasePath()), error));
        return false;
    }
    library_->clearMarks();  // the marks go with the window
    stop();
    return true;
}

void RecordsController::showLibrary(Library& library) {
    stop();
    library_ = &library;
    volume_ = nullptr;
    searchStarted_ = false;
    grid_.FillGrid(std::as_const(*library_).entries());
    view_.stateChanged();
}

void RecordsController::showVolume(VolumeFile& volume) {
    // showLibrary clears volume_, so it must run before the volume is set.
    showLibrary(volume.library());
    volume_ = &volume;
}

void RecordsController::followVolumeFile() {
    // Nothing to do for database.dat or for a volume file unchanged since it was last read or
    // written.
    if (!volume_ || !volume_->changedOnDisk()) {
        return;
    }
    QString error;
    // A failed read is reported, and the table is then still refreshed from the list as it stands.
    if (!volume_->read(&error)) {
        MessageBox::applicationError(
            view_.dialogParent(),
            tr("无法打开文件 \"%1\"。%2")
                .arg(QDir::toNativeSeparators(library_->databasePath()), error));
    }
    library_->DropMissingFiles();
    grid_.FollowEntries(std::as_const(*library_).entries());
    // Marks live in the table; the entries keep them for a rebuilt table.
    for (int r = 0; r < grid_.rowCount(); ++r) {
        // Each row's mark goes into the entry with the same file name, so a later rebuild of the
        // table can restore it.
        if (LibraryEntry* e =
                entry_edits::find(*library_, grid_.cell(r, RecordsGrid::kNameColumn))) {
            e->fields[LibraryEntry::Mark] = grid_.cell(r, RecordsGrid::kMarkColumn);
        }
    }
    view_.stateChanged();
}

// Every edit of a volume is written at once, as the web page does, so a
// later read by another view starts from it.
void RecordsController::saveVolumeEdit() {
    if (!volume_) {
        return;
    }
    QString error;
    // The change count before the write tells whether writing merged in entries from another view;
    // only then does the table follow the list again.
    const uint64_t before = library_->changeCount();
    if (!volume_->write(&error)) {
        MessageBox::applicationError(
            view_.dialogParent(),
            tr("无法创建文件 \"%1\"。%2")
                .arg(QDir::toNativeSeparators(library_->databasePath()), error));
    } else if (library_->changeCount() != before) {
        // Merged with another view's write (retention, the web page).
        grid_.FollowEntries(std::as_const(*library_).entries());
        view_.stateChanged();
    }
}

// ---- mark, comment --------------------------------------------------------

void RecordsController::toggleMark() {
    const int row = grid_.currentRow();
    grid_.toggleMark(row);
    // Kept with the entry too: a recording that lands rebuilds the table.
    const QByteArray& name = grid_.cell(row, RecordsGrid::kNameColumn);
    for (LibraryEntry& e : library_->entries()) {
        // A row without a file name marks no entry, which would otherwise match every entry with
        // an empty name; every entry carrying that name gets the mark.
        if (!name.isEmpty() && e.fields[LibraryEntry::FileName] == name) {
            e.fields[LibraryEntry::Mark] = grid_.cell(row, RecordsGrid::kMarkColumn);
        }
    }
}

void RecordsController::editComment() {
    const int row = grid_.currentRow();
    // Copied by value before the box opens, since the table may be refilled while it is shown.
    const QByteArray name = grid_.cell(row, RecordsGrid::kNameColumn);
    if (name.isEmpty()) {
        return;
    }
    const std::optional<QString> text =
        view_.askComment(Library::decode(grid_.cell(row, RecordsGrid::kCommentColumn)));
    if (!text) {
        return;
    }
    followVolumeFile();
    // A recording that ended while the box was open may have rebuilt the
    // table: the row is found again by its file name.
    const int now = grid_.rowOfFileName(name);
    if (now >= 0) {
        // The cell holds ANSI bytes, while setComment below gets the Unicode text for the entry.
        grid_.setCell(now, RecordsGrid::kCommentColumn, ansi::fromUnicode(*text));
    }
    entry_edits::setComment(*library_, name, *text);
    saveVolumeEdit();
}

// ---- delete -----------------------------------------------------------------

QString RecordsController::deleteQuestion(int row) const {
    QString q = tr("删除%1 ?").arg(Library::decode(grid_.cell(row, RecordsGrid::kNameColumn)));
    const QByteArray comment = grid_.cell(row, RecordsGrid::kCommentColumn);
    // The comment, when present, goes on a second line in parentheses.
    if (!comment.isEmpty()) {
        q += QStringLiteral("\n(") + Library::decode(comment) + QStringLiteral(")");
    }
    return q;
}

void RecordsController::deleteCurrent() {
    followVolumeFile();
    const int row = grid_.currentRow();
    const QByteArray name = grid_.cell(row, RecordsGrid::kNameColumn);
    // A row with no file name deletes nothing; only entries already marked deleted are purged.
    if (name.isEmpty()) {
        library_->PurgeDeleted();
        return;
    }
    if (MessageBox::confirm(view_.dialogParent(), deleteQuestion(row)) == MessageBox::Answer::No) {
        return;
    }
    // Read again after the answer: another view may have written the volume while the question was
    // open.
    followVolumeFile();
    const QString path = wavPath(name);
    // When the path is empty or the file is gone, the row stays and only the purge and the save
    // run.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QString reason;
        if (!entry_edits::removeRecording(*library_, name, &reason)) {
            // The entry stays with its file, and the user hears why.
            MessageBox::error(view_.dialogParent(), tr("无法删除 %1").arg(reason));
            return;
        }
        // Found again by name: the table may have been rebuilt meanwhile.
        grid_.DeleteGridRow(grid_.rowOfFileName(name));
    }
    library_->PurgeDeleted();
    saveVolumeEdit();
}

void RecordsController::deleteMarked() {
    followVolumeFile();
    std::vector<int> marked;
    for (int r = 0; r < grid_.rowCount(); ++r) {
        if (grid_.isMarked(r)) {
            marked.push_back(r);
        }
    }
    if (marked.empty()) {
        MessageBox::information(view_.dialogParent(), tr("没有找到标记的音频文件！"));
        return;
    }
    // A single mark goes through deleteCurrent, which asks its own question naming the file and
    // its comment.
    if (marked.size() == 1) {
        grid_.setCurrent(marked.front(), grid_.currentColumn());
        deleteCurrent();
        return;
    }
    // Names are taken before the question so the rows can be found again after it.
    std::vector<QByteArray> markedNames;
    for (int r : marked) {
        markedNames.push_back(grid_.cell(r, RecordsGrid::kNameColumn));
    }
    const QString question = tr("删除标记的音频文件 (%1)？").arg(static_cast<int>(marked.size()));
    if (MessageBox::informationYesNo(view_.dialogParent(), question) == MessageBox::Answer::No) {
        return;
    }
    // The rows go by the names marked when the question was asked, in case
    // the table was rebuilt while it was open.
    followVolumeFile();
    QStringList failed;
    for (const QByteArray& name : markedNames) {
        QString reason;
        if (!entry_edits::removeRecording(*library_, name, &reason)) {
            failed << reason;  // the entry stays with its file
            continue;
        }
        const int row = grid_.rowOfFileName(name);
        if (row >= 0) {
            // An emptied name cell marks the row for the bottom-up removal below; rows that
            // already had no name are removed there too.
            grid_.setCell(row, RecordsGrid::kNameColumn, {});
        }
    }
    library_->PurgeDeleted();
    saveVolumeEdit();
    // Bottom up, so the rows above keep their places and their order.
    for (int r = grid_.rowCount() - 1; r >= 0; --r) {
        if (grid_.cell(r, RecordsGrid::kNameColumn).isEmpty()) {
            grid_.DeleteGridRow(r);
        }
    }
    if (!failed.isEmpty()) {
        MessageBox::error(view_.dialogParent(), tr("无法删除 %1").arg(failed.join(u'\n')));
    }
}

// ---- export -----------------------------------------------------------------

void RecordsController::exportCurrent() {
    const QByteArray name = grid_.cell(grid_.currentRow(), RecordsGrid::kNameColumn);
    // Only the folder's own file: a link there could reach any file.
    const QString path = library_->recordingFile(Library::decode(name));
    if (name.isEmpty() || path.isEmpty()) {
        return;
    }
    const QString programFolder = QFileInfo(library_->recordsDir()).absolutePath();
    // After the first export the start folder is left empty, letting the dialog open in its own
    // last folder; lastExportDir_ here only tells whether an export happened.
    const QString startDir = lastExportDir_.isEmpty() ? programFolder : QString();
    const std::optional<QString> chosen = view_.askExportPath(Library::decode(name), startDir);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    lastExportDir_ = QFileInfo(*chosen).absolutePath();
    // Never onto itself, also when the same file is named another way.
    const QString ownCanonical = QFileInfo(path).canonicalFilePath();
    if (*chosen != path && QFileInfo(*chosen).canonicalFilePath() != ownCanonical) {
        copyOver(path, *chosen);  // success is not reported
    }
}

bool RecordsController::copyOver(const QString& from, const QString& to) {
    QFile source;
    qint64 size = 0;
    QString problem;
    // Links::Refuse makes a symbolic link at the source fail to open; the size output is not used,
    // and the whole file is read into memory at once.
    if (safewrite::openRegularFile(from, source, &size, &problem, safewrite::Links::Refuse) !=
        safewrite::Opened::Yes) {
        return false;
    }
    const QByteArray bytes = source.readAll();
    // Written beside the target and renamed over it: an existing file is
    // replaced whole or not at all.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()) {
        // cancelWriting drops the temporary file, so the target is left as it was.
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

// ---- playback ---------------------------------------------------------------

void RecordsController::play() {
    followVolumeFile();
    const int row = grid_.currentRow();
    const QByteArray name = grid_.cell(row, RecordsGrid::kNameColumn);
    const QString path = library_->recordingFile(Library::decode(name));
    if (name.isEmpty() || path.isEmpty()) {
        return;
    }
    // The microphone line is set for playback before the player opens.
    if (setMicLine_) {
        setMicLine_();
    }
    // Only an unheard recording becomes partly heard; one already partly or fully heard keeps its
    // state, and the volume is written only when the state changed here.
    if (grid_.cell(row, RecordsGrid::kListenedColumn) == listenedNo()) {
        grid_.setCell(row, RecordsGrid::kListenedColumn, listenedPartly());
        entry_edits::playbackStarted(*library_, name);
        saveVolumeEdit();
    }
    playingFile_ = name;
    // Set before open so stop and pause see a running player; cleared, with the player closed
    // again, when opening or starting fails.
    playerEnabled_ = true;
    if (!player_.open(path) || !player_.play()) {
        playerEnabled_ = false;
        player_.close();
        return;
    }
    setButtons(false, true, true);
}

void RecordsController::playbackProgress() {
    // Acts only once the position is within 10 of the length and while stop is enabled; setButtons
    // below disables stop, so reports arriving after the end do nothing.
    if (player_.position() < player_.length() - 10 || !stopEnabled_) {
        return;
    }
    setButtons(true, false, false);
    playerEnabled_ = false;
    player_.close();
    followVolumeFile();
    // Found by the name saved when playback started, as the table may have been rebuilt during
    // playback.
    const int row = grid_.rowOfFileName(playingFile_);
    if (row >= 0) {
        grid_.setCell(row, RecordsGrid::kListenedColumn, listenedYes());
    }
    // The volume is written only when playedToEnd returns true.
    if (entry_edits::playedToEnd(*library_, playingFile_)) {
        saveVolumeEdit();
    }
}

void RecordsController::stop() {
    // Stops only a player that is running with the stop button enabled; otherwise the buttons stay
    // as they are.
    if (!playerEnabled_ || !stopEnabled_) {
        return;
    }
    setButtons(true, false, false);
    player_.stop();
    playerEnabled_ = false;
}

void RecordsController::togglePause() {
    if (!playerEnabled_) {
        return;
    }
    // The hint doubles as the state: any hint other than the resume one means the player is
    // running, so it gets paused.
    if (pauseHint_ != kResumeHint) {
        pauseHint_ = kResumeHint;
        player_.pause();
    } else {
        player_.resume();
        pauseHint_ = kPauseHint;
    }
    view_.stateChanged();
}

// ---- search -----------------------------------------------------------------

void RecordsController::findNext(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    if (!searchStarted_) {
        searchStarted_ = true;
        // The first search after a reset starts at the top-left cell.
        searchStartCol_ = 0;
        searchStartRow_ = 0;
    } else {
        // Table rows count from 1 under the title row: the next search starts
        // one row below the current one.
        searchStartCol_ = static_cast<uint16_t>(grid_.currentColumn());
        searchStartRow_ = static_cast<uint16_t>(grid_.currentRow() + 1);
    }
    // The text is turned into ANSI bytes and lowered, the form handed to FindInGrid.
    const QByteArray wanted = ansi::lower(ansi::fromUnicode(text));
    // A found cell ends the call with a beep; no match empties the search box, and the next search
    // begins again at the top.
    if (grid_.FindInGrid(wanted, searchStartCol_, searchStartRow_) >= 0) {
        view_.beep();
        return;
    }
    view_.clearSearchText();
    searchStarted_ = false;
}

void RecordsController::resetSearch() {
    searchStarted_ = false;
}

// ---- grid events ------------------------------------------------------------

void RecordsController::keyReleased(Key key) {
    switch (key) {
        case Key::Insert:
            toggleMark();
            // Insert marks the row and steps down one row, except on the last row.
            if (grid_.currentRow() < grid_.rowCount() - 1) {
                grid_.setCurrent(grid_.currentRow() + 1, grid_.currentColumn());
            }
            break;
        case Key::Delete:
            deleteCurrent();
            break;
        case Key::KeypadMultiply:
            editComment();
            break;
        case Key::Other:
            break;
    }
}

void RecordsController::pointerAt(int column, int row) {
    mouseCol_ = column;
    mouseRow_ = row;
}

void RecordsController::cellSelected(int /*column*/, int row) {
    const QByteArray comment = (row >= 0 && row < grid_.rowCount())
                                   ? grid_.cell(row, RecordsGrid::kCommentColumn)
                                   : QByteArray();
    // The comment becomes the grid hint only when the mouse, as last reported by pointerAt, is
    // over the comment cell of the selected row.
    if (!comment.isEmpty() && mouseCol_ == RecordsGrid::kCommentColumn && mouseRow_ == row) {
        gridHint_ = Library::decode(comment);
        gridShowsHints_ = true;
    } else {
        gridShowsHints_ = false;
    }
    view_.stateChanged();
}

// ---- helpers ----------------------------------------------------------------

QString RecordsController::wavPath(const QByteArray& fileName) const {
    return library_->recordingPath(Library::decode(fileName));
}

void RecordsController::setButtons(bool play, bool stop, bool pause) {
    playEnabled_ = play;
    stopEnabled_ = stop;
    pauseEnabled_ = pause;
    view_.stateChanged();
}
