/*
 * Adds the journal's priority marks to standard-error lines. The stream manipulators write a mark
 * only while the process-wide flag is on. PriorityDevice rewrites the bytes it is given so that
 * each line without a mark of its own starts with "<6>". It holds back the first bytes of a line
 * until startsWithMark can decide.
 */
#include "app/service/JournalLog.h"

#include <QFile>
#include <optional>

namespace journal {
namespace {
bool g_active = false;

QTextStream& mark(QTextStream& s, const char* text) {
    if (g_active) {
        s << text;
    }
    return s;
}
}  // namespace

void setActive(bool on) {
    g_active = on;
}

bool active() {
    return g_active;
}

QTextStream& error(QTextStream& s) {
    return mark(s, "<3>");
}

QTextStream& warning(QTextStream& s) {
    return mark(s, "<4>");
}

QTextStream& info(QTextStream& s) {
    return mark(s, "<6>");
}

// Answers as soon as a byte rules a mark out. Examples: "x" and "<9" give false, "<4>" gives true,
// and "<", "<4" and an empty array give nullopt.
std::optional<bool> startsWithMark(const QByteArray& b) {
    if (!b.isEmpty() && b[0] != '<') {
        return false;
    }
    if (b.size() >= 2 && (b[1] < '0' || b[1] > '7')) {
        return false;
    }
    if (b.size() >= 3) {
        return b[2] == '>';
    }
    return std::nullopt;
}

PriorityDevice::PriorityDevice(int fd) : fd_(fd) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 PriorityDevice::writeData(const char* data, qint64 length) {
    QByteArray out;
    out.reserve(length + 8);
    for (qint64 i = 0; i < length; ++i) {
        const char c = data[i];
        // Bytes in the middle of a line pass through; a newline makes the next byte a line start.
        if (!atLineStart_) {
            out += c;
            atLineStart_ = c == '\n';
            continue;
        }
        lineStart_ += c;
        const std::optional<bool> marked =
            c == '\n' ? std::optional<bool>(false) : startsWithMark(lineStart_);
        if (!marked) {
            continue;  // the next bytes tell
        }
        if (!*marked) {
            out += "<6>";
        }
        out += lineStart_;
        atLineStart_ = c == '\n';
        lineStart_.clear();
    }
    // Bytes still held in lineStart_ count as written, so a success always reports the whole
    // length.
    return flushOut(out) ? length : -1;
}

bool PriorityDevice::flushOut(const QByteArray& bytes) {
    // Opened on the descriptor for each call; QFile's default handle flags leave the descriptor
    // open when `file` goes out of scope.
    QFile file;
    if (bytes.isEmpty()) {
        return true;
    }
    if (!file.open(fd_, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    return file.write(bytes) == bytes.size();
}

}  // namespace journal
