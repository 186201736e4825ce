/*
 * Builds a disposable test drive as a stack: an image file, the faultfs daemon that serves it as
 * "disk", a loop device on that, and a mounted file system on top. Each layer is recorded in the
 * object once it is up, so an early return from make lets the destructor take down just what
 * exists. Teardown runs in the reverse order, because a lower layer stays busy while the one above
 * still uses it.
 */
#include "FaultyDrive.h"

#include "TestSupport/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace OffloadTesting {
namespace {

// True only for exit status 0. A standard exception becomes false with its message in output, so
// the destructor can call this without one escaping and ending the process.
bool run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
         std::string& output) {
    try {
        int status = 0;
        std::tie(status, output) = TestSupport::runToolForStatus(tool, arguments);
        return status == 0;
    } catch (const std::exception& error) {
        output = error.what();
        return false;
    }
}

bool run(const std::filesystem::path& tool, const std::vector<std::string>& arguments) {
    std::string ignored;
    return run(tool, arguments, ignored);
}

} // namespace

std::unique_ptr<FaultyDrive> FaultyDrive::make(const std::filesystem::path& workFolder,
                                               std::size_t mebibytes, std::string& whyNot) {
    return make(workFolder, mebibytes, whyNot, FileSystem{});
}

std::unique_ptr<FaultyDrive> FaultyDrive::make(const std::filesystem::path& workFolder,
                                               std::size_t mebibytes, std::string& whyNot,
                                               const FileSystem& fileSystem) {
    if (::geteuid() != 0) {
        whyNot = "a loop device on FUSE needs root";
        return nullptr;
    }
    const bool exfat = fileSystem.kind == FileSystem::Kind::exfatFuse;
    const std::vector<const char*> tools =
        exfat ? std::vector<const char*>{"/usr/sbin/mkfs.exfat", "/usr/sbin/mount.exfat-fuse"}
              : std::vector<const char*>{"/usr/sbin/mkfs.ext4", "/usr/bin/mount"};
    for (const char* needed : {"/dev/fuse", "/dev/loop-control", "/usr/sbin/losetup", FAULTFS_PATH,
                               tools[0], tools[1]}) {
        if (::access(needed, F_OK) != 0) {
            whyNot = std::string("missing ") + needed;
            return nullptr;
        }
    }
    // From here on the object owns the cleanup: each return of nullptr below runs the destructor
    // on the stages reached so far.
    std::unique_ptr<FaultyDrive> drive(new FaultyDrive);
    const auto image = workFolder / "drive.img";
    drive->image_ = image;
    drive->faultMount_ = workFolder / "faultfs";
    drive->mountPoint_ = workFolder / "exfat";
    std::filesystem::create_directories(drive->faultMount_);
    std::filesystem::create_directories(drive->mountPoint_);
    { std::ofstream(image, std::ios::binary).put('\0'); }
    // Grows the one-byte file to full size, 64 MiB being 64 << 20 = 67108864 bytes.
    std::filesystem::resize_file(image, mebibytes << 20);

    const std::string faultfs = FAULTFS_PATH;
    std::vector<std::string> arguments{faultfs, image.string(), drive->faultMount_.string(), "-f",
                                       "-s"};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        // These pointers lead into the strings of arguments, which must not change or go away
        // before the spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    if (::posix_spawn(&drive->daemon_, faultfs.c_str(), nullptr, nullptr, argv.data(), environ) !=
        0) {
        whyNot = "could not start faultfs";
        // The pid is unspecified after a failed spawn; -1 keeps the destructor from signalling or
        // waiting for a stranger.
        drive->daemon_ = -1;
        return nullptr;
    }
    const auto disk = drive->faultMount_ / "disk";
    // The spawn returns before the mount is ready, so "disk" is polled for about five seconds (100
    // waits of 50 ms).
    for (int tries = 0; !std::filesystem::exists(disk); ++tries) {
        if (tries == 100) {
            whyNot = "faultfs did not mount";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    std::string output;
    if (!run("/usr/sbin/losetup", {"-f", "--show", disk.string()}, output)) {
        whyNot = "losetup failed: " + output;
        return nullptr;
    }
    // Keeps the first line only: "/dev/loop0\n" becomes "/dev/loop0".
    drive->device_ = output.substr(0, output.find('\n'));
    const std::string device = drive->device_.string();
    const std::string mountPoint = drive->mountPoint_.string();
    std::vector<std::string> makeArguments{"-q", "-F", "-b", "4096"};
    if (!fileSystem.features.empty()) {
        makeArguments.insert(makeArguments.end(), {"-O", fileSystem.features});
    }
    makeArguments.push_back(device);
    std::vector<std::string> mountArguments{device, mountPoint};
    if (!fileSystem.mountOptions.empty()) {
        mountArguments.insert(mountArguments.begin(), {"-o", fileSystem.mountOptions});
    }
    // The && stops at the first failing tool, so output holds that tool's message. Features and
    // mount options reach ext4 only.
    const bool made = exfat ? run("/usr/sbin/mkfs.exfat", {device}, output) &&
                                  run("/usr/sbin/mount.exfat-fuse", {device, mountPoint}, output)
                            : run("/usr/sbin/mkfs.ext4", makeArguments, output) &&
                                  run("/usr/bin/mount", mountArguments, output);
    if (!made) {
        whyNot = "could not make or mount the drive's file system: " + output;
        return nullptr;
    }
    // Set for ext4 as well: it tells the destructor that mountPoint_ needs unmounting.
    drive->exfatMounted_ = true;
    return drive;
}

void FaultyDrive::setMode(const std::string& mode) const {
    // The stream closes on return, which pushes the mode out to faultfs before the caller goes on.
    std::ofstream control(faultMount_ / "control");
    control << mode;
}

FaultyDrive::~FaultyDrive() {
    // Faults end first, since unmounting may still have to write cached data through faultfs.
    setMode("normal");
    if (exfatMounted_) {
        run("/usr/bin/umount", {mountPoint_.string()});
    }
    if (!device_.empty()) {
        run("/usr/sbin/losetup", {"-d", device_.string()});
    }
    if (daemon_ > 0) {
        // The loop device lets go of "disk" a moment after its detach.
        bool unmounted = false;
        for (int tries = 0; !unmounted && tries < 50; ++tries) {
            unmounted = run("/usr/bin/fusermount", {"-u", faultMount_.string()});
            if (!unmounted) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        // After about five seconds of refusals, a lazy unmount detaches the folder and the signal
        // asks the daemon to end, so that the wait below can finish.
        if (!unmounted) {
            run("/usr/bin/fusermount", {"-u", "-z", faultMount_.string()});
            ::kill(daemon_, SIGTERM);
        }
        // Reaps the child, which would otherwise stay a zombie until the test process ends.
        int status = 0;
        ::waitpid(daemon_, &status, 0);
    }
}

} // namespace OffloadTesting
