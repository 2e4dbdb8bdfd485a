/*
 * Reads and writes the library file's fixed layout and converts entry texts between QString and
 * GB18030 bytes. serialize writes the header (the text, two zero bytes, a little-endian count),
 * then each entry through appendEntry with the Mark field left blank; entryFromBytes turns one
 * stored entry back into fields. encode and decode skip the converter for pure ASCII, and encode
 * cuts its result at a character boundary.
 */
#include "library/LibraryFormat.h"

#include <algorithm>

#include "library/Gb18030.h"

using namespace library_format;

namespace {

const char* const kChannelNames[] = {"左", "右", "单声"};

// Length of the GB18030 character starting at s[i]: 1, 2 or 4 bytes.
int gbCharLength(const QByteArray& s, int i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        return 1;
    }
    if (i + 1 < s.size()) {
        const auto b2 = static_cast<unsigned char>(s[i + 1]);
        if (b2 >= 0x30 && b2 <= 0x39) {
            return 4;
        }
    }
    return 2;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

namespace library_format {

void putLe16(QByteArray& out, uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

LibraryEntry entryFromBytes(const char* p) {
    LibraryEntry e;
    for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
        const char* field = p + f * kFieldSize;
        // A length byte above 128 is garbage: take the whole field.
        const int len = std::min<int>(static_cast<unsigned char>(field[0]), kTextMax);
        e.fields[f] = QByteArray(field + 1, len);
    }
    return e;
}

void appendEntry(QByteArray& out, const LibraryEntry& e, int blank) {
    for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
        const QByteArray& text = f == blank ? QByteArray() : e.fields[f];
        const int len = std::min<int>(text.size(), kTextMax);
        // len is at most 128, so it always fits in the single length byte.
        out.append(static_cast<char>(len));
        out.append(text.constData(), len);
        // Zero padding keeps every field 129 bytes, so an entry is 8 × 129 = 1032 bytes,
        // kEntrySize.
        out.append(kTextMax - len, '\0');
    }
}

}  // namespace library_format

QString LibraryEntry::text(int field) const {
    return Library::decode(fields[field]);
}

void LibraryEntry::setText(int field, const QString& text) {
    fields[field] = Library::encode(text);
}

QByteArray Library::serialize(const std::vector<LibraryEntry>& entries) {
    QByteArray out;
    // Clamped so the 16-bit count cannot wrap: with 70000 entries the count is 65535 and only the
    // first 65535 are written.
    const auto count = static_cast<uint16_t>(std::min<size_t>(entries.size(), kMaxEntries));
    out.reserve(kHeaderSize + kEntrySize * count);
    out.append(kHeaderText, sizeof(kHeaderText) - 1);
    // The 34-byte text, these two zero bytes and the 2-byte count make the 38-byte header.
    out.append(2, '\0');
    putLe16(out, count);
    for (int i = 0; i < count; ++i) {
        appendEntry(out, entries[i], LibraryEntry::Mark);  // marks are never saved
    }
    return out;
}

QByteArray Library::encode(const QString& text) {
    // ASCII is the same in GB18030: no converter needed (file names, dates,
    // times and lengths).
    if (isAscii(QStringView(text))) {
        // For ASCII, characters and bytes match one to one, so left(128) is already 128 bytes at
        // most.
        return text.left(kTextMax).toLatin1();
    }
    const QByteArray all = gb18030::encode(text);
    int cut = 0;
    while (cut < all.size()) {
        const int len = gbCharLength(all, cut);
        // With 127 bytes kept and a two-byte character next, 127 + 2 = 129 exceeds 128, so the
        // result stays at 127 bytes.
        if (cut + len > kTextMax) {
            break;
        }
        cut += len;
    }
    return all.left(cut);
}

QString Library::decode(const QByteArray& bytes) {
    if (isAscii(QByteArrayView(bytes))) {
        return QString::fromLatin1(bytes);
    }
    return gb18030::decode(bytes);
}

QString Library::channelName(int channel) {
    // Only 0, 1 and 2 have names; any other channel gives an empty string.
    if (channel < 0 || channel > 2) {
        return {};
    }
    return QString::fromUtf8(kChannelNames[channel]);
}
