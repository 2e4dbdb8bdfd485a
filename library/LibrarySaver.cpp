#include "library/LibrarySaver.h"

#include <QMetaObject>

LibrarySaver::LibrarySaver(Library& library) : library_(library) {}

LibrarySaver::~LibrarySaver() {
    waitIdle();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void LibrarySaver::request(Library::SaveJob job) {
    {
        std::lock_guard lock(mutex_);
        if (waiting_ && !waiting_->copyFrom.isEmpty()) {
            // The damaged original is still to be copied before any write.
            job.copyFrom = waiting_->copyFrom;
            job.copyTo = waiting_->copyTo;
        }
        waiting_ = std::move(job);
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { run(); });
        }
    }
    changed_.notify_all();
}

void LibrarySaver::cancelWaiting() {
    std::lock_guard lock(mutex_);
    if (waiting_ && !waiting_->copyFrom.isEmpty()) {
        return;  // it still has the copy to make
    }
    waiting_.reset();
}

void LibrarySaver::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || waiting_; });
        if (!waiting_) {
            return;
        }
        Library::SaveJob job = std::move(*waiting_);
        waiting_.reset();
        busy_ = true;
        lock.unlock();
        Library::performSave(job);
        lock.lock();
        busy_ = false;
        done_.push_back(std::move(job));
        QMetaObject::invokeMethod(
            &context_, [this] { report(); }, Qt::QueuedConnection);
        changed_.notify_all();
    }
}

void LibrarySaver::report() {
    std::deque<Library::SaveJob> done;
    {
        std::lock_guard lock(mutex_);
        done.swap(done_);
    }
    for (const Library::SaveJob& job : done) {
        library_.finishSave(job);
        if (!job.ok && library_.onBackgroundSaveFailed) {
            library_.onBackgroundSaveFailed(job.error);
        }
    }
}

void LibrarySaver::waitIdle() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_ && !busy_; });
    }
    report();
}
