/*
 * Builds an ext4 image file, mounts it through a loop device and takes the mount down again, all
 * by running the system's own tools. make() hands out an object once the mount has succeeded,
 * which is why mounted_ starts out true and the destructor can simply call unmount().
 */
#include "LoopMount.h"

#include "TestSupport/TestSupport.h"

#include <fcntl.h>
#include <unistd.h>

namespace OffloadTesting {
namespace {

// A non-zero exit status and an exception from the tool runner both end as false with a text in
// whyNot; on success whyNot is left as it was.
bool runQuietly(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                std::string& whyNot) {
    try {
        const auto [status, output] = TestSupport::runToolForStatus(tool, arguments);
        if (status == 0) {
            return true;
        }
        whyNot = tool.filename().string() + " failed: " + output;
    } catch (const std::exception& error) {
        whyNot = error.what();
    }
    return false;
}

} // namespace

std::unique_ptr<LoopMount> LoopMount::make(const std::filesystem::path& workFolder,
                                           std::size_t mebibytes, std::string& whyNot,
                                           const std::string& options) {
    if (::geteuid() != 0) {
        whyNot = "mounting a loop device needs root";
        return nullptr;
    }
    if (::access("/dev/loop-control", F_OK) != 0) {
        whyNot = "no loop devices";
        return nullptr;
    }
    const auto image = workFolder / "filesystem.img";
    const auto mountPoint = workFolder / "mounted";
    std::filesystem::create_directories(mountPoint);
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A shift by 20 turns mebibytes into bytes: 8 becomes 8388608. A failed open() skips
    // ftruncate().
    const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(mebibytes) << 20) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!sized) {
        whyNot = "could not make the image file";
        return nullptr;
    }
    // The order matters: || stops at a failed mkfs.ext4, so an unformatted image is not mounted.
    // With options "commit=300" mount gets "loop,commit=300".
    if (!runQuietly("/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "4096", image.string()}, whyNot) ||
        !runQuietly("/usr/bin/mount",
                    {"-o", options.empty() ? "loop" : "loop," + options, image.string(),
                     mountPoint.string()},
                    whyNot)) {
        return nullptr;
    }
    return std::unique_ptr<LoopMount>(new LoopMount(image, mountPoint));
}

bool LoopMount::unmount() {
    std::string ignored;
    // Once unmounted, a further call runs no tool and returns true, so the destructor may follow
    // an explicit unmount(). A failed umount leaves mounted_ true, and the next call tries again.
    mounted_ = mounted_ && !runQuietly("/usr/bin/umount", {"-l", mountPoint_.string()}, ignored);
    return !mounted_;
}

bool LoopMount::remountReadOnly() {
    std::string ignored;
    return runQuietly("/usr/bin/mount", {"-o", "remount,ro", mountPoint_.string()}, ignored);
}

LoopMount::~LoopMount() {
    unmount();
}

} // namespace OffloadTesting
