#pragma once
// The Range header of a GET request for one file (a single byte range;
// anything else is answered with the whole file, as HTTP allows).
#include <QByteArray>
#include <QtGlobal>

namespace web {

struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable };
    Kind kind = Kind::Whole;
    qint64 first = 0;  // inclusive
    qint64 last = -1;  // inclusive
    qint64 length() const { return last - first + 1; }
};

ByteRange parseRange(const QByteArray& header, qint64 fileSize);

}  // namespace web
