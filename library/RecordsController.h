#pragma once
// The library window's commands over the library, its table and the media
// player, without widgets. The window forwards its events here and shows the
// state (buttons, hint) when the view is told it changed.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "audio/platform/MediaPlayer.h"
#include "library/Library.h"
#include "library/RecordsGrid.h"
#include "library/VolumeFile.h"

class QWidget;

// What the commands need from the window.
class RecordsView {
public:
    virtual ~RecordsView() = default;
    // Parent of message boxes (may be null).
    virtual QWidget* dialogParent() = 0;
    // The comment input box; nullopt on cancel.
    virtual std::optional<QString> askComment(const QString& current) = 0;
    // The export file dialog; `startDir` empty: the dialog's own last folder.
    virtual std::optional<QString> askExportPath(const QString& proposedName,
                                                 const QString& startDir) = 0;
    // Empties the search box (its change handler resets the search).
    virtual void clearSearchText() = 0;
    virtual void beep() = 0;
    virtual void stateChanged() = 0;  // buttons, pause hint, grid hint
};

class RecordsController {
    Q_DECLARE_TR_FUNCTIONS(RecordsController)

public:
    enum class Key { Insert, Delete, KeypadMultiply, Other };

    RecordsController(Library& library, RecordsGrid& grid, MediaPlayer& player,
                      std::function<void()> setMicLineForPlayback, RecordsView& view);
    ~RecordsController();

    // Window life.
    void loadLibrary();  // reads the library at the window's creation
    void open();         // idle buttons, the whole library in the table
    bool close();        // false: the library could not be saved, the window stays open

    // The list the commands work in: database.dat's, or a closed volume's.
    // Showing another one stops playback and fills the table with it.
    Library& library() const { return *library_; }
    void showLibrary(Library& library);
    void showVolume(VolumeFile& volume);
    // A volume shown is read again when others wrote its file since; the
    // table follows, keeping marks and the current row where it can.
    void followVolumeFile();

    // Commands.
    void toggleMark();
    void editComment();
    void deleteCurrent();
    void deleteMarked();
    void exportCurrent();
    void play();
    void stop();
    void togglePause();
    // The player's periodic report: at the end, playback stops by itself.
    void playbackProgress();
    // The next cell holding `text`, after the one found last.
    void findNext(const QString& text);
    // The next search starts at the top (the text changed or the window shows).
    void resetSearch();
    void keyReleased(Key key);
    // The cell under the mouse (-1: none).
    void pointerAt(int column, int row);
    void cellSelected(int column, int row);

    // State shown by the window.
    bool playEnabled() const { return playEnabled_; }
    bool stopEnabled() const { return stopEnabled_; }
    bool pauseEnabled() const { return pauseEnabled_; }
    QString pauseHint() const { return pauseHint_; }
    bool playerEnabled() const { return playerEnabled_; }
    QString playingFile() const { return Library::decode(playingFile_); }
    QString lastExportDir() const { return lastExportDir_; }
    bool searchStarted() const { return searchStarted_; }
    QString gridHint() const { return gridHint_; }
    bool gridShowsHints() const { return gridShowsHints_; }

    // The pause button's hints as source texts: the hint is the button's
    // state; `shown` gives the text in the interface language.
    static const QString kPauseHint;   // "暂停"
    static const QString kResumeHint;  // "Resume"
    static QString shown(const QString& hint);

private:
    QString wavPath(const QByteArray& fileName) const;
    void setButtons(bool play, bool stop, bool pause);
    QString deleteQuestion(int row) const;
    static bool copyOver(const QString& from, const QString& to);
    void saveVolumeEdit();

    Library* library_;              // the list shown: database.dat or a closed volume
    VolumeFile* volume_ = nullptr;  // the closed volume shown, if any
    RecordsGrid& grid_;
    MediaPlayer& player_;
    std::function<void()> setMicLine_;
    RecordsView& view_;

    bool playEnabled_ = true;
    bool stopEnabled_ = false;
    bool pauseEnabled_ = false;
    QString pauseHint_;
    bool playerEnabled_ = false;
    QByteArray playingFile_;
    QString lastExportDir_;
    bool searchStarted_ = false;
    uint16_t searchStartCol_ = 0;
    uint16_t searchStartRow_ = 0;
    int mouseCol_ = -1;
    int mouseRow_ = -1;
    QString gridHint_;
    bool gridShowsHints_ = false;
};
