/*
 * Runs the offload engine on small cards in a temporary folder and checks the copies on disk, the
 * returned result, the progress reports and the number of cancellation polls. The fixture's run()
 * counts polls, cancels when the count equals cancelAtPoll, and records a report before passing it
 * to the test's callback. Because the engine waits for that callback, a test can damage a copy or
 * remove a file at a chosen phase. The fixture is fresh once per test, so a test that loops over
 * cases has to reset the counters, reports and folders it depends on.
 */
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Support/FileSystemError.h"
#include "LoopMount.h"
#include "OffloadFixture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace DITKit;
using Phase = OffloadProgress::Phase;
using TestSupport::readFile;
using TestSupport::writeFile;

using OffloadTesting::digestOf;
using OffloadTesting::modificationTimeOf;
using OffloadTesting::OffloadEngineTest;
using OffloadTesting::setModificationTime;

TEST_F(OffloadEngineTest, ReportsEveryStepAndReturnsEveryFileForEveryDestination) {
    writeFile(card() / "a.mov", TestSupport::patternBytes(10));
    writeFile(card() / "b/c.mov", TestSupport::patternBytes(20, 2));
    // The nanosecond parts are not zero, so a copy whose time was cut to whole seconds would fail
    // the comparison further down.
    setModificationTime(card() / "a.mov", 1714564800, 123456789);
    setModificationTime(card() / "b/c.mov", 1600000000, 999999999);
    const auto offload = request({backup(1), backup(2)}, "DAY01/A001");

    const auto result = run(offload);

    // The four numbers are files completed, files in total, bytes completed and bytes in total.
    // The total of 30 is 10 + 20 bytes, and a.mov counts as completed from the first report of
    // b/c.mov on, not while it is being verified.
    const std::vector<OffloadProgress> expected{{Phase::scanning, std::nullopt, 0, 0, 0, 0},
                                                {Phase::copying, "a.mov", 0, 2, 0, 30},
                                                {Phase::verifying, "a.mov", 0, 2, 0, 30},
                                                {Phase::copying, "b/c.mov", 1, 2, 10, 30},
                                                {Phase::verifying, "b/c.mov", 1, 2, 10, 30},
                                                {Phase::writingReport, std::nullopt, 2, 2, 30, 30},
                                                {Phase::done, std::nullopt, 2, 2, 30, 30}};
    EXPECT_EQ(reports, expected);
    // Per file: before the file, before each of its two source reads (the
    // second finds the end) and before each of the two read-backs.
    EXPECT_EQ(polls, 10);

    EXPECT_EQ(result.request, offload);
    EXPECT_EQ(result.cameraFormat, CameraFormat::generic);
    EXPECT_LE(result.startedAt, result.finishedAt);
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_TRUE(result.allVerified());
    for (const auto& verification : result.files) {
        const auto& relativePath = verification.file.relativePath;
        const auto source = readFile(card() / relativePath);
        EXPECT_EQ(verification.sourceHash(), digestOf(HashAlgorithm::xxhash64, source));
        ASSERT_EQ(verification.destinations.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            const auto& copy = verification.destinations[static_cast<std::size_t>(k)];
            const auto copyPath = backup(k + 1) / "DAY01/A001" / relativePath;
            EXPECT_EQ(result.copyPath(verification, static_cast<std::size_t>(k)), copyPath);
            // The copy's result must equal one built from the source digest on both sides, which
            // covers the digest, the match and the absence of an error in one comparison.
            EXPECT_EQ(copy, DestinationResult::readBackAs(verification.sourceDigest,
                                                          verification.sourceDigest));
            EXPECT_EQ(readFile(copyPath), source);
            EXPECT_EQ(modificationTimeOf(copyPath), modificationTimeOf(card() / relativePath));
        }
    }
    for (int k = 1; k <= 2; ++k) {
        // The slash in the reel name makes nested folders but cannot stand in a file name, so the
        // list of DAY01/A001 is called DAY01_A001.mhl.
        const auto hashList = backup(k) / "DAY01/A001/DAY01_A001.mhl";
        EXPECT_NE(readFile(hashList).find("<file>b/c.mov</file>"), std::string::npos);
    }
}

TEST_F(OffloadEngineTest, DigestsEverySizeWithEveryAlgorithmAndPollsBeforeEveryRead) {
    struct Case {
        std::size_t size;
        int polls; // before the file, before each source read, before the read-back
    };
    // The buffer is 4096 bytes; the read-back reads 4096-byte chunks too.
    const Case cases[]{{0, 3}, {1, 4}, {4096, 4}, {4097, 5}, {3 * 4096 + 1, 7}};
    for (const auto algorithm : allCases<HashAlgorithm>) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(rawValue(algorithm)) + ", " + std::to_string(c.size) +
                         " bytes");
            std::filesystem::remove_all(card());
            const auto bytes = TestSupport::patternBytes(c.size, static_cast<unsigned>(c.size));
            writeFile(card() / "clip.mov", bytes);
            // The fixture's counter runs on from one run to the next, so it goes back to zero for
            // the count of this case alone.
            polls = 0;
            // Each pair of algorithm and size gets its own reel name, because the engine refuses a
            // reel folder that already holds a finished offload.
            const auto reel = std::string(rawValue(algorithm)) + "-" + std::to_string(c.size);
            const auto result = run(request({backup(1)}, reel, algorithm));
            EXPECT_EQ(polls, c.polls);
            ASSERT_EQ(result.files.size(), 1u);
            EXPECT_EQ(result.files[0].sourceHash(), digestOf(algorithm, bytes));
            EXPECT_EQ(result.files[0].destinations[0].readBackHash(), digestOf(algorithm, bytes));
            EXPECT_EQ(readFile(backup(1) / reel / "clip.mov"), bytes);
        }
    }
    // The checks above compare the engine with digestOf, which uses the library's own hasher, so
    // both could be wrong alike. A fixed digest for no input at all ties digestOf to a known
    // value.
    EXPECT_EQ(digestOf(HashAlgorithm::xxhash64, ""), "ef46db3751d8e999");
}

TEST_F(OffloadEngineTest, ReadBackReadsTheCopyItself) {
    const auto bytes = TestSupport::patternBytes(10000);
    writeFile(card() / "a.mov", "first");
    writeFile(card() / "b.mov", bytes);
    const auto corrupted = backup(2) / "A001/b.mov";

    const auto result = run(request({backup(1), backup(2)}), 4096, [&](const auto& progress) {
        // This report comes after b.mov is written and before it is read back, so the damage is in
        // place when the engine hashes the copy. Damage done any earlier could be overwritten by
        // the copying itself.
        if (progress.phase == Phase::verifying && progress.currentFile == "b.mov") {
            std::fstream copy(corrupted, std::ios::in | std::ios::out | std::ios::binary);
            copy.seekp(5000);
            // XOR with 1 flips the lowest bit, so the byte surely differs from the source while
            // the file keeps its length of 10000 bytes. Just the digest can give the change away.
            copy.put(static_cast<char>(bytes[5000] ^ 1));
        }
    });

    const auto& b = result.files[1];
    EXPECT_TRUE(b.destinations[0].matches);
    EXPECT_FALSE(b.destinations[1].matches);
    EXPECT_EQ(b.destinations[1].readBackHash(),
              digestOf(HashAlgorithm::xxhash64, readFile(corrupted)));
    // A mismatch is not an error: the copy could be read to its end, so it has a digest of its own
    // and no error text.
    EXPECT_EQ(b.destinations[1].error, std::nullopt);
    ASSERT_EQ(result.failures().size(), 1u);
    EXPECT_EQ(result.failures()[0].file.relativePath, "b.mov");
    EXPECT_FALSE(result.allVerified());
    // The hash list carries the source digest, whatever the copy holds.
    EXPECT_NE(readFile(backup(2) / "A001/A001.mhl").find(b.sourceHash()), std::string::npos);
}

TEST_F(OffloadEngineTest, ACopyGoneBeforeItsReadBackIsRecordedAndTheRunGoesOn) {
    writeFile(card() / "clip.mov", "frames");
    const auto second = backup(2);
    const auto result = run(request({backup(1), second}), 4096, [&](const auto& progress) {
        if (progress.phase == Phase::verifying) {
            // This removes the reel folder together with the copy, while the destination folder
            // itself stays. The engine still describes the drive as gone, as the expected problem
            // text below shows.
            std::filesystem::remove_all(second / "A001");
        }
    });
    const auto& copies = result.files[0].destinations;
    EXPECT_TRUE(copies[0].matches);
    // A failed read-back is stored in the result of that one destination instead of being thrown,
    // so the other destination still gets its verified copy and its hash list.
    EXPECT_EQ(copies[1], DestinationResult::failed("Failed reading clip.mov: could not open"));
    EXPECT_EQ(result.failures().size(), 1u);
    EXPECT_EQ(reports.back().phase, Phase::done);
    EXPECT_TRUE(std::filesystem::exists(backup(1) / "A001/A001.mhl"));
    EXPECT_FALSE(std::filesystem::exists(second / "A001")) << "a reel folder is never made again";
    ASSERT_EQ(result.destinationOutcomes.size(), 2u);
    EXPECT_EQ(result.destinationOutcomes[1].hashList, std::nullopt);
    EXPECT_EQ(result.destinationOutcomes[1].problem,
              "The drive of " + second.string() +
                  " is gone: it was unmounted or disconnected during the offload.");
}

TEST_F(OffloadEngineTest, CancellingStopsAtEachPollAndLeavesWhatWasWritten) {
    const auto big = TestSupport::patternBytes(3 * 4096);
    struct Case {
        int poll;
        std::optional<std::uintmax_t> bigCopySize; // absent: no copy at all
        bool smallCopy;
        std::size_t reportCount;
    };
    // Polls: 1 before big.mov, 2 to 5 before its reads, 6 and 7 before its
    // read-backs, 8 before z.mov, 9 before its first read. z.mov is copied
    // while big.mov is read back, before its own report: cancelled there,
    // its copies go again.
    const std::uintmax_t whole = big.size();
    // big.mov has 12288 bytes. At poll 2 its copies exist but are empty, at poll 3 one chunk of
    // 4096 bytes has been written, and from poll 6 on the copies are complete. The report count
    // follows the same steps: scanning alone at poll 1, then copying, then verifying.
    const Case cases[]{{1, std::nullopt, false, 1}, {2, 0, false, 2},     {3, 4096, false, 2},
                       {6, whole, false, 3},        {7, whole, false, 3}, {8, whole, false, 3},
                       {9, whole, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("cancelled at poll " + std::to_string(c.poll));
        // Starting from an empty folder makes sure that the sizes and the missing files checked
        // below come from this run and not from the case before.
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        writeFile(card() / "big.mov", big);
        writeFile(card() / "z.mov", "small");
        polls = 0;
        cancelAtPoll = c.poll;
        reports.clear();

        const auto error = runFailing(request({backup(1), backup(2)}));
        EXPECT_EQ(error.kind(), OffloadError::Case::cancelled);
        EXPECT_STREQ(error.what(), "Offload cancelled.");
        EXPECT_EQ(reports.size(), c.reportCount);
        for (int k = 1; k <= 2; ++k) {
            const auto reel = backup(k) / "A001";
            // The reel folders are made before the first poll, so they stand even when the run is
            // cancelled there. The hash list is written after the last file and must therefore be
            // absent in each case.
            EXPECT_TRUE(std::filesystem::is_directory(reel));
            EXPECT_FALSE(std::filesystem::exists(reel / "A001.mhl"));
            if (c.bigCopySize) {
                EXPECT_EQ(std::filesystem::file_size(reel / "big.mov"), *c.bigCopySize);
            } else {
                EXPECT_FALSE(std::filesystem::exists(reel / "big.mov"));
            }
            EXPECT_EQ(std::filesystem::exists(reel / "z.mov"), c.smallCopy);
        }
    }
}

TEST_F(OffloadEngineTest, RequestAndScanFailuresComeFirst) {
    // An empty destination list is refused before the scan is announced, hence no report at all. A
    // missing card is found by the scan itself, hence exactly one.
    const auto noDestinations = runFailing(request({}));
    EXPECT_STREQ(noDestinations.what(), "At least one destination is required.");
    EXPECT_TRUE(reports.empty());

    // card() merely names a path and nothing has made that folder yet, whereas backup(1) makes its
    // folder as soon as it is called.
    const auto missing = runFailing(request({backup(1)}));
    EXPECT_EQ(missing.kind(), OffloadError::Case::sourceNotFound);
    EXPECT_EQ(std::string(missing.what()),
              "Source not found or not a directory: " + card().string());
    EXPECT_EQ(reports, (std::vector<OffloadProgress>{{Phase::scanning, std::nullopt, 0, 0, 0, 0}}));
    EXPECT_TRUE(std::filesystem::is_empty(backup(1)));
}

TEST_F(OffloadEngineTest, AnEmptyCardStillGetsReelFoldersAndHashLists) {
    std::filesystem::create_directory(card());
    const auto result = run(request({backup(1), backup(2)}));
    EXPECT_EQ(phases(), (std::vector<Phase>{Phase::scanning, Phase::writingReport, Phase::done}));
    EXPECT_EQ(reports[1], (OffloadProgress{Phase::writingReport, std::nullopt, 0, 0, 0, 0}));
    EXPECT_TRUE(result.files.empty());
    // Having nothing to check does not count as verified, so an empty card cannot pass for one
    // that was backed up.
    EXPECT_FALSE(result.allVerified());
    for (int k = 1; k <= 2; ++k) {
        const auto list = readFile(backup(k) / "A001/A001.mhl");
        // Without files the list consists of its frame alone, and the line count below would show
        // a stray or missing line.
        EXPECT_EQ(list.find("<hash>"), std::string::npos);
        EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 11);
    }
}

TEST_F(OffloadEngineTest, FailuresOfTheCopyEndTheRunWithTheirOwnError) {
    // For each case the card gets a.mov and b.mov, then arrange prepares the trouble, onReport may
    // cause it during the run, and check looks at what must have survived. A function left empty
    // is skipped.
    struct Case {
        std::string name;
        std::filesystem::path firstDestination; // inside the temporary folder
        std::function<void(OffloadEngineTest&)> arrange;
        std::function<void(const OffloadProgress&, OffloadEngineTest&)> onReport;
        std::string expected; // the error's text, with <temp> for the temporary folder
        std::function<void(OffloadEngineTest&)> check = {};
    };
    const std::vector<Case> cases{
        {"a destination under a regular file",
         "plain file/backup",
         [](auto& t) { writeFile(t.temp / "plain file", "x"); },
         {},
         "Destination is not writable: <temp>/plain file/backup"},
        {"the source removed after the scan",
         "backup 1",
         {},
         // At the report before b.mov's copy starts: that of the file before it.
         [](const auto& progress, auto& t) {
             if (progress.phase == Phase::verifying && progress.currentFile == "a.mov") {
                 std::filesystem::remove(t.card() / "b.mov");
             }
         },
         "Failed reading b.mov: could not open"},
        // What stands at a copy path is unlinked, never removed recursively.
        {"a folder where a copy goes",
         "backup 1",
         [](auto& t) { writeFile(t.backup(2) / "A001/b.mov/keep.txt", "keep"); },
         {},
         "Failed writing to <temp>/backup 2/A001/b.mov: could not create file",
         [](auto& t) {
             EXPECT_EQ(readFile(t.backup(2) / "A001/b.mov/keep.txt"), "keep");
         }},
        {"a file where a copy's folder goes",
         "backup 1",
         [](auto& t) {
             // The card needs a file inside a folder called sub, so that the engine has to make
             // A001/sub in the very place where a regular file already stands.
             writeFile(t.card() / "sub/c.mov", "c");
             writeFile(t.backup(1) / "A001/sub", "in the way");
         },
         {},
         "File exists: <temp>/backup 1/A001/sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        writeFile(card() / "a.mov", "a");
        writeFile(card() / "b.mov", "b");
        if (c.arrange) {
            c.arrange(*this);
        }
        reports.clear();
        // The text stays empty when the run returns normally, so the comparison below fails for a
        // case that did not fail as planned.
        std::string text;
        try {
            // The destination is passed as a bare path, so backup() is called here just for its
            // side effect of making the folder. The path under the plain file must not be made:
            // that it cannot exist is the point of that case.
            if (c.firstDestination == "backup 1") {
                backup(1);
            }
            run(request({temp / c.firstDestination, backup(2)}), 4096,
                [&](const OffloadProgress& progress) {
                    if (c.onReport) {
                        c.onReport(progress, *this);
                    }
                });
        } catch (const OffloadError& error) {
            text = error.what();
        } catch (const FileSystemError& error) {
            text = error.what();
        }
        auto expected = c.expected;
        // The marker is six characters long and is replaced once. A text without it, such as the
        // one about reading b.mov, is compared as it stands.
        if (const auto at = expected.find("<temp>"); at != std::string::npos) {
            expected.replace(at, 6, temp.path().string());
        }
        EXPECT_EQ(text, expected);
        // back() needs at least one report, so a case added here has to fail after the scan has
        // been announced.
        EXPECT_NE(reports.back().phase, Phase::done);
        if (c.check) {
            c.check(*this);
        }
    }
}

// RLIMIT_FSIZE makes a write beyond the limit fail with EFBIG, as a full
// disk would with ENOSPC; it is set in a child so the test program keeps
// its own limit.
TEST_F(OffloadEngineTest, ADestinationThatFillsUpFailsTheWrite) {
    // The clip has 262144 bytes and the engine copies in chunks of 16384. Four chunks reach the
    // limit of 65536 bytes exactly, so the fifth write is the one that fails and the copy stays at
    // 65536 bytes.
    writeFile(card() / "clip.mov", TestSupport::patternBytes(256 * 1024));
    const auto outcome = TestSupport::withFileSizeLimit(64 * 1024, [&]() -> std::string {
        try {
            // The child builds its own engine and sends back nothing but a string. Reports and
            // polls recorded by the fixture in the child would not reach this process.
            OffloadEngine(16 * 1024, [] { return false; }).run(request({backup(1), backup(2)}), {});
            return "returned";
        } catch (const OffloadError& error) {
            return error.what();
        }
    });

    EXPECT_EQ(outcome,
              "Failed writing to " + (backup(1) / "A001/clip.mov").string() + ": File too large");
    EXPECT_EQ(std::filesystem::file_size(backup(1) / "A001/clip.mov"), 64u * 1024);
    EXPECT_FALSE(std::filesystem::exists(backup(1) / "A001/A001.mhl"));
}

// Here the file system itself runs out of room, which the limit in the test above can only
// imitate.
TEST_F(OffloadEngineTest, AFullFileSystemFailsTheWriteWithItsOwnText) {
    std::string whyNot;
    // The mount is a local object, so it is destroyed, and thereby unmounted, before the fixture
    // removes the temporary folder it lies in.
    const auto small = OffloadTesting::LoopMount::make(temp / "device", 8, whyNot);
    if (!small) {
        GTEST_SKIP() << whyNot;
    }
    // A clip of 16 MiB cannot fit on an image of 8 MiB, whatever ext4 keeps for itself.
    writeFile(card() / "clip.mov", TestSupport::patternBytes(16 * 1024 * 1024));
    const auto full = small->mountPoint() / "backup";
    std::filesystem::create_directory(full);
    const auto error = runFailing(request({backup(1), full}), 1024 * 1024);
    EXPECT_EQ(error.kind(), OffloadError::Case::writeFailed);
    EXPECT_EQ(std::string(error.what()), "Failed writing to " + (full / "A001/clip.mov").string() +
                                             ": No space left on device");
    // The destination with enough room gets no hash list either: one failed write ends the run for
    // both.
    EXPECT_FALSE(std::filesystem::exists(backup(1) / "A001/A001.mhl"));
}
