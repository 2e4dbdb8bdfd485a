#pragma once
// The recordings library: the ordered entry list and its file records/database.dat.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One entry: eight texts of at most 128 bytes each, kept as the file's bytes
// (Chinese ANSI code page, GB18030 as the superset of GBK).
struct LibraryEntry {
    enum Field { FileName = 0, Date, Time, Channel, Length, Listened, Mark, Comment, FieldCount };
    std::array<QByteArray, FieldCount> fields;

    QString text(int field) const;                 // decoded for widgets
    void setText(int field, const QString& text);  // encoded, cut at a whole character
};

class QLockFile;
class LibrarySaver;

class Library {
public:
    static constexpr int kHeaderSize = 38;
    static constexpr int kEntrySize = 1032;
    static constexpr int kMaxEntries = 65535;

    // `fileName`: the list's file in the folder; database.dat when empty,
    // else a closed volume (see LibraryVolumes.h).
    explicit Library(QString recordsDir, QString fileName = QString());
    ~Library();

    QString recordsDir() const { return recordsDir_; }
    QString databasePath() const;
    QString fileName() const { return fileName_; }
    // A closed volume: never grows, and its file goes once its last entry does.
    bool isVolume() const;
    // Full path of a recording, or "" when the name is not a plain file name
    // inside the records folder (holds a separator, "..", or is empty).
    QString recordingPath(const QString& fileName) const;
    // The same, only when that name is a regular file itself (not a link,
    // a pipe or a folder): what playback and export may open.
    QString recordingFile(const QString& fileName) const;
    static bool isPlainFileName(const QString& fileName);

    // Returns false with a message when the file exists but cannot be read
    // (only a regular file is read; a pipe or device is never waited on).
    // Such a file is never written over: saves then go to savedBesidePath().
    // Waits for the saves of this list still running first.
    bool LoadDatabase(QString* error = nullptr);
    bool unreadable() const { return unreadable_; }
    // Where the entries go while database.dat could not be read.
    QString savedBesidePath() const;
    // True when the loaded file's size did not match its count; the file is
    // copied aside once before the first save replaces it.
    bool damaged() const { return damaged_; }
    void DropMissingFiles();
    void PurgeDeleted();
    // A full database.dat is closed as a volume first; false (nothing
    // added) when that fails, or for a volume that holds kMaxEntries.
    bool AddEntry(const QString& fileName, const QString& date, const QString& time,
                  const QString& length, int channel);
    // The marks live in memory only (the entries' Mark field), so a table
    // rebuilt while the library window is open keeps them; the file never
    // holds them.
    void clearMarks();

    // AddEntry for a recording just kept: until a save lists it, a small
    // file beside the library holds the entry, so a failed save or a kill
    // loses none (see listUnsavedEntries).
    bool AddKeptRecording(const QString& fileName, const QString& date, const QString& time,
                          const QString& length, int channel);

    // Writes a temporary file and renames it over the old one (over the
    // file a symbolic link points at; the link stays). Waits for a save
    // running in the background first.
    bool SaveDatabase(QString* error = nullptr);
    // The same on a worker thread: saves run in order, one at a time, and a
    // newer request replaces one not yet begun. The outcome is reported on
    // this thread (onBackgroundSaveFailed).
    void SaveDatabaseInBackground();
    // Waits until every requested save is done and its outcome reported.
    void waitForSaves();
    std::function<void(const QString&)> onBackgroundSaveFailed;

    // What a save did that the user must hear of, with the file it concerns.
    enum class Notice {
        SavedBeside,    // database.dat could not be read; entries saved in `path`
        DamagedCopied,  // the damaged database.dat was copied to `path` first
    };
    std::function<void(Notice, const QString& path)> onNotice;

    // Entries added but not yet saved leave a small file beside the library
    // until a save lists them, so a failed save or a kill loses none. Adds
    // the entries such files name that the list lacks; returns how many.
    int listUnsavedEntries();
    // Flush each such file to the disk (off for a batch that syncs at its end).
    void setSyncPending(bool sync) { syncPending_ = sync; }
    // Entries of a batch go into one file, one after the other, instead of a
    // file each (file input: thousands of recordings in a few seconds).
    void setPendingInOneFile(bool one) { pendingInOneFile_ = one; }
    // The list is shared with the saves and sweeps that read it on worker
    // threads (see snapshot): handing it over costs nothing on this thread.
    // Access for a change copies it first while a worker still holds it, so
    // read through a const Library where no change is meant.
    std::vector<LibraryEntry>& entries() { return own(); }
    const std::vector<LibraryEntry>& entries() const { return *entries_; }
    // The list as it is now, never changed afterwards: for a worker.
    std::shared_ptr<const std::vector<LibraryEntry>> snapshot() const { return entries_; }

    // Raised by AddEntry after the entry is appended (the window refreshes).
    std::function<void()> onEntryAdded;

    // A full list was closed as the volume `path` (the entries now listed
    // there), or could not be (`path` empty, the reason in `error`).
    std::function<void(const QString& path, int entries, const QString& error)> onVolumeClosed;
    // Called between the steps of closing a volume (1: the pending entry is
    // written, 2: the full list saved, 3: renamed); tests stop there.
    std::function<void(int step)> onVolumeStep;

    // Grows with every change of the entries (added, edited, removed), so
    // other views can tell that theirs is out of date.
    uint64_t changeCount() const { return changeCount_; }
    void noteChanged() { ++changeCount_; }
    // A view other than the library window changed entries (the web page):
    // the window shows the change. Raises onEditedElsewhere.
    void editedElsewhere() {
        if (onEditedElsewhere) {
            onEditedElsewhere();
        }
    }
    std::function<void()> onEditedElsewhere;
    // The same for recordings that went elsewhere (a retention sweep): only
    // their rows need to go. Raises onRemovedElsewhere, else onEditedElsewhere.
    void removedElsewhere(const QSet<QByteArray>& fileNames) {
        if (onRemovedElsewhere) {
            onRemovedElsewhere(fileNames);
        } else {
            editedElsewhere();
        }
    }
    std::function<void(const QSet<QByteArray>&)> onRemovedElsewhere;

    // Claims the records folder for this process until the library goes
    // away: two programs writing one folder would each rewrite database.dat
    // from their own list and lose the other's entries. False, with the
    // holder's process id, while another live process has it; a claim left
    // by a process that died is taken over.
    // When the claim cannot be made for another reason (no space, no
    // permission, a read-only file system), `problem` says why.
    bool lockFolder(qint64* holderPid = nullptr, QString* problem = nullptr);
    // A claim that nobody held (unreadable, or its process gone) was taken
    // over by lockFolder; `formerHolder` is 0 when it could not be read.
    struct TakenOver {
        bool taken = false;
        qint64 formerHolder = 0;
    };
    TakenOver claimTakenOver() const { return takenOver_; }
    // A line for the user about that take-over ("" when there was none).
    QString claimTakenOverLine() const;

    static QByteArray encode(
        const QString& text);  // GB18030, cut to 128 bytes at a whole character
    static QString decode(const QByteArray& bytes);
    static QString channelName(int channel);  // "左", "右", "单声"

    struct SaveJob;

private:
    friend class LibrarySaver;
    std::unique_ptr<QLockFile> lock_;
    TakenOver takenOver_;
    void takeOverStaleClaim(const QString& lockPath);
    // The whole file, the marks left out.
    static QByteArray serialize(const std::vector<LibraryEntry>& entries);
    LibraryEntry makeEntry(const QString& fileName, const QString& date, const QString& time,
                           const QString& length, int channel) const;
    void pushEntry(LibraryEntry e);
    bool full() const;
    // Keeps the full list as a volume and starts an empty one. `incoming`
    // (an entry for the new list) goes into its pending file after the full
    // list's save has taken its snapshot, so a kill at any step loses it not.
    bool closeVolume(const LibraryEntry* incoming);
    void volumeStep(int step) const;
    bool dropEmptyVolume(QString* error);
    bool listedInVolume(const QByteArray& fileName);
    SaveJob prepareSave();
    static bool performSave(SaveJob& job);
    void finishSave(const SaveJob& job);
    QString pendingPath(const QByteArray& fileName) const;
    void writePending(const LibraryEntry& e);
    bool appendPending(const QByteArray& bytes);
    // Lists the entry `raw` of an unsaved-entry file when its recording exists
    // and the list lacks it (counted in `added`); false when no recording.
    bool takeUnsavedEntry(const char* raw, int& added);

    QString recordsDir_;
    QString fileName_;
    std::vector<LibraryEntry>& own();  // the list, copied first while a worker holds it
    std::shared_ptr<std::vector<LibraryEntry>> entries_;
    std::optional<QSet<QByteArray>> volumeNames_;  // read at the first need
    uint64_t changeCount_ = 0;
    std::vector<QString> pending_;  // files of entries not yet saved
    bool syncPending_ = true;
    bool pendingInOneFile_ = false;
    int pendingFd_ = -1;          // the batch file of entries, open for appending
    QString pendingFile_;         // its path (also in pending_)
    int pendingFileEntries_ = 0;  // entries in it
    bool unreadable_ = false;
    bool damaged_ = false;
    bool damagedCopied_ = false;
    bool besideNoticed_ = false;
    QString besideName_;
    std::unique_ptr<LibrarySaver> saver_;
};

// One save: the bytes, where they go, and what to do around the write.
struct Library::SaveJob {
    // Encoded when written; let go on the saver's thread.
    std::shared_ptr<const std::vector<LibraryEntry>> entries;
    QString target;
    QString copyFrom, copyTo;  // the damaged original, copied aside first
    std::vector<QString> pending;
    int pendingFileEntries = 0;
    bool beside = false;
    bool copied = false;
    bool ok = false;
    QString error;
};
