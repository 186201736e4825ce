/*
 * Feeds mount lines in the kernel's mountinfo layout to the parser, checks which of them become
 * entries, and asks a parsed table which mount stands at a path and which one holds it. The drive
 * test leaves fixed text behind: it builds real folders and compares the drives found for them. It
 * therefore needs a temporary folder on a file system that has a disk, while the lookup test
 * depends on nothing but its own text.
 */
#include "DITKit/CardFormat/Drives.h"
#include "DITKit/Support/MountTable.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

TEST(MountTable, ReadsTheKernelsLinesWithTheirEscapes) {
    const auto table = MountTable::parse(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw,discard\n"
        "\n"
        "not a mount line\n"
        "46 28 7:0 / /media/dit/Card\\0401\\134x rw,nosuid - fuseblk /dev/loop0 rw\n"
        "47 28 8:17 /DCIM /mnt/dcim rw - exfat /dev/sdb1 rw\n"
        "48 28 0:50 / relative rw - tmpfs tmpfs rw\n"
        "49 28 0:51 / /cut rw - tmpfs\n");
    // The blank line, the free text, the relative mount point and the line that stops after its
    // source are dropped. The second line has two optional fields before the dash and the others
    // have none, so the type and source must be found from the dash, not by a fixed column.
    // Escapes are octal: \040 is a space and \134 a backslash. The text gives the root before the
    // mount point, an entry the reverse.
    const std::vector<MountEntry> expected{
        {"/proc", "/", "proc", "proc"},
        {"/", "/", "ext4", "/dev/vda"},
        {"/media/dit/Card 1\\x", "/", "fuseblk", "/dev/loop0"},
        {"/mnt/dcim", "/DCIM", "exfat", "/dev/sdb1"},
    };
    EXPECT_EQ(table.entries(), expected);
    EXPECT_TRUE(MountTable::read("/nonexistent/mountinfo").entries().empty());
    EXPECT_FALSE(MountTable::read().entries().empty()) << "this process has mounts";
}

TEST(MountTable, FindsTheVisibleMountAtAndAboveAPath) {
    const auto table = MountTable::parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                         "2 1 8:17 / /media/card rw - exfat /dev/sdb1 rw\n"
                                         "3 1 8:33 / /media/card rw - exfat /dev/sdc1 rw\n"
                                         "4 1 8:49 / /media/card2 rw - exfat /dev/sdd1 rw\n");
    struct Row {
        fs::path path;
        std::optional<std::string> at;
        std::optional<std::string> holding;
    };
    // Paths match by whole components: "/media/card2/x" is not held by "/media/card", and
    // "/media/car" falls back to the root mount.
    const Row rows[]{
        // The later of two mounts at one point covers the earlier one.
        {"/media/card", "/dev/sdc1", "/dev/sdc1"},
        {"/media/card/", "/dev/sdc1", "/dev/sdc1"},
        {"/media/card/A001/clip.mov", std::nullopt, "/dev/sdc1"},
        {"/media/card2/x", std::nullopt, "/dev/sdd1"},
        {"/media/car", std::nullopt, "/dev/sda1"},
        {"/media", std::nullopt, "/dev/sda1"},
        {"/", "/dev/sda1", "/dev/sda1"},
    };
    for (const auto& row : rows) {
        const auto at = table.mountAt(row.path);
        const auto holding = table.mountHolding(row.path);
        EXPECT_EQ(at ? std::optional(at->source) : std::nullopt, row.at) << row.path;
        EXPECT_EQ(holding ? std::optional(holding->source) : std::nullopt, row.holding) << row.path;
    }
    // An empty table lacks even a root mount to fall back on.
    EXPECT_EQ(MountTable().mountHolding("/x"), std::nullopt);
}

TEST(Drives, OneDriveHowEverItIsReachedAndNoneForWhatIsNotThere) {
    const TestSupport::TemporaryFolder root;
    fs::create_directories(root / "a/A001");
    fs::create_directories(root / "b");
    fs::create_directory_symlink(root / "a", root / "link");
    const auto drive = driveHolding(root / "a/A001");
    ASSERT_TRUE(drive);
    EXPECT_EQ(driveHolding(root / "b"), drive);
    EXPECT_EQ(driveHolding(root / "link/A001"), drive);
    EXPECT_EQ(driveHolding(root / "missing"), std::nullopt);
    EXPECT_NE(driveHolding("/proc"), drive) << "a file system without a disk is its own drive";

    // Neither a folder nor a bare source name such as "tmpfs" is a block device, so there is no
    // number to give.
    EXPECT_EQ(blockDeviceNumber(root / "a"), std::nullopt);
    EXPECT_EQ(blockDeviceNumber("tmpfs"), std::nullopt);
    EXPECT_EQ(wholeDisk(*drive), *drive) << "a drive is named by its whole disk";
}
