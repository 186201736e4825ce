#pragma once

#include "DITKit/Support/WorkerThread.h"

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace DITKit {

/// A worker thread together with the state its tasks work on (buffers, a
/// reader). A task reaches that state only through the reference it is
/// handed, and gives its result back through a future, so no task needs a
/// reference into its caller's stack. The destructor joins the thread before
/// the state goes, whatever the order of members around it.
template <typename State>
class OwningWorker {
public:
    template <typename... Arguments>
    explicit OwningWorker(Arguments&&... arguments)
        : state_(std::forward<Arguments>(arguments)...) {}
    ~OwningWorker() { thread_.stop(); }
    OwningWorker(const OwningWorker&) = delete;
    OwningWorker& operator=(const OwningWorker&) = delete;

    /// The state, for the owner's thread, which must order its use against
    /// the tasks itself (a lock in the state, or waiting for a future).
    State& state() noexcept { return state_; }

    /// Runs `task(state)` on the worker after the tasks handed over before
    /// it. Its result, or what it throws, comes through the future.
    template <typename Task>
    std::future<std::invoke_result_t<Task&, State&>> run(Task task) {
        using Result = std::invoke_result_t<Task&, State&>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(
            [this, task = std::move(task)]() mutable { return task(state_); });
        auto future = packaged->get_future();
        thread_.post([packaged] { (*packaged)(); });
        return future;
    }

private:
    State state_;
    WorkerThread thread_;
};

} // namespace DITKit
