#pragma once
// One worker thread that runs one job at a time, in the order they are set,
// and hands each finished job back on the thread that made the worker (the
// owner's event loop). At most one job waits; its owner decides whether a
// new one replaces it (see update). The thread starts at the first job.
#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

template <typename Job>
class JobWorker {
public:
    // `work` runs on the worker; `finish` on the owner's thread, job by job.
    JobWorker(std::function<void(Job&)> work, std::function<void(Job&)> finish)
        : work_(std::move(work)), finish_(std::move(finish)) {}
    ~JobWorker() {  // finishes the running and waiting jobs
        waitIdle();
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Under the worker's lock: `change` sees the job not yet begun (to set,
    // replace or drop it) and whether one is running.
    template <typename Change>
    void update(Change&& change) {
        {
            std::lock_guard lock(mutex_);
            change(waiting_, running_);
            if (waiting_ && !thread_.joinable()) {
                thread_ = std::thread([this] { run(); });
            }
        }
        changed_.notify_all();
    }
    void post(Job job) {
        update([&](std::optional<Job>& waiting, bool) { waiting = std::move(job); });
    }

    // Returns once no job waits or runs and every finished one was handed
    // back, including jobs that `finish` set meanwhile.
    void waitIdle() {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !waiting_ && !running_; });
                if (done_.empty()) {
                    return;
                }
            }
            handBack();
        }
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || waiting_; });
            if (!waiting_) {
                return;
            }
            Job job = std::move(*waiting_);
            waiting_.reset();
            running_ = true;
            lock.unlock();
            work_(job);
            lock.lock();
            running_ = false;
            done_.push_back(std::move(job));
            QMetaObject::invokeMethod(
                &context_, [this] { handBack(); }, Qt::QueuedConnection);
            changed_.notify_all();
        }
    }
    void handBack() {  // on the owner's thread
        std::deque<Job> done;
        {
            std::lock_guard lock(mutex_);
            done.swap(done_);
        }
        for (Job& job : done) {
            finish_(job);
        }
    }

    std::function<void(Job&)> work_;
    std::function<void(Job&)> finish_;
    QObject context_;  // lives on the owner's thread, receives the hand-backs
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> waiting_;
    std::deque<Job> done_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};
