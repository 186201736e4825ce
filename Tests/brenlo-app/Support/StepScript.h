#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace brenlo_app {

/// The queue behind a scripted engine part: the test adds steps on its
/// thread, the engine's stand-in takes them on the worker's, waiting for the
/// next one, until it is cancelled or the script has ended.
template <typename Step>
class StepScript {
public:
    void add(Step step) {
        {
            std::lock_guard guard(mutex_);
            steps_.push_back(std::move(step));
        }
        added_.notify_all();
    }

    /// From now on an empty script answers `last` (so no run waits for ever).
    void end(Step last) {
        {
            std::lock_guard guard(mutex_);
            last_ = std::move(last);
        }
        added_.notify_all();
    }

    /// The next step; none once `isCancelled` says so first.
    std::optional<Step> next(const std::function<bool()>& isCancelled) {
        std::unique_lock guard(mutex_);
        while (steps_.empty()) {
            if (last_) {
                return last_;
            }
            if (isCancelled()) {
                return std::nullopt;
            }
            added_.wait_for(guard, std::chrono::milliseconds(5));
        }
        auto step = std::move(steps_.front());
        steps_.pop_front();
        return step;
    }

private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<Step> steps_;
    std::optional<Step> last_;
};

} // namespace brenlo_app
