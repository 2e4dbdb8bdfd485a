#pragma once
// FLAC and Opus recordings: a recording runs into its journal as PCM, as a
// WAV recording does; once it has ended, one worker thread encodes it,
// writes the file under a free name and removes the journal. What the file
// became comes back to the thread that made the encoder, in order.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "recording/RecordingFiles.h"
#include "recording/RecordingFormat.h"
#include "recording/RecordingJournal.h"

// A recording that has ended, its samples still PCM.
struct PcmRecording {
    QString dir;
    JournalInfo info;        // info.fileName: the name wanted, with the format's suffix
    QByteArray journalPath;  // its journal, a WAV file with its final header; or empty:
    QByteArray samples;      // the samples, kept in memory
    QString infoPath;        // the journal's info file, removed once the entry is listed
    QString length;          // the entry's length text
    bool syncToDisk = true;
};

// Encodes the recording in its info's format and writes it as a new file in its
// folder; `fileName` gets the name it took. When the sound cannot be
// encoded it is kept as a WAV file instead (`encodeError` says why), so no
// recording is lost to a codec. The journal goes once the file is written.
// False with `error` set when nothing could be written (a journal then stays
// for the next start).
bool writeEncodedRecording(const PcmRecording& pcm, QString& fileName, const RandomSource& random,
                           QString* error, QString* encodeError = nullptr);

class RecordingEncoder {
public:
    struct Done {
        PcmRecording pcm;
        QString fileName;  // the file written
        bool written = false;
        QString error;        // when nothing was written
        QString encodeError;  // when it was kept as WAV instead
    };
    using Finished = std::function<void(const Done&)>;
    static constexpr qsizetype kQueuedBytes = 64 * 1024 * 1024;

    explicit RecordingEncoder(RandomSource random = systemRandom());
    // Finishes every recording handed over (without reporting them).
    ~RecordingEncoder();
    RecordingEncoder(const RecordingEncoder&) = delete;
    RecordingEncoder& operator=(const RecordingEncoder&) = delete;

    // Queues a recording; `then` runs on this object's thread once it is
    // written (from the event loop, or from drain or deliver). Waits while
    // the recordings queued in memory hold more than kQueuedBytes.
    void submit(PcmRecording pcm, Finished then);
    // Recordings handed over and not reported yet.
    int pending() const;
    // Runs `then` of the recordings written so far.
    void deliver();
    // Waits until every recording handed over is written, and reports each.
    void drain();

private:
    struct Job {
        PcmRecording pcm;
        Finished then;
    };
    struct Result {
        Done done;
        Finished then;
    };

    void work();

    const RandomSource random_;
    QObject receiver_;  // lives on the submitting thread; results are posted to it
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> todo_;
    std::deque<Result> done_;
    int busy_ = 0;               // jobs taken by the worker and not in done_ yet
    qsizetype queuedBytes_ = 0;  // samples held in memory by todo_
    bool stopping_ = false;
    std::thread worker_;
};
