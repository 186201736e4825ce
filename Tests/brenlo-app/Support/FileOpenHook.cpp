/*
 * A fanotify permission group holds opens in one folder until the watcher thread answers them. The
 * constructor sets up the group and starts the thread, whose loop polls the group and an eventfd,
 * runs the action at the first matching open and writes back allow or deny. The destructor signals
 * the eventfd and joins the thread before it closes either descriptor, so the loop never polls a
 * closed one.
 */
#include "FileOpenHook.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brenlo_app {
namespace {

std::filesystem::path pathOf(int fd) {
    char target[PATH_MAX];
    const auto link = "/proc/self/fd/" + std::to_string(fd);
    // readlink() writes no terminator, so the path is built from the returned length; a failed
    // call gives an empty path.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::filesystem::path(std::string(target, static_cast<std::size_t>(length)))
                      : std::filesystem::path();
}

} // namespace

FileOpenHook::FileOpenHook(const std::filesystem::path& folder, std::filesystem::path file,
                           std::uintmax_t minimumSize, std::function<void()> action, Open open)
    : file_(std::move(file)), minimumSize_(minimumSize), action_(std::move(action)), open_(open) {
    fanotify_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (fanotify_ < 0) {
        return;
    }
    if (::fanotify_mark(fanotify_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                        folder.c_str()) != 0) {
        ::close(fanotify_);
        // The -1 also tells the destructor that there is no thread to join.
        fanotify_ = -1;
        return;
    }
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    watcher_ = std::thread([this] { watch(); });
}

FileOpenHook::~FileOpenHook() {
    if (fanotify_ < 0) {
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
    watcher_.join();
    // Closing the group lets every open still waiting through.
    ::close(fanotify_);
    ::close(stop_);
}

void FileOpenHook::watch() {
    std::vector<char> buffer(8192);
    for (;;) {
        pollfd waits[2] = {{fanotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before the group, so a stop wins over opens that are already queued.
        if (waits[1].revents != 0) {
            return;
        }
        const ssize_t length = ::read(fanotify_, buffer.data(), buffer.size());
        if (length <= 0) {
            continue;
        }
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer.data());
        for (ssize_t left = length; FAN_EVENT_OK(event, left);
             event = FAN_EVENT_NEXT(event, left)) {
            if (event->fd < 0) {
                continue;
            }
            struct stat properties {};
            bool refuse = false;
            // The kernel reports a resolved path, so `file_` matches only when spelled without
            // symlinks. With a minimum of 1, the open that creates the file sees 0 bytes and
            // passes.
            if (!fired_ && pathOf(event->fd) == file_ && ::fstat(event->fd, &properties) == 0 &&
                static_cast<std::uintmax_t>(properties.st_size) >= minimumSize_) {
                // Runs on the only thread that answers events, so an action that opens a file
                // directly in the folder would wait for itself.
                action_();
                // Set after the action, so hasFired() means that it has finished.
                fired_ = true;
                refuse = open_ == Open::refused;
            }
            const fanotify_response answer{event->fd, refuse ? __u32{FAN_DENY} : __u32{FAN_ALLOW}};
            [[maybe_unused]] const auto answered = ::write(fanotify_, &answer, sizeof answer);
            ::close(event->fd);
        }
    }
}

} // namespace brenlo_app
