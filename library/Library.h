#pragma once
// The recordings library: the ordered entry list and its file records/database.dat.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

class Library {
public:
    static constexpr int kHeaderSize = 38;
    static constexpr int kEntrySize = 1032;
    static constexpr int kMaxEntries = 65535;

    explicit Library(QString recordsDir);
    ~Library();

    QString recordsDir() const { return recordsDir_; }
    QString databasePath() const;
    // Full path of a recording, or "" when the name is not a plain file name
    // inside the records folder (holds a separator, "..", or is empty).
    QString recordingPath(const QString& fileName) const;
    static bool isPlainFileName(const QString& fileName);

    // Returns false with a message when the file exists but cannot be read.
    bool LoadDatabase(QString* error = nullptr);
    void DropMissingFiles();
    void PurgeDeleted();
    // Returns false (nothing added) when the list already holds kMaxEntries.
    bool AddEntry(const QString& fileName, const QString& date, const QString& time,
                  const QString& length, int channel);
    // Writes a temporary file and renames it over the old one.
    bool SaveDatabase(QString* error = nullptr);

    std::vector<LibraryEntry>& entries() { return entries_; }
    const std::vector<LibraryEntry>& entries() const { return entries_; }

    // Raised by AddEntry after the entry is appended (the window refreshes).
    std::function<void()> onEntryAdded;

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

    // Claims the records folder for this process until the library goes
    // away: two programs writing one folder would each rewrite database.dat
    // from their own list and lose the other's entries. False, with the
    // holder's process id, while another live process has it; a claim left
    // by a process that died is taken over.
    bool lockFolder(qint64* holderPid = nullptr);

    static QByteArray encode(
        const QString& text);  // GB18030, cut to 128 bytes at a whole character
    static QString decode(const QByteArray& bytes);
    static QString channelName(int channel);  // "左", "右", "单声"

private:
    std::unique_ptr<QLockFile> lock_;
    QByteArray serialize();  // the whole file; clears the marks as it goes

    QString recordsDir_;
    std::vector<LibraryEntry> entries_;
    uint64_t changeCount_ = 0;
};
