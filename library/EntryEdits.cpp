/*
 * Edits library entries matched by their exact file-name bytes. Listened-state changes act on the
 * first match that find returns, while comments and name clearing apply to every match. Each edit
 * that changes an entry calls library.noteChanged(). removeRecording deletes the file on disk
 * before it clears the names, so the entries survive a failed delete.
 */
#include "library/EntryEdits.h"

#include <QFile>

#include "base/SafeWrite.h"

namespace entry_edits {

const QByteArray& listenedNo() {
    // Encoded once on first use and kept for the program's lifetime, so comparisons with stored
    // fields are byte for byte.
    static const QByteArray t = Library::encode(QStringLiteral("否"));
    return t;
}

const QByteArray& listenedPartly() {
    static const QByteArray t = Library::encode(QStringLiteral("部分"));
    return t;
}

const QByteArray& listenedYes() {
    static const QByteArray t = Library::encode(QStringLiteral("是"));
    return t;
}

LibraryEntry* find(Library& library, const QByteArray& fileName) {
    for (LibraryEntry& e : library.entries()) {
        if (e.fields[LibraryEntry::FileName] == fileName) {
            return &e;
        }
    }
    return nullptr;
}

QByteArray setComment(Library& library, const QByteArray& fileName, const QString& text) {
    const QByteArray stored = Library::encode(text);  // at most 128 bytes
    for (LibraryEntry& e : library.entries()) {
        if (e.fields[LibraryEntry::FileName] == fileName) {
            e.fields[LibraryEntry::Comment] = stored;
        }
    }
    library.noteChanged();
    return stored;
}

bool playbackStarted(Library& library, const QByteArray& fileName) {
    LibraryEntry* e = find(library, fileName);
    // A missing entry, or any state other than the not-listened text, is left untouched, so a
    // partly or fully listened entry never moves back.
    if (!e || e->fields[LibraryEntry::Listened] != listenedNo()) {
        return false;
    }
    e->fields[LibraryEntry::Listened] = listenedPartly();
    library.noteChanged();
    return true;
}

bool playedToEnd(Library& library, const QByteArray& fileName) {
    LibraryEntry* e = find(library, fileName);
    if (!e || e->fields[LibraryEntry::Listened] == listenedYes()) {
        return false;
    }
    e->fields[LibraryEntry::Listened] = listenedYes();
    library.noteChanged();
    return true;
}

void clearNames(Library& library, const QByteArray& fileName) {
    for (LibraryEntry& e : library.entries()) {
        if (e.fields[LibraryEntry::FileName] == fileName) {
            e.fields[LibraryEntry::FileName].clear();
        }
    }
    library.noteChanged();
}

bool removeRecording(Library& library, const QByteArray& fileName, QString* reason) {
    // An empty path means the name is not a plain file name: nothing on disk is touched and only
    // the names are cleared.
    const QString path = library.recordingPath(Library::decode(fileName));
    if (!path.isEmpty()) {
        QFile file(path);
        // Only what is there (a link too, never its target) is removed.
        const bool present = safewrite::isRegularFile(path) || safewrite::isOtherThanFile(path);
        if (present && !file.remove()) {
            if (reason) {
                *reason = QStringLiteral("%1: %2").arg(path, file.errorString());
            }
            return false;
        }
    }
    clearNames(library, fileName);
    return true;
}

}  // namespace entry_edits
