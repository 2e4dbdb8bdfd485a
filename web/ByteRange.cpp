/*
 * Turns a single "bytes=" Range header into an inclusive range clamped to the file. Malformed,
 * multi-range or non-numeric headers fall back to Whole. Only a well-formed range that starts at
 * or past the end of the file, or an empty suffix, gives Unsatisfiable.
 */
#include "web/ByteRange.h"

#include <algorithm>
#include <limits>

namespace web {
namespace {

// A run of digits only (no sign, no spaces), or -1.
qint64 number(const QByteArray& text) {
    // Eighteen digits always fit in a qint64, so toLongLong cannot overflow.
    if (text.isEmpty() || text.size() > 18) {
        return -1;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
    }
    return text.toLongLong();
}

ByteRange whole(qint64 size) {
    // For an empty file this gives last = -1, which is a length of 0.
    return ByteRange{ByteRange::Kind::Whole, 0, size - 1};
}

}  // namespace

ByteRange parseRange(const QByteArray& header, qint64 fileSize) {
    const QByteArray h = header.trimmed();
    if (!h.startsWith("bytes=") || h.contains(',')) {
        return whole(fileSize);
    }
    const QByteArray spec = h.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0) {
        return whole(fileSize);
    }
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.mid(dash + 1).trimmed();
    if (from.isEmpty()) {  // the last n bytes
        const qint64 n = number(to);
        if (n < 0) {
            return whole(fileSize);
        }
        if (n == 0 || fileSize == 0) {
            return ByteRange{ByteRange::Kind::Unsatisfiable, 0, -1};
        }
        // With a size of 1000, "bytes=-300" gives 700..999; a suffix longer than the file starts
        // at 0.
        return ByteRange{ByteRange::Kind::Partial, std::max<qint64>(0, fileSize - n), fileSize - 1};
    }
    const qint64 first = number(from);
    // An open end such as "500-" reaches up to the maximum and is then clamped to the file's last
    // byte below.
    const qint64 last = to.isEmpty() ? std::numeric_limits<qint64>::max() : number(to);
    if (first < 0 || last < 0 || last < first) {
        return whole(fileSize);
    }
    if (first >= fileSize) {
        return ByteRange{ByteRange::Kind::Unsatisfiable, 0, -1};
    }
    return ByteRange{ByteRange::Kind::Partial, first, std::min(last, fileSize - 1)};
}

}  // namespace web
