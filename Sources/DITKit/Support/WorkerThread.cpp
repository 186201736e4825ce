/*
 * Posters, idle waiters and the worker share one mutex and one condition variable around the task
 * queue.
 */
#include "DITKit/Support/WorkerThread.h"

namespace DITKit {

// The thread starts at once, so thread_ must stay the last member declared: serve() uses the
// others.
WorkerThread::WorkerThread() : thread_([this] { serve(); }) {}

WorkerThread::~WorkerThread() {
    stop();
}

void WorkerThread::stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WorkerThread::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // notify_one could wake an idle waiter instead of the worker.
    changed_.notify_all();
}

void WorkerThread::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void WorkerThread::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) {
            return; // stopping, and nothing left to run
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // Set under the lock that covers the pop, so waitUntilIdle() never mistakes an emptied
        // queue for idle.
        running_ = true;
        // Unlocked so a running task can itself post.
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

} // namespace DITKit
