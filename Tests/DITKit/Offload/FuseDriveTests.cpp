// exFAT as this system mounts it: through FUSE, whose daemon reads the drive
// through the kernel's buffer cache. A read-back served from that cache
// proves only what memory holds, so the engine empties it first, and where
// it cannot, the copy does not count as verified on the drive.
#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "FaultyDrive.h"
#include "OffloadFixture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace DITKit;
using Phase = OffloadProgress::Phase;
using OffloadTesting::everyFolderItsOwnDrive;
using OffloadTesting::FaultyDrive;
using OffloadTesting::OffloadEngineTest;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

/// Takes CAP_SYS_ADMIN from this process, as a user without root lacks it:
/// the block device's cache can then not be emptied.
bool dropSystemAdministration() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    const unsigned bit = 1u << (CAP_SYS_ADMIN % 32);
    data[CAP_SYS_ADMIN / 32].effective &= ~bit;
    data[CAP_SYS_ADMIN / 32].permitted &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

/// An offload test with a backup folder on an exFAT drive through FUSE.
class FuseDriveTest : public OffloadEngineTest {
protected:
    /// False (and a reason in `whyNot`) when no such drive can be made here.
    bool mountExfat() {
        drive = FaultyDrive::make(temp / "drive", 64, whyNot);
        if (drive) {
            exfat = drive->mountPoint() / "backup";
            std::filesystem::create_directory(exfat);
        }
        return drive != nullptr;
    }

    std::string whyNot;
    std::unique_ptr<FaultyDrive> drive;
    std::filesystem::path exfat;
};

} // namespace

// The drive starts to corrupt every read once the copies are written: only a
// read-back that reaches the drive sees it.
TEST_F(FuseDriveTest, AReadBackOnAFuseDriveReachesTheDriveNotItsCache) {
    if (!mountExfat()) {
        GTEST_SKIP() << whyNot;
    }
    const auto clip = TestSupport::patternBytes(1 << 20);
    writeFile(card() / "C0001.MP4", clip);

    const auto result = run(request({backup(1), exfat}), 1 << 16, [&](const auto& progress) {
        if (progress.phase == Phase::verifying) {
            drive->setMode("corrupt-reads");
        }
    });

    const auto& copies = result.files.at(0).destinations;
    EXPECT_TRUE(copies[0].matches);
    EXPECT_FALSE(copies[1].matches) << "the read-back was served from memory";
    EXPECT_FALSE(result.verdict().verified());
    drive->setMode("normal");
}

TEST_F(FuseDriveTest, WhereAFuseDrivesCacheCannotBeEmptiedItsCopiesDoNotCount) {
    if (!mountExfat()) {
        GTEST_SKIP() << whyNot;
    }
    writeFile(card() / "C0001.MP4", TestSupport::patternBytes(100000));
    const auto offload = request({backup(1), backup(2), exfat});

    const auto answer = TestSupport::inChildProcess([&]() -> std::string {
        if (!dropSystemAdministration()) {
            return "skip: could not drop CAP_SYS_ADMIN";
        }
        const auto result = OffloadEngine(1 << 16, [] { return false; }).run(offload, {});
        const auto& copies = result.files.at(0).destinations;
        std::string text;
        for (const auto& copy : copies) {
            text += std::string(copy.matches ? "matches" : "differs") +
                    (copy.readFromDevice ? " from the drive\n" : " through the cache\n");
        }
        const auto verdict = result.verdict();
        text += "complete: " + std::to_string(verdict.completeDestinations().size()) + "\n";
        for (const auto& problem : verdict.destinationProblems()) {
            text += problem + "\n";
        }
        text += "gate: " + std::to_string(everyFolderItsOwnDrive().gate(result, 2).verifiedCopies);
        return text;
    });
    if (answer.rfind("skip:", 0) == 0) {
        GTEST_SKIP() << answer;
    }
    EXPECT_EQ(answer, "matches from the drive\n"
                      "matches from the drive\n"
                      "matches through the cache\n"
                      "complete: 2\n"
                      "The copies on " +
                          exfat.string() +
                          " were read back through the file system's cache, not from the drive "
                          "(emptying that cache needs root): they do not count as verified.\n"
                          "gate: 2");
}

// exFAT keeps one of two names that differ only in letter case, and through
// FUSE it ignores a modification time set without an access time.
TEST_F(FuseDriveTest, OnExfatNamesThatDifferInCaseCollideAndTimesAreKept) {
    if (!mountExfat()) {
        GTEST_SKIP() << whyNot;
    }
    writeFile(card() / "A001.MOV", "upper-case clip");
    writeFile(card() / "a001.mov", "lower-case clip");
    writeFile(card() / "B001.MOV", "dated clip");
    OffloadTesting::setModificationTime(card() / "B001.MOV", 1600000000, 0);

    const auto result = run(request({exfat}));

    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_TRUE(result.files[0].destinations[0].matches) << "A001.MOV";
    EXPECT_EQ(result.files[2].file.relativePath, "a001.mov");
    const auto& collided = result.files[2].destinations[0];
    EXPECT_FALSE(collided.matches);
    EXPECT_EQ(
        collided.error.value_or("").rfind(
            "Not copied: " + (exfat / "A001/a001.mov").string() + " is the copy of A001.MOV", 0),
        0u)
        << collided.error.value_or("");
    EXPECT_EQ(readFile(exfat / "A001/A001.MOV"), "upper-case clip");
    EXPECT_EQ(OffloadTesting::modificationTimeOf(exfat / "A001/B001.MOV").seconds, 1600000000);
}

// On exFAT "backup" and "BACKUP" are one folder, yet through FUSE the two
// names have inodes of their own: the run must still see one folder named
// twice, not two backups that each verify the one copy.
TEST_F(FuseDriveTest, RefusesTwoDestinationsThatAreOneFolderInAnotherLetterCase) {
    if (!mountExfat()) {
        GTEST_SKIP() << whyNot;
    }
    writeFile(card() / "clip.mov", "frames");
    const auto sameFolder = drive->mountPoint() / "BACKUP";

    const auto error = runFailing(request({exfat, sameFolder}));

    EXPECT_EQ(error.kind(), OffloadError::Case::duplicateDestination);
    EXPECT_EQ(std::string(error.what()),
              "Destination is the same folder as another destination: " + sameFolder.string());
    EXPECT_FALSE(std::filesystem::exists(exfat / "A001/clip.mov"));
}
