/*
 * Converts Unicode text to GB18030 bytes through gb18030::encode and then works on those bytes one
 * character at a time. charLength measures each character from its lead and second byte, and lower
 * and contains move forward by that length, so trail bytes are never case-folded or taken as the
 * start of a match.
 */
#include "library/AnsiText.h"

#include <algorithm>
#include <cstring>

#include "base/Gb18030.h"

namespace ansi {

QByteArray fromUnicode(const QString& text) {
    return gb18030::encode(text);
}

int charLength(const QByteArray& s, int i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = 1;
    if (b >= 0x81 && b <= 0xFE && i + 1 < s.size()) {
        const auto b2 = static_cast<unsigned char>(s[i + 1]);
        len = (b2 >= 0x30 && b2 <= 0x39) ? 4 : 2;
    }
    // The length is clamped to the bytes left: a four-byte lead at index 3 of a 5-byte array gives
    // 2.
    return std::min<int>(len, s.size() - i);
}

QByteArray lower(const QByteArray& s) {
    QByteArray out = s;
    for (int i = 0; i < out.size();) {
        const int len = charLength(out, i);
        if (len == 1 && out[i] >= 'A' && out[i] <= 'Z') {
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
        }
        i += len;
    }
    return out;
}

bool contains(const QByteArray& haystack, const QByteArray& needle) {
    if (needle.isEmpty()) {
        return true;
    }
    // This is negative when the needle is longer than the haystack, so the loop never runs.
    const int last = haystack.size() - needle.size();
    for (int i = 0; i <= last; i += charLength(haystack, i)) {
        if (std::memcmp(haystack.constData() + i, needle.constData(), needle.size()) == 0) {
            return true;
        }
    }
    return false;
}

bool startsWithNoCase(const QByteArray& text, const QByteArray& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    return lower(text.left(prefix.size())) == lower(prefix);
}

}  // namespace ansi
