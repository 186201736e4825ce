/*
 * Checks how an output path gives way to files already there. One function only looks for a free
 * name, while the other also creates the file, so that several writers can ask at once without
 * sharing a name. Both number the stem from 2 upwards and leave the extension in place.
 */
#include "DITKit/Models/UniqueOutputURL.h"
#include "DITKit/Support/FileSystemError.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <thread>
#include <vector>

using namespace DITKit;
namespace fs = std::filesystem;

TEST(UniqueOutputURL, NumbersTheStemUntilAPathIsFree) {
    TestSupport::TemporaryFolder folder;
    EXPECT_EQ(uniqueOutputURL(folder / "clip.mov"), folder / "clip.mov");

    // A taken "clip 2" does not matter while the plain name is free. Once that is taken as well,
    // counting passes over 2 and arrives at 3.
    TestSupport::writeFile(folder / "clip 2.mov", "");
    EXPECT_EQ(uniqueOutputURL(folder / "clip.mov"), folder / "clip.mov");

    TestSupport::writeFile(folder / "clip.mov", "");
    EXPECT_EQ(uniqueOutputURL(folder / "clip.mov"), folder / "clip 3.mov");

    TestSupport::writeFile(folder / "archive.tar.gz", "");
    // Only the last extension is split off, so the number lands after "archive.tar".
    EXPECT_EQ(uniqueOutputURL(folder / "archive.tar.gz"), folder / "archive.tar 2.gz");
}

TEST(UniqueOutputURL, FoldersAndDanglingLinksCountAsTaken) {
    TestSupport::TemporaryFolder folder;
    fs::create_directory(folder / "out.mov");
    // fs::exists follows links and reports a dangling one as absent, so the search has to look at
    // the link itself.
    fs::create_symlink(folder / "nowhere", folder / "out 2.mov");
    EXPECT_EQ(uniqueOutputURL(folder / "out.mov"), folder / "out 3.mov");
    EXPECT_FALSE(fs::exists(folder / "out 3.mov")) << "nothing is created";
}

TEST(ClaimUniqueOutput, EveryClaimGetsANameOfItsOwnCreatedAtOnce) {
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "clip.mov", "an earlier daily");
    EXPECT_EQ(claimUniqueOutput(folder / "clip.mov"), folder / "clip 2.mov");
    EXPECT_EQ(fs::file_size(folder / "clip 2.mov"), 0u);
    EXPECT_EQ(TestSupport::readFile(folder / "clip.mov"), "an earlier daily");

    // Writers racing for one name, as two windows transcoding the same clip
    // name into one folder: no name is handed out twice.
    constexpr int writers = 8;
    constexpr int claimsEach = 25;
    // One list per thread, all made beforehand, so the threads never touch the same vector and
    // need no lock.
    std::vector<std::vector<fs::path>> claimed(writers);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        // The writer's number is captured by value, since the loop variable moves on while the
        // thread runs.
        threads.emplace_back([&, writer] {
            for (int i = 0; i < claimsEach; ++i) {
                claimed[static_cast<std::size_t>(writer)].push_back(
                    claimUniqueOutput(folder / "race.mov"));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<fs::path> names;
    for (const auto& each : claimed) {
        names.insert(each.begin(), each.end());
    }
    // A set drops duplicates, so 8 times 25 claims must leave 200 names.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(writers * claimsEach));

    try {
        // A missing parent folder is reported, not created.
        claimUniqueOutput(folder / "missing" / "clip.mov");
        ADD_FAILURE() << "claimed in a folder that is not there";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}
