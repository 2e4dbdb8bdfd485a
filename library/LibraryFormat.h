#pragma once
// The library file's layout, shared by the list, its saves and the files of
// entries not yet saved: a 38-byte header (a text and a 16-bit count), then
// entries of eight fields, each a length byte and 128 bytes of text.
#include <QByteArray>
#include <cstdint>

#include "library/Library.h"

namespace library_format {

constexpr int kTextMax = 128;
constexpr int kFieldSize = 1 + kTextMax;
constexpr char kHeaderText[] = "Kestrowmalin, Inc. Morrigalstane. ";  // 34 bytes + 2 zero bytes

void putLe16(QByteArray& out, uint16_t v);
LibraryEntry entryFromBytes(const char* p);
// `blank`: a field written empty.
void appendEntry(QByteArray& out, const LibraryEntry& e, int blank = -1);

}  // namespace library_format
