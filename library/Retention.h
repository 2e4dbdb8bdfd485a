#pragma once
// Retention: the oldest recordings go, across database.dat and its volumes,
// while they are older than KeepDays, while all of them together take more
// than KeepGB, or while the records folder's file system has less free space
// than MinFreeMB. Commented recordings stay (KeepCommented), and so does
// every file that is not a listed recording. Every removal is a line in
// retention.log before its file goes.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "library/JobWorker.h"
#include "library/Library.h"

namespace retention {

struct Rules {
    int keepDays = 0;           // 0: off
    qint64 keepBytes = 0;       // 0: off
    qint64 minFreeBytes = 0;    // 0: off
    bool keepCommented = true;  // a recording with a comment never goes
    bool enabled() const { return keepDays > 0 || keepBytes > 0 || minFreeBytes > 0; }
    // The settings' units: days, GB (10^9 bytes) and MB (10^6 bytes).
    static Rules fromSettings(int keepDays, int keepGB, int minFreeMB, bool keepCommented);
};

enum class Reason { Age, Size, FreeSpace };

// One listed recording as retention sees it.
struct Candidate {
    LibraryEntry entry;
    QString list;       // the file listing it: database.dat or a volume
    QDateTime start;    // see volumes::entryStart
    qint64 bytes = -1;  // -1: the file is not there (nothing to free)
};

struct Removal {
    size_t candidate;  // index into the candidates
    Reason reason;
};

struct Plan {
    std::vector<Removal> removals;
    // Space is still short and only protected recordings are left.
    bool onlyProtectedLeft = false;
};

// Which recordings go, oldest first. `candidates` in any order; `freeBytes`
// the file system's free space now.
Plan plan(const std::vector<Candidate>& candidates, const Rules& rules, const QDateTime& now,
          qint64 freeBytes);

struct Outcome {
    int removed = 0;
    qint64 freed = 0;
    struct Freed {
        int removed = 0;
        qint64 bytes = 0;
    };
    std::array<Freed, 3> byReason;  // indexed by Reason
    bool onlyProtectedLeft = false;
    std::vector<QByteArray> currentRemoved;  // names to drop from database.dat's list
    QStringList problems;
};

// The whole sweep's file work: volumes read and rewritten (removed when
// left empty), files stated and removed, the log appended. `current` is a
// copy of database.dat's entries; their removal from the list is left to
// the owner of the list (see Sweeper).
Outcome sweep(const QString& dir, const std::vector<LibraryEntry>& current, const Rules& rules,
              const QDateTime& now);

QString logFileName();  // "retention.log"

// Runs sweeps on a worker thread, one at a time; a request while one runs
// makes one more run after it. The outcome comes back on the library's
// thread, where the entries leave the list (as the window's delete does)
// and a background save follows.
class Sweeper {
public:
    explicit Sweeper(Library& library);
    ~Sweeper();  // waits for a running sweep

    void setRules(const Rules& rules) { rules_ = rules; }
    const Rules& rules() const { return rules_; }
    // `now` is the run's clock (the input's clock for file input).
    void request(const QDateTime& now);
    // Until no sweep runs or waits and every outcome has been applied.
    void waitIdle() { worker_.waitIdle(); }
    std::function<void(const Outcome&)> onSwept;

private:
    struct Job {
        std::shared_ptr<const std::vector<LibraryEntry>> current;
        QDateTime now;
        Rules rules;
        Outcome outcome;
    };
    void apply(Job& job);  // on the library's thread

    Library& library_;
    Rules rules_;
    QDateTime again_;  // asked for while one ran: one more after it
    JobWorker<Job> worker_;
};

}  // namespace retention
