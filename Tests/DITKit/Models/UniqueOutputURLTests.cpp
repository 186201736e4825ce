/*
 * Checks that a wanted path comes back unchanged while it is free, and otherwise with the first
 * free number, counted from 2, between stem and extension.
 */
#include "DITKit/Models/UniqueOutputURL.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

TEST(UniqueOutputURL, NumbersTheStemUntilAPathIsFree) {
    TestSupport::TemporaryFolder folder;
    EXPECT_EQ(uniqueOutputURL(folder / "clip.mov"), folder / "clip.mov");

    // A taken "clip 2.mov" does not matter until "clip.mov" exists too; then 2 is passed over for
    // 3.
    TestSupport::writeFile(folder / "clip 2.mov", "");
    EXPECT_EQ(uniqueOutputURL(folder / "clip.mov"), folder / "clip.mov");

    TestSupport::writeFile(folder / "clip.mov", "");
    EXPECT_EQ(uniqueOutputURL(folder / "clip.mov"), folder / "clip 3.mov");

    TestSupport::writeFile(folder / "archive.tar.gz", "");
    EXPECT_EQ(uniqueOutputURL(folder / "archive.tar.gz"), folder / "archive.tar 2.gz");
}

TEST(UniqueOutputURL, FoldersAndDanglingLinksCountAsTaken) {
    TestSupport::TemporaryFolder folder;
    fs::create_directory(folder / "out.mov");
    // Following this link finds no file, yet its name is in use.
    fs::create_symlink(folder / "nowhere", folder / "out 2.mov");
    EXPECT_EQ(uniqueOutputURL(folder / "out.mov"), folder / "out 3.mov");
    EXPECT_FALSE(fs::exists(folder / "out 3.mov")) << "nothing is created";
}
