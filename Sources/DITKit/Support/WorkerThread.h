#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace DITKit {

/// One thread that runs the tasks handed to it, one after another, in the
/// order they came. It lives as long as its owner: the destructor lets the
/// tasks already handed over finish and joins the thread, so no work of an
/// operation outlives it, however that operation ends. Tasks must not throw.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void post(std::function<void()> task);
    /// Lets the tasks already handed over finish and joins the thread; the
    /// destructor does it too. Nothing may be posted afterwards.
    void stop();
    /// Blocks until every task handed over so far has run.
    void waitUntilIdle();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace DITKit
