#pragma once
// A recording in progress kept on the disk as it grows, so a crash, a kill or
// a power cut loses at most the last second of it. Each running recording has
// a journal in the records folder: ".journal-<slot>-XXXXXX", the WAV file to
// be (header, then every sample as it comes), and beside it the same name +
// ".info" with what its library entry needs. At the end the journal gets its
// header and the recording's name; at the next start a journal left behind
// becomes its recording the same way.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>

#include "recording/RecordingFiles.h"
#include "recording/RecordingFormat.h"

class Library;
struct PcmRecording;

// What the library entry of a recording in progress needs.
struct JournalInfo {
    QString fileName;  // the name it will get if that is still free
    QString date;
    QString time;
    int channel = 0;        // 0 left, 1 right, 2 single
    int cancelSeconds = 0;  // a shorter recording is not kept
    RecordingFormat format;  // what the journal becomes at its end
    // The texts whose digits name the file, when not the date and time
    // (sortable names): "20240517" and "140327".
    QString nameDate;
    QString nameTime;

    const QString& nameDateText() const { return nameDate.isEmpty() ? date : nameDate; }
    const QString& nameTimeText() const { return nameTime.isEmpty() ? time : nameTime; }
};

// The samples of one recording: appended buffer by buffer, then made into
// the recording's WAV file or thrown away. Kept in a journal file when one
// can be made in the records folder, else (and after a failed write) in
// memory, as before any journal existed.
class SampleStore {
public:
    SampleStore() = default;
    ~SampleStore();
    SampleStore(const SampleStore&) = delete;
    SampleStore& operator=(const SampleStore&) = delete;

    // A new, empty recording. `slotTag` tells the journals of the slots
    // apart; with `syncToDisk` false the finished file is not flushed (the
    // caller flushes a batch at its end). With `journalAfter` 0 the journal
    // holds every buffer as it comes; else the samples gather in memory and
    // go to the journal (made at the first such write) each time that many
    // have gathered, so a short recording is written once, at its end.
    void begin(const QString& dir, const QString& slotTag, const JournalInfo& info,
               uint32_t maxSamples, bool syncToDisk, uint32_t journalAfter = 0);
    // False when some samples could not be kept (the size limit, no memory).
    bool append(const uint8_t* data, size_t n);
    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    bool journalled() const { return fd_ >= 0; }
    const JournalInfo& info() const { return info_; }
    // A write to the disk failed (a full disk): what follows is not kept.
    bool writeFailed() const { return failed_; }
    // After a failed write: the recording ends at what its journal holds;
    // the samples kept in memory since are dropped.
    void keepWritten();

    // Becomes the WAV file `fileName` in the folder; another free name made
    // from the date and time (and `fileName` updated) when it is taken.
    // False with the file's name and the system's reason when it cannot be
    // written; a journal then stays on the disk for the next start.
    bool finish(QString& fileName, const RandomSource& random, QString* error);
    // Ends the recording as PCM for an encoder: the journal gets its header
    // and, with its info file, passes to `out` (or the samples in memory do).
    // False with a reason when the journal cannot be ended; it then stays on
    // the disk for the next start.
    bool finishPcm(PcmRecording& out, QString* error);
    // Ends a finished recording once it is listed; forgets a failed one.
    void close();
    // Throws the recording away (shorter than its Cancel seconds).
    void abandon();

private:
    void reset();
    bool finishFile(QString& fileName, const RandomSource& random, QString* error);
    void openJournal();
    bool writeJournal(const char* data, size_t n);
    void spill();
    void flushEachSecond();

    QString dir_;
    QString slotTag_;
    JournalInfo info_;
    QByteArray dataPath_;
    QString infoPath_;
    int fd_ = -1;
    bool finished_ = false;
    bool failed_ = false;        // a journal write failed: the rest stays in memory
    bool journalTried_ = false;  // openJournal ran for this recording
    bool sync_ = true;
    uint32_t journalAfter_ = 0;
    uint32_t maxSamples_ = kMaxWavSamples;
    qsizetype count_ = 0;
    qsizetype journalCount_ = 0;  // samples in the journal; the rest are in memory_
    QByteArray memory_;
    std::chrono::steady_clock::time_point lastFlush_;
};

namespace journal {

// The steps of ending a journalled recording, in order, at its end and at
// recovery: header written and flushed; the name it will take written into
// its .info; the file renamed; its entry written beside the library; its
// .info removed. A kill between any two leaves it listed after the next
// start.
enum class Step { Sealed, NameChosen, Renamed, EntryPending, InfoRemoved };
// Called at each step (tests stop the process there); null for none.
void setStepHook(void (*hook)(Step));

// Every journal of `dir`.
QStringList findJournals(const QString& dir);

// What the start found of recordings that an earlier run did not end.
struct Recovery {
    int recordings = 0;     // journals made into recordings and listed
    int listed = 0;         // finished recordings whose entry was not saved yet
    int discarded = 0;      // journals shorter than their Cancel seconds
    QDateTime interrupted;  // the last write to a recovered journal
    QStringList problems;   // journals that could not be recovered (left as they are),
                            // each with the reason
};

// Makes the journals left in the library's folder into recordings and lists
// them, lists finished recordings whose entries were never saved, and saves
// the library when it gained entries. Run once the folder is claimed and
// the library loaded.
Recovery recover(Library& library, const RandomSource& random = systemRandom());

}  // namespace journal
