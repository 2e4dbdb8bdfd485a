#pragma once
// The edits every view of the library makes to an entry, found by its file
// name (byte for byte): comment, listened state, deletion. Each one counts
// as a change of the library (Library::changeCount).
#include <QByteArray>
#include <QString>

#include "library/Library.h"

namespace entry_edits {

// The listened texts as the library stores them: "否", "部分", "是".
const QByteArray& listenedNo();
const QByteArray& listenedPartly();
const QByteArray& listenedYes();

// The first entry named `fileName`, or null.
LibraryEntry* find(Library& library, const QByteArray& fileName);

// Every entry named `fileName` gets `text`, cut to 128 bytes at a whole
// character. Returns the stored bytes.
QByteArray setComment(Library& library, const QByteArray& fileName, const QString& text);

// Playback started: "否" becomes "部分"; other states stay. True when it changed.
bool playbackStarted(Library& library, const QByteArray& fileName);
// Played to the end: the state becomes "是".
bool playedToEnd(Library& library, const QByteArray& fileName);

// Empties the name of every entry named `fileName` (PurgeDeleted removes them).
void clearNames(Library& library, const QByteArray& fileName);

// Deletes the recording `fileName` and empties its entries' names. A file
// that cannot be removed keeps its entries: false, with the file and the
// system's reason in `reason`. A file already gone counts as removed.
bool removeRecording(Library& library, const QByteArray& fileName, QString* reason);

}  // namespace entry_edits
