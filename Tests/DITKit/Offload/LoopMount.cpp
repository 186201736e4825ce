#include "LoopMount.h"

#include "DITKit/Support/ProcessRunner.h"

#include <fcntl.h>
#include <unistd.h>

namespace OffloadTesting {
namespace {

bool runQuietly(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                std::string& whyNot) {
    DITKit::ProcessRequest request;
    request.executable = tool;
    request.arguments = arguments;
    request.standardOutput = DITKit::ProcessOutput::capture();
    request.standardError = DITKit::ProcessOutput::capture();
    try {
        const auto result = DITKit::runProcess(request);
        if (result.succeeded()) {
            return true;
        }
        whyNot = tool.filename().string() + " failed: " + result.standardError;
    } catch (const std::exception& error) {
        whyNot = error.what();
    }
    return false;
}

} // namespace

std::unique_ptr<LoopMount> LoopMount::make(const std::filesystem::path& workFolder,
                                           std::size_t mebibytes, std::string& whyNot) {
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
    const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(mebibytes) << 20) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!sized) {
        whyNot = "could not make the image file";
        return nullptr;
    }
    if (!runQuietly("/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "4096", image.string()}, whyNot) ||
        !runQuietly("/usr/bin/mount", {"-o", "loop", image.string(), mountPoint.string()},
                    whyNot)) {
        return nullptr;
    }
    return std::unique_ptr<LoopMount>(new LoopMount(image, mountPoint));
}

LoopMount::~LoopMount() {
    std::string ignored;
    runQuietly("/usr/bin/umount", {mountPoint_.string()}, ignored);
}

} // namespace OffloadTesting
