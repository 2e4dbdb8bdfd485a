#pragma once
// Saves of the library on a worker thread, so a large library never holds
// the thread that handles capture. One save at a time, in the order asked;
// a request replaces one still waiting (the newer list wins). Outcomes are
// reported on the thread that owns the library.
#include "library/JobWorker.h"
#include "library/Library.h"

class LibrarySaver {
public:
    explicit LibrarySaver(Library& library);

    void request(Library::SaveJob job);
    // Drops a save not yet begun (a newer one is about to be written).
    void cancelWaiting();
    // Returns once no save waits or runs and every outcome is reported.
    void waitIdle() { worker_.waitIdle(); }

private:
    void report(const Library::SaveJob& job);  // on the library's thread

    Library& library_;
    JobWorker<Library::SaveJob> worker_;
};
