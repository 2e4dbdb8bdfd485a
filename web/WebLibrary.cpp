#include "web/WebLibrary.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>

#include "library/DateTimeTexts.h"
#include "library/EntryEdits.h"
#include "library/RecordsGrid.h"

namespace web {
namespace {

QJsonObject entryJson(int row, const LibraryEntry& e) {
    return QJsonObject{{"row", row},
                       {"file", e.text(LibraryEntry::FileName)},
                       {"date", e.text(LibraryEntry::Date)},
                       {"time", e.text(LibraryEntry::Time)},
                       {"channel", e.text(LibraryEntry::Channel)},
                       {"length", e.text(LibraryEntry::Length)},
                       {"listened", e.text(LibraryEntry::Listened)},
                       {"comment", e.text(LibraryEntry::Comment)}};
}

}  // namespace

QJsonObject WebLibrary::list(const FilterCriteria* criteria) const {
    return listOf(library_.entries(), library_.changeCount(), criteria);
}

QJsonObject WebLibrary::listOf(const std::vector<LibraryEntry>& entries, uint64_t revision,
                               const FilterCriteria* criteria) {
    QJsonArray rows;
    QJsonObject out{{"revision", QString::number(revision)}};
    if (!criteria) {
        for (size_t i = 0; i < entries.size(); ++i) {
            rows.append(entryJson(static_cast<int>(i), entries[i]));
        }
        out.insert("entries", rows);
        return out;
    }
    // The filter's own rebuild, into a table of our own.
    RecordsGrid grid;
    const FilterOutcome outcome =
        ApplyFilter(entries, *criteria, grid, DateTimeTexts::system(), QDate::currentDate());
    if (!outcome.applied) {
        grid.FillGrid(entries);  // an empty library: nothing to narrow
    }
    QHash<QByteArray, int> rowOf;
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        rowOf.insert(entries[i].fields[LibraryEntry::FileName], i);
    }
    for (int r = 0; r < grid.rowCount(); ++r) {
        const auto it = rowOf.constFind(grid.cell(r, RecordsGrid::kNameColumn));
        if (it != rowOf.constEnd()) {
            rows.append(entryJson(it.value(), entries[it.value()]));
        }
    }
    out.insert("entries", rows);
    if (!outcome.error.isEmpty()) {
        out.insert("error", outcome.error);
    }
    return out;
}

const LibraryEntry* WebLibrary::entryAt(int row, const QString& name) const {
    const std::vector<LibraryEntry>& entries = library_.entries();
    if (row < 0 || static_cast<size_t>(row) >= entries.size() || !Library::isPlainFileName(name)) {
        return nullptr;
    }
    const LibraryEntry& e = entries[row];
    return e.fields[LibraryEntry::FileName] == Library::encode(name) &&
                   e.text(LibraryEntry::FileName) == name
               ? &e
               : nullptr;
}

QString WebLibrary::recordingPath(int row, const QString& name) const {
    if (!entryAt(row, name)) {
        return {};
    }
    const QString path = library_.recordingPath(name);
    return QFileInfo(path).isFile() ? path : QString();
}

bool WebLibrary::setComment(int row, const QString& name, const QString& text, QString* stored) {
    const LibraryEntry* e = entryAt(row, name);
    if (!e) {
        return false;
    }
    const QByteArray bytes =
        entry_edits::setComment(library_, e->fields[LibraryEntry::FileName], text);
    if (stored) {
        *stored = Library::decode(bytes);
    }
    changed();
    return true;
}

bool WebLibrary::listened(int row, const QString& name, bool toEnd) {
    const LibraryEntry* e = entryAt(row, name);
    if (!e) {
        return false;
    }
    const QByteArray fileName = e->fields[LibraryEntry::FileName];
    if (toEnd ? entry_edits::playedToEnd(library_, fileName)
              : entry_edits::playbackStarted(library_, fileName)) {
        changed();
    }
    return true;
}

int WebLibrary::remove(const std::vector<std::pair<int, QString>>& items) {
    // All rows are checked before any entry goes: removing shifts the rows.
    std::vector<QByteArray> names;
    for (const auto& [row, name] : items) {
        if (const LibraryEntry* e = entryAt(row, name)) {
            names.push_back(e->fields[LibraryEntry::FileName]);
        }
    }
    for (const QByteArray& name : names) {
        const QString path = library_.recordingPath(Library::decode(name));
        if (!path.isEmpty()) {
            QFile::remove(path);  // a file that cannot go is ignored, as in the window
        }
        entry_edits::clearNames(library_, name);
    }
    if (!names.empty()) {
        library_.PurgeDeleted();
        changed();
    }
    return static_cast<int>(names.size());
}

void WebLibrary::changed() {
    library_.editedElsewhere();
    if (save_) {
        save_();
    }
}

}  // namespace web
