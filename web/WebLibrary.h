#pragma once
// The library as the web page sees it: the entries as JSON, optionally
// narrowed by the filter's criteria, and the page's changes. An entry is
// reached only by its row in the library together with its plain file name;
// nothing from a request ever becomes a path.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "library/Library.h"
#include "library/RecordsFilter.h"
#include "web/LibraryFeed.h"
#include "web/LibraryIndex.h"

namespace web {

class WebLibrary {
public:
    // `save` writes the library after a change (as the program saves it).
    WebLibrary(Library& library, std::function<void()> save)
        : library_(library), save_(std::move(save)), index_(library), tracker_(library) {}

    // Reads only: a read through a non-const Library would copy a list
    // that a save or a sweep holds.
    const Library& library() const { return library_; }
    LibraryIndex& index() { return index_; }
    // What changed since the last call (for the pages' event streams).
    LibraryChange takeChange() { return tracker_.take(); }

    // {"revision", "total", "matched", "offset", "entries": [{"row", "file",
    // "date", "time", "channel", "length", "listened", "comment"}], "error"?}:
    // `count` rows from `offset` of the view (the rows that pass the
    // filter's criteria, as the filter dialog chooses them, in its order).
    QJsonObject page(const View& view, int offset, int count);
    // {"column", "pos"} of the next cell holding `text` (see LibraryIndex::find).
    QJsonObject find(const View& view, const QString& text, int column, int position);
    // {"revision", "entries": [{"row", "file", "date", "time", "channel",
    // "length", "listened", "comment"}], "error"?}. With criteria, the rows
    // that pass them as the filter dialog chooses them.
    QJsonObject list(const FilterCriteria* criteria = nullptr) const;
    // The same over a copy of the entries (any thread).
    static QJsonObject listOf(const std::vector<LibraryEntry>& entries, uint64_t revision,
                              const FilterCriteria* criteria);

    // The recording's full path, or "" when `row` does not hold an entry
    // named `name`, the name is not a plain file name or no regular file of
    // the folder has it (gone, or a link).
    QString recordingPath(int row, const QString& name) const;

    // False when `row` does not hold `name`. `stored` gets the comment as
    // kept (at most 128 bytes in the library's code page).
    bool setComment(int row, const QString& name, const QString& text, QString* stored = nullptr);
    // Playback in the page started (`toEnd` false) or reached the end.
    bool listened(int row, const QString& name, bool toEnd);
    // Deletes the recordings (file and entry); returns how many went. A
    // file that cannot be removed keeps its entry and goes into `failed` as
    // {"file", "reason"}.
    int remove(const std::vector<std::pair<int, QString>>& items, QJsonArray* failed = nullptr);

private:
    const LibraryEntry* entryAt(int row, const QString& name) const;
    void changed();
    const std::vector<LibraryEntry>& entries() const { return library().entries(); }

    Library& library_;
    std::function<void()> save_;
    LibraryIndex index_;
    ChangeTracker tracker_;
};

}  // namespace web
