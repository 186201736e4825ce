// What is called verified must be on the backup drive and stay there: the
// drive that leaves, the drive that turns read-only, the power cut after the
// run, two names that land on one file, and a card that changes under the copy.
#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/OffloadError.h"
#include "LoopMount.h"
#include "OffloadFixture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace DITKit;
using Phase = OffloadProgress::Phase;
using OffloadTesting::everyFolderItsOwnDrive;
using OffloadTesting::LoopMount;
using OffloadTesting::modificationTimeOf;
using OffloadTesting::OffloadEngineTest;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

const DestinationResult& copyOf(const OffloadResult& result, const std::string& relativePath,
                                std::size_t destination) {
    for (const auto& file : result.files) {
        if (file.file.relativePath == relativePath) {
            return file.destinations.at(destination);
        }
    }
    throw std::runtime_error("no file " + relativePath);
}

std::string goneText(const std::filesystem::path& destination) {
    return "The drive of " + destination.string() +
           " is gone: it was unmounted or disconnected during the offload.";
}

/// An offload test with a backup folder on a small loop-mounted ext4 drive.
class ShuttleDriveTest : public OffloadEngineTest {
protected:
    /// False (and a reason in `whyNot`) when no such drive can be made here.
    bool mountShuttle(const std::string& options = {}) {
        drive = LoopMount::make(temp / "device", 32, whyNot, options);
        if (drive) {
            shuttle = drive->mountPoint() / "backup";
            std::filesystem::create_directory(shuttle);
        }
        return drive != nullptr;
    }

    std::string whyNot;
    std::unique_ptr<LoopMount> drive;
    std::filesystem::path shuttle;
};

} // namespace

TEST_F(OffloadEngineTest, ADestinationFolderThatIsNotThereIsNeverMade) {
    writeFile(card() / "clip.mov", "frames");
    const auto missing = temp / "unplugged drive" / "backup";
    const auto error = runFailing(request({backup(1), missing}));
    EXPECT_EQ(error.kind(), OffloadError::Case::destinationNotWritable);
    EXPECT_EQ(std::string(error.what()), "Destination is not writable: " + missing.string());
    EXPECT_FALSE(std::filesystem::exists(temp / "unplugged drive"));
    EXPECT_FALSE(std::filesystem::exists(backup(1) / "A001/clip.mov"));
}

// The card's own "A001.mhl" would be copied and then replaced by the
// offload's list in every destination that ignores letter case.
TEST_F(OffloadEngineTest, RefusesACardThatHoldsAFileOfTheHashListsName) {
    struct Case {
        const char* reel;
        const char* cardFile;
    };
    const Case cases[]{
        {"A001", "A001.mhl"},
        {"A001", "a001.MHL"},
        {"\u00c4001", "\u00e4001.mhl"},       // Ä001 and ä001
        {"\u00e4001", "\u00c4001.MHL"},       // ä001 and Ä001
        {"STRASSE", "stra\u00dfe.mhl"},       // ß folds to ss
        {"\u03a3\u0391", "\u03c3\u03b1.mhl"}, // Greek ΣΑ and σα
        {"Day 1/\u00c9", "day 1_\u00e9.mhl"}, // a nested reel's list name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardFile);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        writeFile(card() / c.cardFile, "<hashlist/>");
        writeFile(card() / "clip.mov", "frames");
        const auto error = runFailing(request({backup(1)}, c.reel));
        EXPECT_EQ(error.kind(), OffloadError::Case::cardHoldsHashList);
        EXPECT_EQ(std::string(error.what()),
                  std::string("The card holds a file named ") + c.cardFile +
                      " at its top, and the offload's hash list of that name would replace its "
                      "copy: choose another reel name.");
        EXPECT_TRUE(std::filesystem::is_empty(backup(1)));
    }
    // Deeper down, or under another reel name, it is just a file of the card.
    std::filesystem::remove_all(temp.path());
    std::filesystem::create_directory(temp.path());
    writeFile(card() / "clip.mov", "frames");
    writeFile(card() / "OLD/A001.mhl", "<hashlist/>");
    writeFile(card() / "A002.mhl", "<hashlist/>");
    EXPECT_TRUE(run(request({backup(1)})).verdict().verified());
}

// Nested destinations ("x" and "x/R" with reel "R") make one file the copy
// of two card files; the second copy must not unlink the first's verified one.
TEST_F(OffloadEngineTest, NeverReplacesACopyThisRunWroteUnderAnotherName) {
    writeFile(card() / "R/clip.mov", "inner clip");
    writeFile(card() / "clip.mov", "outer clip");
    const auto outer = backup(1);
    const auto inner = outer / "R";
    std::filesystem::create_directory(inner);

    const auto result = run(request({outer, inner}, "R"));

    EXPECT_EQ(readFile(outer / "R/R/clip.mov"), "inner clip");
    EXPECT_TRUE(copyOf(result, "R/clip.mov", 0).matches);
    const auto& collided = copyOf(result, "clip.mov", 1);
    EXPECT_FALSE(collided.matches);
    EXPECT_EQ(collided.readBack, std::nullopt);
    EXPECT_EQ(collided.error, "Not copied: " + (inner / "R/clip.mov").string() +
                                  " is the copy of R/clip.mov that this offload already wrote "
                                  "(the drive does not tell upper-case and lower-case names "
                                  "apart, or one destination lies inside another).");
    EXPECT_EQ(result.failures().size(), 1u);
    EXPECT_FALSE(result.verdict().verified());
    EXPECT_EQ(reports.back().phase, Phase::done);
}

// The same with thousands of copies made before the collisions: the run's
// record of its copies is looked up long after it was made.
TEST_F(OffloadEngineTest, NeverReplacesAnyOfThousandsOfCopiesThisRunWrote) {
    constexpr int count = 2100; // 4,200 copies of R/ first, then the top's
    const auto nameOf = [](int index) {
        std::string name = "f";
        name += std::to_string(10000 + index);
        name += ".dpx";
        return name;
    };
    for (int index = 0; index < count; ++index) {
        writeFile(card() / "R" / nameOf(index), "inner");
        writeFile(card() / nameOf(index), "outer");
    }
    const auto outer = backup(1);
    const auto inner = outer / "R";
    std::filesystem::create_directory(inner);

    const auto result = run(request({outer, inner}, "R"));

    int collided = 0;
    for (const auto& file : result.files) {
        const auto& relativePath = file.file.relativePath;
        if (relativePath.rfind("R/", 0) == 0) {
            EXPECT_TRUE(file.destinations[0].matches) << relativePath;
            continue;
        }
        std::string copyOfInner = " is the copy of R/";
        copyOfInner += relativePath;
        collided += !file.destinations[1].matches &&
                    file.destinations[1].error->find(copyOfInner) != std::string::npos;
    }
    EXPECT_EQ(collided, count);
    for (const int index : {0, count - 1}) {
        EXPECT_EQ(readFile(outer / "R/R" / nameOf(index)), "inner") << nameOf(index);
    }
}

TEST_F(OffloadEngineTest, AFileThatChangesWhileItIsCopiedIsNeverVerified) {
    const auto clip = TestSupport::patternBytes(3 * 4096);
    struct Case {
        const char* what;
        /// Done at the file's copying report, before its copy starts.
        std::function<void(const std::filesystem::path&)> beforeCopy;
        /// Done at the second read of its copy.
        std::function<void(const std::filesystem::path&)> duringCopy;
    };
    const auto append = [](const std::filesystem::path& path) {
        std::ofstream(path, std::ios::app) << "more frames";
    };
    const std::vector<Case> cases{
        {"it grew", append, {}},
        {"it shrank", [](const auto& path) { std::filesystem::resize_file(path, 100); }, {}},
        {"it was rewritten at the same size",
         [&](const auto& path) {
             writeFile(path, TestSupport::patternBytes(clip.size(), 9));
             OffloadTesting::setModificationTime(path, 1800000000, 0);
         },
         {}},
        {"it grew during the copy", {}, append},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        writeFile(card() / "a.mov", clip);
        writeFile(card() / "b.mov", "steady");
        OffloadTesting::setModificationTime(card() / "a.mov", 1700000000, 0);
        int reads = 0;
        OffloadEngine engine(4096, [&] {
            if (c.duringCopy && ++reads == 3) { // before the file, then its first and second read
                c.duringCopy(card() / "a.mov");
            }
            return false;
        });
        const auto result = engine.run(request({backup(1), backup(2)}), [&](const auto& progress) {
            if (c.beforeCopy && progress.phase == Phase::copying &&
                progress.currentFile == "a.mov") {
                c.beforeCopy(card() / "a.mov");
            }
        });
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_FALSE(copyOf(result, "a.mov", k).matches);
            EXPECT_EQ(copyOf(result, "a.mov", k).error,
                      "a.mov changed while being copied: offload the card again.");
            EXPECT_TRUE(copyOf(result, "b.mov", k).matches);
        }
        EXPECT_FALSE(result.verdict().verified());
    }
}

// A FIFO put where a file was would block the open for ever, beyond any
// cancel; a link would be followed to whatever it names.
TEST_F(OffloadEngineTest, ASourceReplacedByAFifoOrALinkFailsInsteadOfHanging) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> replace;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a FIFO",
         [](const auto& path) {
             std::filesystem::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "Failed reading clip.mov: not a regular file"},
        {"a link",
         [](const auto& path) {
             std::filesystem::remove(path);
             std::filesystem::create_symlink("/etc/hostname", path);
         },
         "Failed reading clip.mov: could not open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        writeFile(card() / "clip.mov", "frames");
        const auto destination = backup(1);
        const auto outcome = TestSupport::inChildProcess([&]() -> std::string {
            ::alarm(20); // a hang ends the child, and the test fails
            try {
                OffloadEngine(4096, [] {
                    return false;
                }).run(request({destination}), [&](const OffloadProgress& progress) {
                    if (progress.phase == Phase::copying) {
                        c.replace(card() / "clip.mov");
                    }
                });
                return "returned";
            } catch (const std::exception& error) {
                return error.what();
            }
        });
        EXPECT_EQ(outcome, c.expected);
        EXPECT_FALSE(std::filesystem::exists(destination / "A001/clip.mov"));
    }
}

// A camera with an unset clock dates its files far from today.
TEST_F(OffloadEngineTest, CopiesKeepModificationTimesOfAnyCentury) {
    const FileTime times[]{{10413792000, 250000000}, {1714564800, 123456789}, {0, 0}};
    for (std::size_t index = 0; index < std::size(times); ++index) {
        const auto name = "clip" + std::to_string(index) + ".mov";
        writeFile(card() / name, "frames");
        OffloadTesting::setModificationTime(card() / name, times[index].seconds,
                                            times[index].nanoseconds);
    }
    const auto result = run(request({backup(1)}));
    ASSERT_TRUE(result.verdict().verified());
    for (std::size_t index = 0; index < std::size(times); ++index) {
        const auto name = "clip" + std::to_string(index) + ".mov";
        EXPECT_EQ(modificationTimeOf(backup(1) / "A001" / name), times[index]) << name;
    }
    EXPECT_NE(readFile(backup(1) / "A001/A001.mhl")
                  .find("<lastmodificationdate>2300-01-01T00:00:00Z</lastmodificationdate>"),
              std::string::npos);
}

// After an unmount the mount point is an empty folder of the system disk:
// what the engine writes there by name would be "verified" there.
TEST_F(ShuttleDriveTest, ADriveUnmountedMidRunFailsAndNothingLandsUnderItsMountPoint) {
    if (!mountShuttle()) {
        GTEST_SKIP() << whyNot;
    }
    for (const char* name : {"a.mov", "b/c.mov", "d.mov"}) {
        writeFile(card() / name, TestSupport::patternBytes(10000));
    }

    const auto result = run(request({backup(1), shuttle}), 4096, [&](const auto& progress) {
        if (progress.phase == Phase::copying && progress.currentFile == "b/c.mov") {
            ASSERT_TRUE(drive->unmount());
        }
    });

    EXPECT_TRUE(std::filesystem::is_empty(drive->mountPoint()))
        << "nothing written onto the system disk below the mount point";
    EXPECT_TRUE(copyOf(result, "a.mov", 1).matches) << "copied before the drive left";
    for (const char* name : {"b/c.mov", "d.mov"}) {
        EXPECT_TRUE(copyOf(result, name, 0).matches) << name;
        EXPECT_FALSE(copyOf(result, name, 1).matches) << name;
        EXPECT_EQ(copyOf(result, name, 1).error, goneText(shuttle)) << name;
    }
    EXPECT_EQ(result.destinationOutcomes[1],
              (DestinationOutcome{shuttle, std::nullopt, goneText(shuttle)}));
    EXPECT_TRUE(result.destinationOutcomes[0].hashList);
    EXPECT_EQ(reports.size(), 2u * 3u + 3u);
    EXPECT_FALSE(everyFolderItsOwnDrive().gate(result, 1).eligible);
}

// A drive the kernel turned read-only (or a dead one) takes no hash list;
// the result names it and the gate does not count it.
TEST_F(ShuttleDriveTest, ADriveThatCannotTakeItsHashListDoesNotCount) {
    if (!mountShuttle()) {
        GTEST_SKIP() << whyNot;
    }
    writeFile(card() / "clip.mov", TestSupport::patternBytes(10000));

    const auto result =
        run(request({backup(1), backup(2), shuttle}), 4096, [&](const auto& progress) {
            if (progress.phase == Phase::writingReport) {
                ASSERT_TRUE(drive->remountReadOnly());
            }
        });

    EXPECT_TRUE(result.allVerified()) << "every copy matches";
    const auto& outcome = result.destinationOutcomes.at(2);
    EXPECT_EQ(outcome.hashList, std::nullopt);
    ASSERT_TRUE(outcome.problem);
    EXPECT_EQ(outcome.problem->rfind("No hash list was written to " + shuttle.string() + ": ", 0),
              0u)
        << *outcome.problem;
    EXPECT_NE(outcome.problem->find("Read-only file system"), std::string::npos);
    const auto verdict = result.verdict();
    EXPECT_FALSE(verdict.verified());
    EXPECT_EQ(verdict.completeDestinations(), (std::vector{backup(1), backup(2)}));
    EXPECT_EQ(verdict.destinationProblems(), std::vector{*outcome.problem});
    EXPECT_EQ(everyFolderItsOwnDrive().gate(result, 3).verifiedCopies, 2);
}

// A power cut one second after "verified": what the drive holds is what
// its journal committed. A commit interval of five minutes makes sure that
// nothing but the engine's own flushes puts the copies there.
TEST_F(ShuttleDriveTest, WhatIsVerifiedSurvivesAPowerCutRightAfterTheRun) {
    if (!mountShuttle("commit=300")) {
        GTEST_SKIP() << whyNot;
    }
    ::sync();
    const auto clip = TestSupport::patternBytes(200000);
    writeFile(card() / "CLIPS/C0001.mov", clip);
    writeFile(card() / "C0002.mov", "second");
    ASSERT_TRUE(run(request({shuttle}, "DAY01/A001")).verdict().verified());

    // The image as the drive holds it at this moment, with the journal replayed.
    const auto snapshot = temp / "after power cut.img";
    writeFile(snapshot, readFile(drive->image()));
    TestSupport::runToolForStatus("/usr/sbin/e2fsck", {"-fy", snapshot.string()});
    const auto cat = [&](const std::string& path) {
        return TestSupport::runToolForStatus(
                   "/usr/sbin/debugfs",
                   {"-R", "cat \"/backup/DAY01/A001/" + path + "\"", snapshot.string()})
            .second;
    };
    EXPECT_NE(cat("CLIPS/C0001.mov").find(clip), std::string::npos);
    EXPECT_NE(cat("C0002.mov").find("second"), std::string::npos);
    EXPECT_NE(cat("DAY01_A001.mhl").find("<file>CLIPS/C0001.mov</file>"), std::string::npos);
}
