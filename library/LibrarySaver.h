#pragma once
// Saves of the library on a worker thread, so a large library never holds
// the thread that handles capture. One save at a time, in the order asked;
// a request replaces one still waiting (the newer list wins). Outcomes are
// reported on the thread that owns the library.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "library/Library.h"

class LibrarySaver {
public:
    explicit LibrarySaver(Library& library);
    ~LibrarySaver();  // finishes the running and waiting saves

    void request(Library::SaveJob job);
    // Drops a save not yet begun (a newer one is about to be written).
    void cancelWaiting();
    // Returns once no save waits or runs and every outcome is reported.
    void waitIdle();

private:
    void run();
    void report();  // on the library's thread

    Library& library_;
    QObject context_;  // lives on the library's thread, receives the reports
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Library::SaveJob> waiting_;
    std::deque<Library::SaveJob> done_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};
