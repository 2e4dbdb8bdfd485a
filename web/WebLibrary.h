#pragma once
// The library as the web page sees it: the entries as JSON, optionally
// narrowed by the filter's criteria, and the page's changes. An entry is
// reached only by its row in the library together with its plain file name;
// nothing from a request ever becomes a path.
#include <QJsonObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "library/Library.h"
#include "library/RecordsFilter.h"

namespace web {

class WebLibrary {
public:
    // `save` writes the library after a change (as the program saves it).
    WebLibrary(Library& library, std::function<void()> save)
        : library_(library), save_(std::move(save)) {}

    Library& library() { return library_; }

    // {"revision", "entries": [{"row", "file", "date", "time", "channel",
    // "length", "listened", "comment"}], "error"?}. With criteria, the rows
    // that pass them as the filter dialog chooses them.
    QJsonObject list(const FilterCriteria* criteria = nullptr) const;
    // The same over a copy of the entries (any thread).
    static QJsonObject listOf(const std::vector<LibraryEntry>& entries, uint64_t revision,
                              const FilterCriteria* criteria);

    // The recording's full path, or "" when `row` does not hold an entry
    // named `name`, the name is not a plain file name or the file is gone.
    QString recordingPath(int row, const QString& name) const;

    // False when `row` does not hold `name`. `stored` gets the comment as
    // kept (at most 128 bytes in the library's code page).
    bool setComment(int row, const QString& name, const QString& text, QString* stored = nullptr);
    // Playback in the page started (`toEnd` false) or reached the end.
    bool listened(int row, const QString& name, bool toEnd);
    // Deletes the recordings (file and entry); returns how many went.
    int remove(const std::vector<std::pair<int, QString>>& items);

private:
    const LibraryEntry* entryAt(int row, const QString& name) const;
    void changed();

    Library& library_;
    std::function<void()> save_;
};

}  // namespace web
