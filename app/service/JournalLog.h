#pragma once
// Priorities of the lines on standard error when it is the journal's
// stream: `err << journal::error << "cannot ..."` starts the line with
// "<3>" there and with nothing elsewhere, so other runs write the same
// bytes as ever. Lines without a mark are information ("<6>").
#include <QIODevice>
#include <QTextStream>
#include <optional>

namespace journal {

// Set once at start, when standard error is the journal's stream.
void setActive(bool on);
bool active();

QTextStream& error(QTextStream& s);    // <3>
QTextStream& warning(QTextStream& s);  // <4>
QTextStream& info(QTextStream& s);     // <6>

// Writes to a file descriptor and starts every line that has no priority
// of its own with "<6>".
class PriorityDevice : public QIODevice {
public:
    explicit PriorityDevice(int fd);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    bool flushOut(const QByteArray& bytes);
    int fd_;
    QByteArray lineStart_;  // the first bytes of a line, until they show a mark or not
    bool atLineStart_ = true;
};

// Whether `bytes` begin with a priority mark ("<0>" to "<7>"); nullopt
// while too short to tell.
std::optional<bool> startsWithMark(const QByteArray& bytes);

}  // namespace journal
