/*
 * Builds a pretend mounted card below a test's root folder and a formatter platform that points at
 * it. The constructor starts from drivesOnly, then swaps in a mount table and tool scripts written
 * below the root. Each script logs its call and then gives its scripted answer; calls() reads that
 * log back.
 */
#include "FakeCardVolume.h"

#include "TestSupport/TestSupport.h"

#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;

/// Mount tables write a space in a path as "\040".
std::string escaped(const fs::path& path) {
    std::string text;
    // Only spaces are rewritten: "/tmp/My Card" becomes "/tmp/My\040Card".
    for (const char character : path.string()) {
        text += character == ' ' ? std::string("\\040") : std::string(1, character);
    }
    return text;
}

} // namespace

// The root must exist, because canonical throws otherwise. The card path, mount table and drive
// lookup all use the resolved root, so they spell it alike.
FakeCardVolume::FakeCardVolume(const fs::path& root, const std::string& cardName)
    : root_(fs::canonical(root)), card_(root_ / cardName) {
    fs::create_directories(card_);
    fs::create_directories(root_ / "dev");
    device_ = root_ / "dev" / "card";
    const auto systemDevice = root_ / "dev" / "system";
    // The table below refers to these nodes by number, the card as 240:1 and the system root as
    // 240:0. mknod also fails when a node exists already, which leaves ready_ false.
    ready_ = ::mknod(device_.c_str(), S_IFBLK | 0600, makedev(240, 1)) == 0 &&
             ::mknod(systemDevice.c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0;

    platform_ = drivesOnly(root_, card_);
    platform_.umount = tool("umount", 0, "");
    platform_.mount = tool("mount", 0, "");
    platform_.mkfsExfat = tool("mkfs.exfat", 0, "echo 'exFAT format complete!'");
    platform_.mkfsFat = tool("mkfs.fat", 0, "echo 'mkfs.fat 4.2 (2021-01-31)'");
    platform_.mountTable = root_ / "mountinfo";
    platform_.protectedFolders = {"/"};
    TestSupport::writeFile(platform_.mountTable, "1 0 240:0 / / rw shared:1 - ext4 " +
                                                     systemDevice.string() + " rw\n40 1 240:1 / " +
                                                     escaped(card_) +
                                                     " rw,nosuid,nodev - fuseblk " +
                                                     escaped(device_) + " rw,allow_other\n");
}

// The script is rewritten at the same path, so a formatter that already holds that path gets the
// new outcome too.
void FakeCardVolume::setFormatOutcome(int status, const std::string& output) {
    platform_.mkfsExfat = tool("mkfs.exfat", status, "echo '" + output + "'");
}

void FakeCardVolume::setMountOutcome(int status, const std::string& output) {
    platform_.mount = tool("mount", status, "echo '" + output + "'");
}

std::vector<std::string> FakeCardVolume::calls() const {
    return TestSupport::readLines(root_ / "calls.log");
}

DITKit::CardFormatter::Platform FakeCardVolume::drivesOnly(const fs::path& root,
                                                           const fs::path& card) {
    DITKit::CardFormatter::Platform platform;
    platform.driveOf = [root, card](const fs::path& folder) -> std::optional<DITKit::DriveNumber> {
        // Compared as text: the card itself gives ".", a folder inside it starts with its own
        // name, and one outside starts with "..".
        const auto relative = folder.lexically_relative(card);
        if (!relative.empty() && *relative.begin() != "..") {
            return 1;
        }
        const auto below = folder.lexically_relative(root);
        if (below.empty() || *below.begin() == "..") {
            return std::nullopt;
        }
        // The offset keeps these numbers within 2 to 1001, clear of the card's 1. For
        // "root/RAID/one" only "RAID" is hashed.
        return 2 + std::hash<std::string>()(below.begin()->string()) % 1000;
    };
    // No real tool may run, and no disk service be asked, whatever a test does.
    platform.diskService = [](const fs::path&) {
        return std::unique_ptr<DITKit::DiskService>();
    };
    const fs::path missing = root / "no-tools";
    platform.umount = missing / "umount";
    platform.mount = missing / "mount";
    platform.mkfsExfat = missing / "mkfs.exfat";
    platform.mkfsFat = missing / "mkfs.fat";
    platform.mountTable = missing / "mountinfo";
    return platform;
}

fs::path FakeCardVolume::tool(const std::string& name, int status, const std::string& body) const {
    const auto path = root_ / "bin" / name;
    const auto log = root_ / "calls.log";
    // The log line comes before the body and the exit, so a call told to fail is recorded too.
    TestSupport::writeScript(path, "printf '%s\\n' \"" + name + " $*\" >> '" + log.string() +
                                       "'\n" + body + "\nexit " + std::to_string(status));
    return path;
}

} // namespace brenlo_app
