// A drive with a write cache loses, in a power cut, everything that was not
// flushed to it. Whatever the offload called verified must not be part of it.
#include "DITKit/Offload/OffloadEngine.h"
#include "FaultyDrive.h"
#include "OffloadFixture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace DITKit;
using OffloadTesting::FaultyDrive;
using OffloadTesting::OffloadEngineTest;
using TestSupport::readFile;
using TestSupport::writeFile;

// The drive forgets whatever its flushes did not put on it; the cut comes
// right after "done". Without a journal nothing but the engine's own flushes
// puts a copy's inode or its folder entry on the drive; with one, a commit
// interval of five minutes leaves it to them as well.
TEST_F(OffloadEngineTest, WhatIsVerifiedSurvivesAPowerCutRightAfterTheRun) {
    using Kind = FaultyDrive::FileSystem::Kind;
    struct Case {
        const char* what;
        FaultyDrive::FileSystem fileSystem;
    };
    const Case cases[]{
        {"ext4 without a journal", {Kind::ext4, "^has_journal", ""}},
        {"ext4 with a journal committed every five minutes", {Kind::ext4, "", "commit=300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        std::string whyNot;
        auto drive = FaultyDrive::make(temp / "drive", 64, whyNot, c.fileSystem);
        if (!drive) {
            GTEST_SKIP() << whyNot;
        }
        const auto backup = drive->mountPoint() / "backup";
        std::filesystem::create_directory(backup);
        ::sync();
        drive->setMode("forget");

        std::vector<std::string> names{"CLIPS/C0001.mov"};
        writeFile(card() / names[0], TestSupport::patternBytes(3 << 20));
        for (int index = 0; index < 60; ++index) {
            names.push_back("SEQ" + std::to_string(index % 3) + "/F" + std::to_string(index) +
                            ".dpx");
            writeFile(card() / names.back(), TestSupport::patternBytes(4096, index));
        }
        for (const auto& name : names) {
            OffloadTesting::setModificationTime(card() / name, 1000000000 + 60, 0);
        }
        ASSERT_TRUE(run(request({backup}, "DAY01/A001")).verdict().verified());
        drive->setMode("cut");

        // The drive as it is after the cut, its file system repaired as at
        // the next mount, each copy read out of it.
        const auto snapshot = temp / "after power cut.img";
        writeFile(snapshot, readFile(drive->image()));
        TestSupport::runToolForStatus("/usr/sbin/e2fsck", {"-fy", snapshot.string()});
        const auto dumped = temp / "dumped";
        std::filesystem::create_directory(dumped);
        TestSupport::runToolForStatus(
            "/usr/sbin/debugfs",
            {"-R", "rdump /backup/DAY01/A001 " + dumped.string(), snapshot.string()});
        std::size_t kept = 0;
        for (const auto& name : names) {
            const auto copy = dumped / "A001" / name;
            kept += std::filesystem::exists(copy) && readFile(copy) == readFile(card() / name) &&
                    OffloadTesting::modificationTimeOf(copy).seconds == 1000000000 + 60;
        }
        EXPECT_EQ(kept, names.size()) << "verified copies lost in the cut";
        const auto hashList = dumped / "A001/DAY01_A001.mhl";
        ASSERT_TRUE(std::filesystem::exists(hashList));
        for (const auto& name : names) {
            EXPECT_NE(readFile(hashList).find("<file>" + name + "</file>"), std::string::npos)
                << name;
        }
    }
}
