#pragma once

#include <mutex>

namespace brenlo_app {

/// A Boolean behind a lock, shared (through a std::shared_ptr) by a view model
/// and the work it starts: the view model resets and cancels it on the GUI
/// thread, the engine's cancellation check reads it on the worker's thread.
class CancellationFlag {
public:
    void cancel() {
        std::lock_guard guard(lock_);
        flag_ = true;
    }
    void reset() {
        std::lock_guard guard(lock_);
        flag_ = false;
    }
    bool isCancelled() const {
        std::lock_guard guard(lock_);
        return flag_;
    }

private:
    mutable std::mutex lock_;
    bool flag_ = false;
};

} // namespace brenlo_app
