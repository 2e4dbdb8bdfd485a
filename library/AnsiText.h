#pragma once
// Byte-string helpers for the library's texts (GB18030, the Chinese ANSI code
// page's superset). Case folding touches Latin letters only and never a byte
// inside a multi-byte character, whose trail bytes can look like letters.
#include <QByteArray>
#include <QString>

namespace ansi {

// The whole text in the code page, not cut (for search and prefix texts).
QByteArray fromUnicode(const QString& text);

// Length of the character starting at s[i]: 1, 2 or 4 bytes (never past the end).
int charLength(const QByteArray& s, int i);

// `s` with A-Z made a-z outside multi-byte characters.
QByteArray lower(const QByteArray& s);

// True when `needle` occurs in `haystack` starting on a character boundary.
// Both are compared as they are; lower them first for a case-blind search.
bool contains(const QByteArray& haystack, const QByteArray& needle);

// The first needle.size() bytes of `text`, lowered, equal `prefix` lowered.
// A text shorter than the prefix never matches.
bool startsWithNoCase(const QByteArray& text, const QByteArray& prefix);

}  // namespace ansi
