/*
 * Decides which listed recordings retention removes and carries the removals out. plan orders the
 * candidates oldest first and picks removals by age, total size and free space. sweep gathers
 * candidates from a copy of database.dat's entries and from every volume that loads; it logs,
 * deletes files and rewrites the affected volumes. Names from database.dat's own list are not
 * removed by sweep but returned in currentRemoved, and Sweeper::apply drops them from the live
 * Library. Sweeper runs sweep through a JobWorker, and a request made while a job runs or waits
 * sets again_, which apply turns into one more request.
 */
#include "library/Retention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <numeric>
#include <utility>

#include "base/SafeWrite.h"
#include "library/LibraryVolumes.h"
#include "library/VolumeFile.h"

namespace retention {

Rules Rules::fromSettings(int keepDays, int keepGB, int minFreeMB, bool keepCommented) {
    // Widened to qint64 before multiplying: 5 GB gives 5,000,000,000, which is past an int's
    // range, and 200 MB gives 200,000,000.
    return {keepDays, qint64{keepGB} * 1000 * 1000 * 1000, qint64{minFreeMB} * 1000 * 1000,
            keepCommented};
}

QString logFileName() {
    return QStringLiteral("retention.log");
}

namespace {

// A candidate whose file is missing (bytes < 0) frees nothing and is never removed; with
// keepCommented, any non-empty comment also protects it.
bool isProtected(const Candidate& c, const Rules& rules) {
    return c.bytes < 0 || (rules.keepCommented && !c.entry.fields[LibraryEntry::Comment].isEmpty());
}

// The words in the log name the setting behind each removal.
const char* reasonWord(Reason r) {
    switch (r) {
        case Reason::Age:
            return "KeepDays";
        case Reason::Size:
            return "KeepGB";
        case Reason::FreeSpace:
            return "MinFreeMB";
    }
    return "";
}

}  // namespace

Plan plan(const std::vector<Candidate>& candidates, const Rules& rules, const QDateTime& now,
          qint64 freeBytes) {
    Plan out;
    // With all three limits off, nothing is planned.
    if (!rules.enabled()) {
        return out;
    }
    // Indices are sorted, not candidates, so each Removal can point back into the caller's vector.
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A start that cannot be read counts as the oldest: it cannot be judged
    // younger than anything else.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const QDateTime& x = candidates[a].start;
        const QDateTime& y = candidates[b].start;
        // Invalid starts come before valid ones, then earlier before later; stable_sort keeps list
        // order among equal or unreadable starts.
        return !x.isValid() ? y.isValid() : y.isValid() && x < y;
    });
    qint64 total = 0;
    for (const Candidate& c : candidates) {
        // Missing files count as zero, not -1.
        total += std::max<qint64>(0, c.bytes);
    }
    // Anything started before now minus keepDays is over age: with keepDays 30, a recording from
    // 31 days ago qualifies.
    const QDateTime oldestKept = now.addDays(-rules.keepDays);
    auto short_ = [&] {
        return (rules.keepBytes > 0 && total > rules.keepBytes) ||
               (rules.minFreeBytes > 0 && freeBytes < rules.minFreeBytes);
    };
    // Counts only protected recordings that exist on disk, since only they hold space that could
    // otherwise have been freed.
    bool protectedSeen = false;
    for (size_t i : order) {
        const Candidate& c = candidates[i];
        if (isProtected(c, rules)) {
            protectedSeen = protectedSeen || c.bytes >= 0;
            continue;
        }
        Reason why;
        // Reasons are tried in this order, and each removal updates total and freeBytes, so the
        // size and space rules stop once they are met. With keepBytes 10 GB and 12 GB listed,
        // removing an unprotected 3 GB oldest file brings total to 9 GB, and the next recording
        // younger than keepDays stays.
        if (rules.keepDays > 0 && c.start.isValid() && c.start < oldestKept) {
            why = Reason::Age;
        } else if (rules.keepBytes > 0 && total > rules.keepBytes) {
            why = Reason::Size;
        } else if (rules.minFreeBytes > 0 && freeBytes < rules.minFreeBytes) {
            why = Reason::FreeSpace;
        } else {
            continue;
        }
        out.removals.push_back({i, why});
        // c.bytes is at least 0 here, since missing files were skipped as protected.
        total -= c.bytes;
        freeBytes += c.bytes;
    }
    // Set only when a limit is still exceeded after the loop and some existing protected recording
    // stood in the way.
    out.onlyProtectedLeft = short_() && protectedSeen;
    return out;
}

namespace {

void addCandidates(std::vector<Candidate>& out, const std::vector<LibraryEntry>& entries,
                   const QString& list, const QString& dir) {
    for (const LibraryEntry& e : entries) {
        // bytes stays -1 unless the name is a plain file name and a regular, non-link file of that
        // name exists in dir; such a candidate is then protected in plan.
        Candidate c{e, list, {}, -1};
        const QString name = e.text(LibraryEntry::FileName);
        if (Library::isPlainFileName(name)) {
            const QFileInfo file(QDir(dir).filePath(name));
            if (file.isFile() && !file.isSymLink()) {
                c.bytes = file.size();
            }
        }
        c.start = volumes::entryStart(e, dir);
        out.push_back(std::move(c));
    }
}

QByteArray logLine(const Candidate& c, Reason why, const QDateTime& now) {
    const LibraryEntry& e = c.entry;
    // One tab-separated line: the sweep's time, the file name, date and time joined by a space,
    // the length, and the setting's word.
    return now.toString(Qt::ISODate).toUtf8() + '\t' + e.text(LibraryEntry::FileName).toUtf8() +
           '\t' + e.text(LibraryEntry::Date).toUtf8() + ' ' + e.text(LibraryEntry::Time).toUtf8() +
           '\t' + e.text(LibraryEntry::Length).toUtf8() + '\t' + reasonWord(why) + '\n';
}

bool appendLog(const QString& dir, const QByteArray& lines) {
    QFile log(QDir(dir).filePath(logFileName()));
    // Refuses a log path that exists but is not a regular file, such as a link or a folder.
    if (safewrite::isOtherThanFile(log.fileName()) ||
        !log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    // A short write or a failed flush counts as failure, which makes sweep try once more after the
    // files went.
    return log.write(lines) == lines.size() && log.flush();
}

// What the window's delete does to the list, for many names in one pass:
// their entries lose the name, then every nameless entry goes.
void dropNames(Library& library, const QSet<QByteArray>& gone) {
    for (LibraryEntry& e : library.entries()) {
        if (gone.contains(e.fields[LibraryEntry::FileName])) {
            e.fields[LibraryEntry::FileName].clear();
        }
    }
    library.noteChanged();
    library.PurgeDeleted();
}

// The volume `name` without the recordings `gone`; removed when left empty.
void rewriteVolume(const QString& dir, const QString& name, const QSet<QByteArray>& gone,
                   Outcome& out) {
    // Through the rule every view of a volume follows: an edit the window
    // or the web page writes meanwhile is kept, and theirs keep this.
    VolumeFile volume(dir, name);
    QString error;
    // A volume that cannot be read stays as it is, with its problem reported; its files were
    // already removed by then.
    if (!volume.read(&error)) {
        out.problems << name + QStringLiteral(": ") + error;
        return;
    }
    dropNames(volume.library(), gone);
    if (!volume.write(&error)) {
        out.problems << name + QStringLiteral(": ") + error;
    }
}

}  // namespace

Outcome sweep(const QString& dir, const std::vector<LibraryEntry>& current, const Rules& rules,
              const QDateTime& now) {
    Outcome out;
    // No records folder or no limit: nothing to do.
    if (!rules.enabled() || dir.isEmpty()) {
        return out;
    }
    std::vector<Candidate> all;
    // database.dat's copy comes first, then each volume that loads; a volume that fails to load
    // contributes no candidates, so none of its files go.
    addCandidates(all, current, volumes::kCurrentName, dir);
    for (const volumes::Volume& v : volumes::find(dir)) {
        Library volume(dir, v.fileName);
        if (volume.LoadDatabase()) {
            addCandidates(all, volume.entries(), v.fileName, dir);
        }
    }
    const QStorageInfo storage(dir);
    // Free space is measured once, before any removal; plan adds each removal's bytes to it.
    const Plan p = plan(all, rules, now, storage.bytesAvailable());
    out.onlyProtectedLeft = p.onlyProtectedLeft;
    if (p.removals.empty()) {
        return out;
    }
    QByteArray lines;
    for (const Removal& r : p.removals) {
        lines += logLine(all[r.candidate], r.reason, now);
    }
    // The trace comes first; on a full disk it is tried again once files went.
    const bool logged = appendLog(dir, lines);
    QHash<QString, QSet<QByteArray>> goneByVolume;
    for (const Removal& r : p.removals) {
        const Candidate& c = all[r.candidate];
        const QByteArray& name = c.entry.fields[LibraryEntry::FileName];
        // A failed remove of a file that no longer exists still counts as removed; only a file
        // still present is reported and kept in its list.
        if (!QFile::remove(QDir(dir).filePath(Library::decode(name))) &&
            QFileInfo::exists(QDir(dir).filePath(Library::decode(name)))) {
            out.problems << Library::decode(name) + QStringLiteral(": cannot remove");
            continue;  // still there: still listed
        }
        ++out.removed;
        out.freed += c.bytes;
        // byReason is indexed by the Reason's value: Age 0, Size 1, FreeSpace 2.
        Outcome::Freed& by = out.byReason.at(static_cast<size_t>(r.reason));
        ++by.removed;
        by.bytes += c.bytes;
        // Names from database.dat go back to the caller; names from volumes are grouped per volume
        // so that each volume file is rewritten once.
        if (c.list == volumes::kCurrentName) {
            out.currentRemoved.push_back(name);
        } else {
            goneByVolume[c.list].insert(name);
        }
    }
    // Retried only when the first append failed.
    if (!logged && !appendLog(dir, lines)) {
        out.problems << QDir(dir).filePath(logFileName()) + QStringLiteral(": cannot write");
    }
    for (auto it = goneByVolume.cbegin(); it != goneByVolume.cend(); ++it) {
        rewriteVolume(dir, it.key(), it.value(), out);
    }
    return out;
}

// ---- the worker -------------------------------------------------------------

Sweeper::Sweeper(Library& library)
    : library_(library),
      worker_(
          [dir = library.recordsDir()](Job& job) {
              // Runs on the worker thread with the job's own copies of the rules and the time.
              job.outcome = sweep(dir, *job.current, job.rules, job.now);
              job.current.reset();  // before the outcome is applied to the list
          },
          [this](Job& job) { apply(job); }) {}

Sweeper::~Sweeper() {
    // Waits so that no job calls apply on a destroyed Sweeper.
    waitIdle();
}

void Sweeper::request(const QDateTime& now) {
    // Checked against the rules in force now; each job keeps the rules it was created with.
    if (!rules_.enabled() || library_.recordsDir().isEmpty()) {
        return;
    }
    worker_.update([&](std::optional<Job>& waiting, bool running) {
        if (running || waiting) {
            // One more sweep once this one is applied, with the list as it is
            // then: no copy of the list for every recording meanwhile.
            again_ = now;
            return;
        }
        // The snapshot and the copy of the rules are taken here, on the caller's thread.
        waiting = Job{library_.snapshot(), now, rules_, {}};
    });
}

void Sweeper::apply(Job& job) {
    const Outcome& o = job.outcome;
    if (!o.currentRemoved.empty()) {
        const QSet<QByteArray> gone(o.currentRemoved.begin(), o.currentRemoved.end());
        // The live list gets the same edit that sweep made to the volumes. It is then saved in the
        // background, and the library is told which names went.
        dropNames(library_, gone);
        library_.SaveDatabaseInBackground();
        library_.removedElsewhere(gone);
    }
    if (onSwept) {
        onSwept(o);
    }
    if (again_.isValid()) {
        // A request made while this job ran or waited is made now; again_ is cleared first so the
        // new request can set it again.
        request(std::exchange(again_, QDateTime()));
    }
}

}  // namespace retention
