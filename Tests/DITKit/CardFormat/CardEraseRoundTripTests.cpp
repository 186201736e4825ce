/*
 * Formats a disk image twice with the system's own programs, once as exFAT and once as FAT32, and
 * checks the volume that results. Each round attaches an image to a loop device, mounts it, puts
 * clips on it, obtains a gate from a made-up offload result and then executes the plan. Small
 * owner classes undo each step in their destructors, so the order in which the test declares them
 * is the order of clean-up in reverse. The test needs root and several installed programs, and
 * skips itself where they are absent.
 */
#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/CardFormat/Drives.h"
#include "DITKit/Support/MountTable.h"
#include "DITKit/Support/ProcessRunner.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

using namespace DITKit;
namespace fs = std::filesystem;

// A real erase, with the real tools, of a card image that the test makes and
// attaches to a loop device of its own. Nothing else is ever handed to the
// formatter: the shown command must name that loop device before it runs.
namespace {

using FileSystem = CardFormatter::FileSystem;

// Both output streams end up in one captured text. Failure is left to the caller to judge through
// the result, which the destructors below ignore.
ProcessResult runQuietly(const fs::path& tool, const std::vector<std::string>& arguments) {
    ProcessRequest request;
    request.executable = tool;
    request.arguments = arguments;
    request.standardOutput = ProcessOutput::capture();
    request.standardError = ProcessOutput::standardOutput();
    return runProcess(request);
}

// Without a newline find() gives npos and the whole text is returned; empty text stays empty.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

/// A loop device attached to an image, detached at the end however the test ends.
class LoopDevice {
public:
    // losetup picks a free device and prints its name, as in "/dev/loop0". On failure device_
    // stays empty, which the test must check and which makes the destructor do nothing.
    explicit LoopDevice(const fs::path& image) {
        const auto result = runQuietly("/usr/sbin/losetup", {"-f", "--show", image.string()});
        if (result.succeeded()) {
            device_ = firstLine(result.standardOutput);
        }
    }
    ~LoopDevice() {
        if (!device_.empty()) {
            runQuietly("/usr/sbin/losetup", {"-d", device_.string()});
        }
    }
    // A copy would detach the same device a second time, when it may already belong to another
    // image.
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const fs::path& device() const { return device_; }

private:
    fs::path device_;
};

/// Unmounts every mount of a device at the end, wherever the tools mounted it.
class MountsOf {
public:
    // Declare it after the LoopDevice, so that the unmounting comes before the detaching.
    explicit MountsOf(fs::path device) : device_(std::move(device)) {}
    ~MountsOf() {
        const auto number = blockDeviceNumber(device_);
        // The table is read at the end rather than at the start, as the erase itself unmounts and
        // may mount again.
        const auto mounts = MountTable::read().entries();
        // Goes from the newest mount to the oldest, so that a mount lying over another is taken
        // off first.
        for (auto entry = mounts.rbegin(); entry != mounts.rend(); ++entry) {
            // Compares device numbers rather than paths, so another path to the same device
            // matches as well. Without a number for the device nothing is unmounted.
            if (number && blockDeviceNumber(entry->source) == number) {
                runQuietly("/usr/bin/umount", {entry->mountPoint.string()});
            }
        }
    }
    MountsOf(const MountsOf&) = delete;
    MountsOf& operator=(const MountsOf&) = delete;

private:
    fs::path device_;
};

/// A folder on the memory file system: a drive of its own, apart from the
/// temporary folder's disk.
class MemoryFolder {
public:
    MemoryFolder() {
        // mkdtemp() replaces the X's in this very string, so `pattern` holds the real path
        // afterwards. If it fails, path_ stays empty and nothing is removed later.
        std::string pattern = "/dev/shm/corvessa-test-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~MemoryFolder() {
        // Takes the error instead of letting remove_all() throw out of a destructor.
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

bool isExecutable(const fs::path& tool) {
    return ::access(tool.c_str(), X_OK) == 0;
}

// Asks blkid for one tag, such as LABEL or TYPE, so the check does not rest on what the formatter
// says about its own work.
std::string probe(const fs::path& device, const std::string& tag) {
    return firstLine(
        TestSupport::runTool("/usr/sbin/blkid", {"-o", "value", "-s", tag, device.string()}));
}

// Describes an offload in which every backup read back with the right digest. Only the reel
// folders are made on disk; no clip is copied into them.
OffloadResult verifiedOffload(const fs::path& card, const std::vector<fs::path>& backups,
                              const std::vector<MediaFile>& files) {
    OffloadResult result;
    result.request.source = card;
    result.request.destinations = backups;
    result.request.reelName = "A001_2025-05-01";
    for (const auto& file : files) {
        const auto digest = Digest::fromHex("d41d8cd98f00b204");
        FileVerification verification{file, digest, {}};
        for (const auto& backup : backups) {
            fs::create_directories(backup / result.request.reelName);
            verification.destinations.push_back(DestinationResult::readBackAs(digest, digest));
        }
        result.files.push_back(verification);
    }
    for (const auto& backup : backups) {
        result.destinationOutcomes.push_back(DestinationOutcome{
            backup, backup / result.request.reelName / "A001_2025-05-01.mhl", std::nullopt});
    }
    return result;
}

} // namespace

// A skip inside the loop ends the whole test, not just that row. The owners already built still
// clean up.
TEST(CardEraseRoundTrip, ErasesALoopMountedCardWithTheRealTools) {
    if (::geteuid() != 0 || !fs::exists("/dev/loop-control")) {
        GTEST_SKIP() << "loop devices need root";
    }
    for (const auto* tool : {"/usr/sbin/mkfs.exfat", "/usr/sbin/mkfs.fat", "/usr/sbin/losetup",
                             "/usr/sbin/blkid", "/usr/sbin/mount.exfat-fuse"}) {
        if (!isExecutable(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    struct Row {
        FileSystem fileSystem;
        std::string command;
        std::string type;
    };
    // Each command stops after the opening quote of the device, because the loop device is known
    // only once the row runs. The check below adds its path and the closing quote.
    const Row rows[]{{FileSystem::exFAT, "mkfs.exfat -L 'A001_2025-0' '", "exfat"},
                     {FileSystem::fat32, "mkfs.fat -F 32 -n 'A001_2025-0' '", "vfat"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(rawValue(row.fileSystem));
        const TestSupport::TemporaryFolder root;
        const auto image = root / "card.img";
        TestSupport::writeFile(image, "");
        // 64 << 20 is 67,108,864 bytes, or 64 MiB.
        fs::resize_file(image, 64 << 20);
        // Both rows start from an exFAT card, so the FAT32 row also shows that the type of file
        // system changes.
        TestSupport::runTool("/usr/sbin/mkfs.exfat", {"-L", "CAMERA", image.string()});
        const LoopDevice loop(image);
        if (loop.device().empty()) {
            GTEST_SKIP() << "no free loop device";
        }
        const MountsOf cleanup(loop.device());
        const auto card = root / "CAMERA";
        fs::create_directory(card);
        if (!runQuietly("/usr/sbin/mount.exfat-fuse", {loop.device().string(), card.string()})
                 .succeeded()) {
            GTEST_SKIP() << "exFAT cannot be mounted through FUSE here";
        }
        TestSupport::writeFile(card / "A001/C0001.mov", TestSupport::patternBytes(300000));
        TestSupport::writeFile(card / "A001/C0002.mov", TestSupport::patternBytes(1000, 2));
        // The sizes must equal what was just written to the card, or the formatter would refuse it
        // as changed.
        const std::vector<MediaFile> files{{"A001/C0001.mov", 300000, {}},
                                           {"A001/C0002.mov", 1000, {}}};

        // Two folders on the temporary folder's disk, one of them reached by a
        // second path, are one drive; the memory file system is another.
        const MemoryFolder memory;
        ASSERT_FALSE(memory.path().empty());
        fs::create_directories(root / "backup");
        fs::create_directory_symlink(root / "backup", root / "backup-alias");
        const CardFormatter formatter;
        const auto oneDrive = formatter.gate(
            verifiedOffload(card, {root / "backup", root / "backup-alias"}, files), 2);
        EXPECT_FALSE(oneDrive.eligible);
        EXPECT_EQ(oneDrive.reason,
                  "Only 1 copy \u2014 need at least 2 verified copies before formatting.");
        // Three backups, but two of them are one folder by two paths, so they count as 2 drives
        // and just meet the minimum.
        const auto gate = formatter.gate(
            verifiedOffload(card, {root / "backup", root / "backup-alias", memory.path()}, files),
            2);
        ASSERT_TRUE(gate.eligible) << gate.reason;
        EXPECT_EQ(gate.reason, "All 2 files verified on 2 drives.");

        const auto plan = formatter.plan(card, "A001_2025-05-01", row.fileSystem);
        // An ASSERT, since an EXPECT would go on to the erase even with the wrong device in the
        // command.
        ASSERT_EQ(plan.command(), row.command + loop.device().string() + "'");
        EXPECT_EQ(formatter.execute(plan, gate, true, true).output, plan.command());
        const auto erased = formatter.execute(plan, gate, true, false);
        const auto& text = erased.output;

        // rfind() with position 0 only looks at the start of the text, so this checks a prefix.
        EXPECT_EQ(text.rfind("Label \u201cA001_2025-0\u201d used: ", 0), 0u) << text;
        EXPECT_EQ(probe(loop.device(), "LABEL"), "A001_2025-0");
        EXPECT_EQ(probe(loop.device(), "TYPE"), row.type);
        // Without the mount service and without a kernel driver for the new
        // file system (as on the CI machine) the card stays unmounted, and
        // says so; exFAT can still be looked into through FUSE.
        const bool mounted = MountTable::read().mountAt(fs::canonical(card)).has_value();
        // The note must be there exactly when the card is not mounted, whichever way this machine
        // turns out.
        EXPECT_EQ(!erased.notMounted, mounted) << erased.notMounted.value_or(text);
        // The look inside needs the new volume mounted. On an unmounted card the path is just the
        // empty mount folder, where A001 is missing whatever the tools did. That is also why an
        // unmounted FAT32 card is not looked into.
        if (!mounted && row.fileSystem == FileSystem::exFAT) {
            TestSupport::runTool("/usr/sbin/mount.exfat-fuse",
                                 {loop.device().string(), card.string()});
        }
        if (row.fileSystem == FileSystem::exFAT || mounted) {
            EXPECT_FALSE(fs::exists(card / "A001")) << "the footage is gone";
        }
    }
}
