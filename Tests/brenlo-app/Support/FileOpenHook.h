#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>

namespace brenlo_app {

/// Runs an action while a file is being opened, before the opener gets it:
/// the opener waits (a fanotify permission event) until the action is done.
/// This lets a test change the world at one exact point of a run it cannot
/// otherwise enter, such as between an offload's copy and its read-back.
/// Needs root; `isWatching()` is false when the kernel refuses.
class FileOpenHook {
public:
    /// What becomes of the open that the action ran for.
    enum class Open { allowed, refused };

    /// Watches the files directly in `folder`. `action` runs once, on the
    /// hook's thread, at the first open of `file` once it holds
    /// `minimumSize` bytes or more (so a copy's creation passes and its
    /// read-back is caught); that open fails with EPERM when `open` says so.
    FileOpenHook(const std::filesystem::path& folder, std::filesystem::path file,
                 std::uintmax_t minimumSize, std::function<void()> action,
                 Open open = Open::allowed);
    /// Stops watching; every open waiting is let through.
    ~FileOpenHook();
    FileOpenHook(const FileOpenHook&) = delete;
    FileOpenHook& operator=(const FileOpenHook&) = delete;

    bool isWatching() const { return fanotify_ >= 0; }
    bool hasFired() const { return fired_; }

private:
    void watch();

    std::filesystem::path file_;
    std::uintmax_t minimumSize_;
    std::function<void()> action_;
    Open open_;
    int fanotify_ = -1;
    int stop_ = -1;
    std::atomic<bool> fired_ = false;
    std::thread watcher_;
};

} // namespace brenlo_app
