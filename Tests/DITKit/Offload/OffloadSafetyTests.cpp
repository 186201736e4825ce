// What the engine refuses so that neither the card nor a finished offload
// is ever damaged, and what it accepts so that an interrupted one can be redone.
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Offload/SourceScanner.h"
#include "OffloadFixture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <thread>

using namespace DITKit;
using OffloadTesting::OffloadEngineTest;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

/// Every file of a folder with its bytes.
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    // The map is sorted by relative path, so two snapshots compare equal whatever order the scan
    // finds the files in. Files that the scanner leaves out are missing here as well.
    for (const auto& file : SourceScanner().scan(folder).files) {
        contents[file.relativePath] = readFile(folder / file.relativePath);
    }
    return contents;
}

} // namespace

TEST_F(OffloadEngineTest, NeverWritesOntoTheCard) {
    struct Case {
        std::string name;
        // Runs after the card has been filled, because the link cases need the card's files to
        // exist. It returns the destination to pass to the engine.
        std::function<std::filesystem::path(OffloadEngineTest&)> destination; // made ready
        std::string reelName;
    };
    // The cases reach the card by different routes. In the first, the destination is the card's
    // parent and the reel name is "card", so the two together name the card itself; neither part
    // alone looks wrong.
    const std::vector<Case> cases{
        {"the reel folder is the card", [](auto& t) { return t.temp.path(); }, "card"},
        {"the reel folder lies inside the card", [](auto& t) { return t.card() / "backup"; },
         "A001"},
        {"the destination is a link to the card",
         [](auto& t) {
             std::filesystem::create_directory_symlink(t.card(), t.temp / "link");
             return t.temp / "link";
         },
         "A001"},
        {"a link in the reel folder leads into the card",
         [](auto& t) {
             std::filesystem::create_directories(t.backup(1) / "A001");
             // The reel folder itself lies off the card and just its subfolder A leads back, so a
             // copy to A001/A/clip.mov would land on the card's own A/clip.mov. Checking the reel
             // folder's path alone would miss this.
             std::filesystem::create_directory_symlink(t.card() / "A", t.backup(1) / "A001/A");
             return t.backup(1);
         },
         "A001"},
        {"a hard link to the card's file stands at the copy path",
         [](auto& t) {
             std::filesystem::create_directories(t.backup(1) / "A001/A");
             // No path leads to the card here: both names stand for one file, which shows in the
             // file's identity and not in its location. Opening the copy path with truncation
             // would empty the card's clip.
             std::filesystem::create_hard_link(t.card() / "A/clip.mov",
                                               t.backup(1) / "A001/A/clip.mov");
             return t.backup(1);
         },
         "A001"},
        {"a symbolic link to the card's file stands at the copy path",
         [](auto& t) {
             std::filesystem::create_directories(t.backup(1) / "A001/A");
             // Opening this path for writing would follow the link to the clip on the card.
             std::filesystem::create_symlink(t.card() / "A/clip.mov",
                                             t.backup(1) / "A001/A/clip.mov");
             return t.backup(1);
         },
         "A001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        writeFile(card() / "A/clip.mov", TestSupport::patternBytes(5000));
        writeFile(card() / "a.mov", "second");
        // Taken before the run, so the later comparison shows any file on the card that was
        // changed, added or removed.
        const auto before = contentsOf(card());
        const auto destination = c.destination(*this);

        // The good destination stands first. If destinations were checked one by one while
        // copying, it would already hold a clip when the bad one is found, and the last
        // expectation of the loop would fail.
        const auto error = runFailing(request({backup(2), destination}, c.reelName));
        EXPECT_EQ(error.kind(), OffloadError::Case::destinationOnCard);
        EXPECT_EQ(std::string(error.what()),
                  "Destination " + destination.string() +
                      " is on the card being offloaded: pick a backup drive.");
        EXPECT_EQ(contentsOf(card()), before);
        EXPECT_FALSE(std::filesystem::exists(backup(2) / c.reelName / "A/clip.mov"))
            << "refused before any copy";
    }
}

TEST_F(OffloadEngineTest, RefusesReelNamesThatAreNotFolderNames) {
    writeFile(card() / "clip.mov", "frames");
    // The last name holds a zero character. The explicit length of 3 keeps all three characters,
    // where a plain literal would end after the A.
    for (const std::string& reelName :
         {std::string(), std::string("/A001"), std::string("A001/"), std::string("A//B"),
          std::string("./A"), std::string("A/."), std::string(".."), std::string("A/../B"),
          std::string("A\0B", 3)}) {
        SCOPED_TRACE(reelName);
        const auto error = runFailing(request({backup(1)}, reelName));
        EXPECT_EQ(error.kind(), OffloadError::Case::invalidReelName);
        // The name is checked before the scan starts, so there is neither a report nor a folder to
        // clean up.
        EXPECT_TRUE(reports.empty());
        EXPECT_TRUE(std::filesystem::is_empty(backup(1)));
    }
    // what() returns a C string, which would end at a zero character. The message shows the
    // visible symbol U+2400 in its place, so the rest of the text is kept.
    EXPECT_STREQ(OffloadError::invalidReelName(std::string("A\0/..", 5)).what(),
                 "Invalid reel name \"A\u2400/..\": use one or more folder names joined by "
                 "\"/\", none of them empty, \".\" or \"..\".");
    // Dots are refused just when they make up a whole part between slashes. Names such as "..A",
    // ".A" and "A..B" merely contain them and stay valid, as do spaces.
    for (const std::string reelName : {"A001", "DAY 1/A001", "..A", ".A", "A..B", "a b/c.d/e"}) {
        EXPECT_TRUE(OffloadEngine::isValidReelName(reelName)) << reelName;
    }
}

// Cards of one camera share a volume name, so two cards of one day get the
// same default reel name; the second must not replace the first's copies.
TEST_F(OffloadEngineTest, NeverReplacesAFinishedOffload) {
    writeFile(card() / "C0001.MP4", "first card");
    ASSERT_TRUE(run(request({backup(1), backup(2)})).allVerified());
    writeFile(card() / "C0001.MP4", "second card");
    // run() appends to reports, so without this the count below would include those of the first
    // offload.
    reports.clear();

    // The destinations are swapped against the first run, and the refusal names backup 2: the one
    // that comes first in this request.
    const auto error = runFailing(request({backup(2), backup(1)}));
    EXPECT_EQ(error.kind(), OffloadError::Case::reelAlreadyOffloaded);
    EXPECT_EQ(std::string(error.what()), "Reel A001 was already offloaded to " +
                                             backup(2).string() +
                                             ": remove its reel folder there or choose another "
                                             "reel name.");
    EXPECT_EQ(reports.size(), 1u) << "refused right after the scan";
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(readFile(backup(k) / "A001/C0001.MP4"), "first card");
    }
    // The same destinations accept the second card under another reel name, so the refusal
    // concerns the reel folder and not the drive.
    EXPECT_TRUE(run(request({backup(1), backup(2)}, "A002")).allVerified());
}

TEST_F(OffloadEngineTest, RunsAnInterruptedOffloadAgain) {
    const auto clip = TestSupport::patternBytes(3 * 4096);
    writeFile(card() / "clip.mov", clip);
    // Poll 1 comes before the file, poll 2 before its first read and poll 3 before the second,
    // which leaves 4096 of the 12288 bytes.
    cancelAtPoll = 3; // inside the copy, after its first chunk
    EXPECT_EQ(runFailing(request({backup(1), backup(2)})).kind(), OffloadError::Case::cancelled);
    ASSERT_EQ(std::filesystem::file_size(backup(1) / "A001/clip.mov"), 4096u);
    // A file that the engine did not write must outlive the second run, which may replace the
    // partial copy but not clear the reel folder.
    writeFile(backup(1) / "A001/notes.txt", "the loader's notes");

    // The fixture raises polls before comparing, so the count is at least 1 and a value of 0 turns
    // cancelling off. The counter need not be reset.
    cancelAtPoll = 0;
    const auto result = run(request({backup(1), backup(2)}));
    EXPECT_TRUE(result.allVerified());
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(readFile(backup(k) / "A001/clip.mov"), clip);
        EXPECT_TRUE(std::filesystem::exists(backup(k) / "A001/A001.mhl"));
    }
    EXPECT_EQ(readFile(backup(1) / "A001/notes.txt"), "the loader's notes");
}

// One folder named twice would hold one copy that verifies twice, and the
// erase gate would count two verified copies.
TEST_F(OffloadEngineTest, RefusesTwoDestinationsThatAreOneFolder) {
    writeFile(card() / "clip.mov", "frames");
    std::filesystem::create_directories(backup(1));
    std::filesystem::create_directory_symlink(backup(1), temp / "link");
    // Four spellings of one folder: the same path, a link to it, a trailing slash and a "." in the
    // middle. Comparing the paths as text would catch just the first of them.
    for (const auto& second : {backup(1), temp / "link", backup(1) / "", temp / "." / "backup 1"}) {
        SCOPED_TRACE(second);
        // backup 2 stands between the two equal folders, so comparing neighbours in the list would
        // not be enough.
        const auto error = runFailing(request({backup(1), backup(2), second}));
        EXPECT_EQ(error.kind(), OffloadError::Case::duplicateDestination);
        auto shown = second.string();
        // The message drops a trailing slash but otherwise shows the path as it was given, so the
        // link and the "." remain visible in it.
        if (shown.back() == '/') {
            shown.pop_back();
        }
        EXPECT_EQ(std::string(error.what()),
                  "Destination is the same folder as another destination: " + shown);
        EXPECT_FALSE(std::filesystem::exists(backup(1) / "A001/clip.mov"));
    }
}

// Two runs into one reel folder would replace each other's copies, and both
// would call theirs verified.
TEST_F(OffloadEngineTest, RefusesASecondRunIntoAReelFolderThatARunIsWriting) {
    writeFile(card() / "clip.mov", "frames");
    // Two promises keep the threads in step: the first run signals that it is writing and then
    // waits until the other attempts are over. No timing is involved.
    std::promise<void> firstIsWriting;
    std::promise<void> othersHaveTried;
    std::shared_future<void> othersTried = othersHaveTried.get_future().share();
    std::optional<OffloadResult> firstResult;
    std::thread first([&] {
        // The thread uses an engine of its own and not the fixture's run(), which would change
        // polls and reports while the main thread uses them too.
        firstResult = OffloadEngine(4096, [] {
                          return false;
                      }).run(request({backup(1)}), [&](const OffloadProgress& progress) {
            if (progress.phase == OffloadProgress::Phase::copying) {
                // A promise can be set just once, and a second set_value() would throw. That holds
                // because the card has a single file, so copying is reported once; another file on
                // this card would break the test.
                firstIsWriting.set_value();
                // The engine is held inside its own callback, so its reel folder stays in use for
                // as long as this waits.
                othersTried.wait();
            }
        });
    });
    firstIsWriting.get_future().wait();
    const std::string refusal =
        "An offload into " + (backup(1) / "A001").string() + " is already running.";

    // backup 2 is free, yet the whole request is refused because backup 1 is taken. The check near
    // the end that backup 2 got no clip belongs to this.
    const auto inThisProcess = runFailing(request({backup(2), backup(1)}));
    EXPECT_EQ(inThisProcess.kind(), OffloadError::Case::reelInUse);
    EXPECT_EQ(std::string(inThisProcess.what()), refusal);
    // A record kept in this process's memory would be enough for the attempt above. The child
    // process shows that the refusal also holds between processes.
    const auto inAnotherProcess = TestSupport::inChildProcess([&]() -> std::string {
        try {
            OffloadEngine(4096, [] { return false; }).run(request({backup(1)}), {});
            return "returned";
        } catch (const std::exception& error) {
            return error.what();
        }
    });
    EXPECT_EQ(inAnotherProcess, refusal);

    // This has to come before join(): the first run waits for it, and the two threads would
    // otherwise wait for each other forever.
    othersHaveTried.set_value();
    first.join();
    // The thread writes firstResult, so it may be read just after join(). It is still empty if the
    // run did not return.
    ASSERT_TRUE(firstResult);
    EXPECT_TRUE(firstResult->verdict().verified());
    EXPECT_EQ(readFile(backup(1) / "A001/clip.mov"), "frames");
    EXPECT_FALSE(std::filesystem::exists(backup(2) / "A001/clip.mov"));
    // Once it is done, the reel folder is a finished offload.
    EXPECT_EQ(runFailing(request({backup(1)})).kind(), OffloadError::Case::reelAlreadyOffloaded);
}

// An offload of another card that was interrupted under the same reel name
// leaves its files in the reel folder: the result says so.
TEST_F(OffloadEngineTest, NamesTheFilesInTheReelFolderThatAreNotOnThisCard) {
    writeFile(card() / "C0001.mov", "this card");
    writeFile(card() / "CLIPS/C0002.mov", "this card too");
    // The names cover the top of the reel folder, a folder that the card has too, and one that it
    // does not have.
    const std::vector<std::string> leftovers{"C9001.mov", "CLIPS/C9002.mov", "C9003.mov",
                                             "OTHER/C9004.mov"};
    for (const auto& name : leftovers) {
        writeFile(backup(1) / "A001" / name, "another card");
    }
    // This file and the next one must not be counted. The first has a name that is on the card, so
    // the run replaces it with the card's own; the second is a file the desktop leaves behind.
    writeFile(backup(1) / "A001/C0001.mov", "another card's file of a name on this one");
    writeFile(backup(1) / "A001/.DS_Store", "the desktop's own");

    const auto result = run(request({backup(1), backup(2)}));

    EXPECT_TRUE(result.verdict().verified()) << "this card's copies are all there";
    const auto& outcome = result.destinationOutcomes[0];
    EXPECT_EQ(outcome.filesNotOnCard, 4u);
    // The count covers all four files, but at most three names are kept, which is where the "and 1
    // more" of the note comes from.
    ASSERT_EQ(outcome.firstFilesNotOnCard.size(), 3u);
    for (const auto& named : outcome.firstFilesNotOnCard) {
        // Which three of the four are named is left open, so a name passes if it is among the
        // leftovers. The note below is then built from the names actually chosen.
        EXPECT_NE(std::find(leftovers.begin(), leftovers.end(), named), leftovers.end()) << named;
    }
    EXPECT_EQ(result.destinationOutcomes[1].filesNotOnCard, 0u);
    // backup 2 has no leftovers and therefore adds no note, so the list holds a single entry.
    EXPECT_EQ(result.reelFolderNotes(),
              std::vector<std::string>{
                  "The reel folder on " + backup(1).string() +
                  " holds 4 files that are not on this card: " + outcome.firstFilesNotOnCard[0] +
                  ", " + outcome.firstFilesNotOnCard[1] + ", " + outcome.firstFilesNotOnCard[2] +
                  " and 1 more."});
}

// A name that XML cannot carry is written in percent form, and may then read
// like another file's name: the list leaves both out, and says so.
TEST_F(OffloadEngineTest, FilesThatTheHashListCannotTellApartAreAProblemOfEveryList) {
    // The first name holds the character with code 1, whose percent form is %01. Written that way
    // it becomes a%01.mov, which is the second file's real name.
    writeFile(card() / "a\x01.mov", "one");
    writeFile(card() / "a%01.mov", "two");
    writeFile(card() / "b.mov", "three");

    const auto result = run(request({backup(1), backup(2)}));

    // allVerified() looks at the copies alone, while the verdict also takes in the hash lists, so
    // the two differ here.
    EXPECT_TRUE(result.allVerified()) << "every copy is there";
    EXPECT_FALSE(result.verdict().verified());
    for (int k = 1; k <= 2; ++k) {
        const auto& outcome = result.destinationOutcomes[static_cast<std::size_t>(k - 1)];
        // Each destination carries the problem for its own list, so the text names its own drive.
        // The number is 2 because both files are left out, but the shared written name appears
        // once.
        EXPECT_EQ(outcome.problem, "The hash list on " + backup(k).string() +
                                       " leaves out 2 files whose names it would write alike "
                                       "(a%01.mov): it could not tell them apart, so check "
                                       "their copies by hand.");
        const auto list = readFile(backup(k) / "A001/A001.mhl");
        EXPECT_EQ(list.find("<file>a%01.mov</file>"), std::string::npos);
        // b.mov is still listed, which shows that a clash takes out the names concerned and not
        // the whole list.
        EXPECT_NE(list.find("<file>b.mov</file>"), std::string::npos);
    }
}
