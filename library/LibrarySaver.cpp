/*
 * Runs library saves through a JobWorker: performSave on the worker thread, report on the
 * library's thread. Requests and cancels edit the single waiting job.
 */
#include "library/LibrarySaver.h"

LibrarySaver::LibrarySaver(Library& library)
    : library_(library),
      worker_([](Library::SaveJob& job) { Library::performSave(job); },
              [this](Library::SaveJob& job) { report(job); }) {}

void LibrarySaver::request(Library::SaveJob job) {
    worker_.update([&](std::optional<Library::SaveJob>& waiting, bool) {
        // A replaced job passes on its pending copy of the damaged original, so it still happens
        // before the first overwrite.
        if (waiting && !waiting->copyFrom.isEmpty()) {
            // The damaged original is still to be copied before any write.
            job.copyFrom = waiting->copyFrom;
            job.copyTo = waiting->copyTo;
        }
        waiting = std::move(job);
    });
}

void LibrarySaver::cancelWaiting() {
    worker_.update([](std::optional<Library::SaveJob>& waiting, bool) {
        // Kept so the copy aside is not lost.
        if (waiting && !waiting->copyFrom.isEmpty()) {
            return;  // it still has the copy to make
        }
        waiting.reset();
    });
}

void LibrarySaver::report(const Library::SaveJob& job) {
    library_.finishSave(job);
    // finishSave runs for every job; failure also raises the callback.
    if (!job.ok && library_.onBackgroundSaveFailed) {
        library_.onBackgroundSaveFailed(job.error);
    }
}
