/*
 * Builds small card trees in temporary folders, scans them and compares the results with exact
 * lists, sizes, times and error texts. The order of the files counts as much as their presence:
 * the expected lists stand in scan order, and the checks by index rely on it. The trees hold a
 * pipe, links, a name that is not UTF-8 and file times centuries away, so the tests need a file
 * system that can store them. The tests share no state; each makes a folder of its own.
 */
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Offload/SourceScanner.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace DITKit;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

namespace {

// Keeps the order of the scan and sorts nothing, so comparing with a list checks the sorting too.
std::vector<std::string> relativePaths(const SourceScanner::ScanResult& scan) {
    std::vector<std::string> paths;
    for (const auto& file : scan.files) {
        paths.push_back(file.relativePath);
    }
    return paths;
}

} // namespace

TEST(SourceScanner, ListsRegularFilesOfTheWholeTreeWithoutFollowingLinks) {
    TemporaryFolder temp;
    const auto card = temp / "card";
    writeFile(card / "B/a.mov", "0123456789");
    writeFile(card / "A/z.mov", "abc");
    writeFile(card / "a.mov", "");
    writeFile(card / ".hidden/x.bin", "xy");
    writeFile(card / ".dotfile", "d");
    std::filesystem::create_directories(card / "Empty/Deeper");
    writeFile(temp / "outside/elsewhere.mov", "not on the card");
    std::filesystem::create_symlink(card / "a.mov", card / "link.mov");
    std::filesystem::create_directory_symlink(temp / "outside", card / "linked folder");
    // A pipe has a name in the folder but is no regular file; opening it for reading would wait
    // for a writer that never comes.
    ASSERT_EQ(::mkfifo((card / "A/pipe").c_str(), 0600), 0);

    const auto scan = SourceScanner().scan(card);
    EXPECT_EQ(scan.root, card);
    EXPECT_EQ(relativePaths(scan), (std::vector<std::string>{".dotfile", ".hidden/x.bin", "A/z.mov",
                                                             "B/a.mov", "a.mov"}));
    EXPECT_EQ(scan.fileCount(), 5);
    EXPECT_EQ(scan.totalBytes(), 1 + 2 + 3 + 10 + 0);
    // Index 3 is B/a.mov with its ten digits; the a.mov at the top level is empty and comes last,
    // so the size tells the two apart.
    EXPECT_EQ(scan.files[3].size, 10);
    EXPECT_EQ(scan.files[3].filename(), "a.mov");
    EXPECT_EQ(scan.cameraFormat, CameraFormat::generic);

    // A card reached through a link is still scanned; the root stays as given.
    std::filesystem::create_directory_symlink(card, temp / "card link");
    const auto throughLink = SourceScanner().scan(temp / "card link");
    EXPECT_EQ(throughLink.root, temp / "card link");
    EXPECT_EQ(throughLink.files, scan.files);
}

TEST(SourceScanner, SkipsTheIgnoredSystemEntriesAndEverythingInsideThem) {
    EXPECT_EQ(SourceScanner::ignoredNames(),
              (std::set<std::string>{".DS_Store", ".Spotlight-V100", ".Trashes", ".fseventsd",
                                     ".TemporaryItems", "System Volume Information",
                                     ".DocumentRevisions-V100"}));
    TemporaryFolder temp;
    const auto card = temp / "card";
    for (const auto& name : SourceScanner::ignoredNames()) {
        // Each name is tried as a plain file at the top and as a folder inside Clips, because both
        // kinds must be skipped.
        writeFile(card / name, "top-level file");
        writeFile(card / "Clips" / name / "inside.mov", "inside an ignored folder");
    }
    writeFile(card / "Clips/clip.mov", "kept");
    // Needs a file system that tells letter case apart; elsewhere this would overwrite the
    // .DS_Store written above.
    writeFile(card / ".ds_store", "letter case differs: kept");

    const auto scan = SourceScanner().scan(card);
    EXPECT_EQ(relativePaths(scan), (std::vector<std::string>{".ds_store", "Clips/clip.mov"}));
}

TEST(SourceScanner, SortsByCodePointsAfterCanonicalComposition) {
    TemporaryFolder temp;
    const auto card = temp / "card";
    // A hex escape takes in all hex digits that follow it, so the dot is what ends \x81 here and
    // \xFF below.
    const std::string decomposedE = "e\xCC\x81.mov"; // e + COMBINING ACUTE: composes to U+00E9
    const std::string invalidUTF8 = "\xFF.mov";
    for (const std::string& name : {decomposedE, invalidUTF8, std::string("f.mov"),
                                    std::string("e.mov"), std::string("Z.mov")}) {
        writeFile(card / name, "x");
    }
    const auto scan = SourceScanner().scan(card);
    // U+00E9 sorts after "f"; raw bytes would have put the decomposed name
    // before it. The name that is not UTF-8 sorts by its bytes, last.
    EXPECT_EQ(relativePaths(scan),
              (std::vector<std::string>{"Z.mov", "e.mov", "f.mov", decomposedE, invalidUTF8}));
}

// A camera with an unset clock writes dates far from today; a count of
// nanoseconds would wrap them into other centuries. (ext4 keeps 1901 to 2446.)
TEST(SourceScanner, KeepsTheModificationTimeToTheNanosecondInAnyCentury) {
    // Seconds and nanoseconds stay separate: 10413792000 s is about 1.04e19 ns, more than the
    // 9.22e18 a signed 64-bit count can hold.
    const FileTime cases[]{{1714564800, 123456789},
                           {10413792000, 999999999}, // 2300-01-01
                           {14831769600, 1},         // 2440-01-01
                           {0, 0}};
    for (const auto& time : cases) {
        SCOPED_TRACE(std::to_string(time.seconds) + "." + std::to_string(time.nanoseconds));
        TemporaryFolder temp;
        writeFile(temp / "card/clip.mov", "frames");
        // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
        // modification time under test.
        const struct timespec times[2] = {{0, UTIME_OMIT}, time.timespec()};
        ASSERT_EQ(::utimensat(AT_FDCWD, (temp / "card/clip.mov").c_str(), times, 0), 0);

        const auto scan = SourceScanner().scan(temp / "card");
        ASSERT_EQ(scan.files.size(), 1u);
        EXPECT_EQ(scan.files[0].modificationDate, time);
    }
}

TEST(SourceScanner, RecognisesTheCameraFromTheTopLevelAndHandlesAnEmptyCard) {
    TemporaryFolder temp;
    const auto empty = SourceScanner().scan(temp.path());
    EXPECT_TRUE(empty.files.empty());
    EXPECT_EQ(empty.totalBytes(), 0);
    EXPECT_EQ(empty.cameraFormat, CameraFormat::generic);

    writeFile(temp / "DCIM/100CANON/A.MP4", "a");
    std::filesystem::create_directory(temp / "MISC");
    EXPECT_EQ(SourceScanner().scan(temp.path()).cameraFormat, CameraFormat::canon);
    // The DCIM tree is still in place, so this folder has to win over the Canon layout, even with
    // its name in lower case.
    std::filesystem::create_directory(temp / "a001.rdc");
    EXPECT_EQ(SourceScanner().scan(temp.path()).cameraFormat, CameraFormat::red);
}

TEST(SourceScanner, AMissingCardOrAFileIsSourceNotFound) {
    TemporaryFolder temp;
    writeFile(temp / "file.mov", "not a folder");
    // Absent, not a folder, and a path that leads through a file: the system reports the last one
    // differently from the first, yet callers must see one kind of error.
    for (const auto& root : {temp / "missing", temp / "file.mov", temp / "file.mov/below"}) {
        try {
            SourceScanner().scan(root);
            // Records the failure and goes on, so the remaining roots are still tried.
            ADD_FAILURE() << "scanned " << root;
        } catch (const OffloadError& error) {
            EXPECT_EQ(error.kind(), OffloadError::Case::sourceNotFound);
            EXPECT_EQ(std::string(error.what()),
                      "Source not found or not a directory: " + root.string());
        }
    }
}
