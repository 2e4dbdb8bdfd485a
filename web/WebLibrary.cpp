/*
 * Serves the library to the web page as JSON and applies the page's edits. Listing takes all
 * entries, narrows them with the desktop filter, or pages through LibraryIndex's cached order.
 * Edits locate their entry by row and file name through entryAt, then call changed, which marks
 * the library as edited and runs the save callback when one is set.
 */
#include "web/WebLibrary.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <climits>

#include "library/DateTimeTexts.h"
#include "library/EntryEdits.h"
#include "library/RecordsGrid.h"

namespace web {
QJsonObject WebLibrary::list(const FilterCriteria* criteria) const {
    return listOf(entries(), library_.changeCount(), criteria);
}

QJsonObject WebLibrary::listOf(const std::vector<LibraryEntry>& entries, uint64_t revision,
                               const FilterCriteria* criteria) {
    QJsonArray rows;
    // The revision is sent as text, because a 64-bit count can lose precision as a JSON number
    // beyond 2^53.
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
    // Walking backwards means a repeated file name ends up mapped to its first row, since later
    // inserts replace earlier ones.
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        rowOf.insert(entries[i].fields[LibraryEntry::FileName], i);
    }
    // Rows come out in the grid's order, and a grid name with no matching entry is skipped.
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

QJsonObject WebLibrary::page(const View& view, int offset, int count) {
    QString error;
    const std::vector<int>& rows = index_.order(view, &error);
    const std::vector<LibraryEntry>& entries = this->entries();
    // The offset is clamped into 0..matched, and a negative count gives an empty page. With 100
    // rows, offset 90 and count 20, the page holds rows 90 to 99. The qint64 sum keeps first +
    // count from overflowing int.
    const int first = std::clamp(offset, 0, static_cast<int>(rows.size()));
    const int last =
        static_cast<int>(std::min<qint64>(rows.size(), qint64(first) + std::max(count, 0)));
    QJsonArray out;
    for (int p = first; p < last; ++p) {
        out.append(entryJson(rows[p], entries[rows[p]]));
    }
    // total counts the whole library, while matched counts only the rows that pass the view.
    QJsonObject o{{"revision", QString::number(library_.changeCount())},
                  {"total", static_cast<int>(entries.size())},
                  {"matched", static_cast<int>(rows.size())},
                  {"offset", first},
                  {"entries", out}};
    if (!error.isEmpty()) {
        o.insert("error", error);
    }
    return o;
}

QJsonObject WebLibrary::find(const View& view, const QString& text, int column, int position) {
    const LibraryIndex::Found f = index_.find(view, text, column, position);
    return QJsonObject{{"column", f.column}, {"pos", f.position}};
}

const LibraryEntry* WebLibrary::entryAt(int row, const QString& name) const {
    const std::vector<LibraryEntry>& entries = this->entries();
    // Both the row and the name must agree, so a row that has shifted since the page loaded is
    // refused instead of editing another entry.
    if (row < 0 || static_cast<size_t>(row) >= entries.size() || !Library::isPlainFileName(name)) {
        return nullptr;
    }
    const LibraryEntry& e = entries[row];
    // The check runs both ways: the encoded name must equal the stored bytes, and decoding the
    // stored bytes must give back the same name.
    return e.fields[LibraryEntry::FileName] == Library::encode(name) &&
                   e.text(LibraryEntry::FileName) == name
               ? &e
               : nullptr;
}

QString WebLibrary::recordingPath(int row, const QString& name) const {
    if (!entryAt(row, name)) {
        return {};
    }
    return library_.recordingFile(name);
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
    // A successful comment edit always counts as a change, even if the text is unchanged.
    changed();
    return true;
}

bool WebLibrary::listened(int row, const QString& name, bool toEnd) {
    const LibraryEntry* e = entryAt(row, name);
    if (!e) {
        return false;
    }
    const QByteArray fileName = e->fields[LibraryEntry::FileName];
    // changed runs only when the listening state actually moved, yet the call succeeds either way.
    if (toEnd ? entry_edits::playedToEnd(library_, fileName)
              : entry_edits::playbackStarted(library_, fileName)) {
        changed();
    }
    return true;
}

int WebLibrary::remove(const std::vector<std::pair<int, QString>>& items, QJsonArray* failed) {
    // All rows are checked before any entry goes: removing shifts the rows.
    std::vector<QByteArray> names;
    // Items whose row and name do not match are skipped silently, so they are neither removed nor
    // reported in failed.
    for (const auto& [row, name] : items) {
        if (const LibraryEntry* e = entryAt(row, name)) {
            names.push_back(e->fields[LibraryEntry::FileName]);
        }
    }
    int removed = 0;
    for (const QByteArray& name : names) {
        QString reason;
        if (entry_edits::removeRecording(library_, name, &reason)) {
            ++removed;
        } else if (failed) {
            failed->append(QJsonObject{{"file", Library::decode(name)}, {"reason", reason}});
        }
    }
    // The purge and a single changed call run once after all removals, whenever any item matched,
    // even if every removal failed.
    if (!names.empty()) {
        library_.PurgeDeleted();
        changed();
    }
    return removed;
}

void WebLibrary::changed() {
    library_.editedElsewhere();
    if (save_) {
        save_();
    }
}

}  // namespace web
