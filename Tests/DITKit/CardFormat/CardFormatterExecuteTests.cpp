/*
 * Checks what the formatter's execute() and command() do with a plan and a gate: which guard
 * refuses, what text comes back and which tools run in which order. Most tests are tables whose
 * rows alter the fixture, then compare the error or output and the logged calls with exact values.
 * Rows that change the platform, the mount lines or the card begin with prepare(), so that no row
 * sees another's changes. Where a refusal is expected, the log must stay empty unless a tool
 * itself was what failed.
 */
#include "CardEraseFixture.h"
#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using FileSystem = CardFormatter::FileSystem;
using FormatError = CardFormatter::FormatError;
using Case = FormatError::Case;

} // namespace

TEST_F(CardEraseTest, GuardsComeInOrderAndADryRunRunsNothing) {
    auto gate = verifiedGate();
    // Carries the same card and files as the real gate, so the refusal can only come from its
    // eligibility.
    const auto locked = CardFormatter::FormatGate{
        false, "Only 1 copy \u2014 need at least 2 verified copies before formatting.", 1, card,
        gate.files};
    struct Row {
        bool eligible, confirm, dryRun;
        std::optional<Case> refused;
        std::string text;
    };
    // The first row fails two guards at once and expects notEligible, so eligibility is checked
    // before confirmation. The fourth shows that a dry run needs confirmation too. The last passes
    // both and gets the command as its output.
    const Row rows[]{
        {false, false, false, Case::notEligible, "Refusing to format: " + locked.reason},
        {false, true, true, Case::notEligible, "Refusing to format: " + locked.reason},
        {true, false, false, Case::notConfirmed, "Format requires explicit confirmation."},
        {true, false, true, Case::notConfirmed, "Format requires explicit confirmation."},
        {true, true, true, std::nullopt, "mkfs.exfat -L 'A001_2025-0' '" + device.string() + "'"},
    };
    // The rows share one fixture without prepare(), since no row may run a tool or change the
    // card.
    for (const auto& row : rows) {
        const auto& rowGate = row.eligible ? gate : locked;
        if (row.refused) {
            const auto error = refusal(plan(), rowGate, row.confirm, row.dryRun);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), *row.refused);
            EXPECT_EQ(error->what(), row.text);
        } else {
            EXPECT_EQ(formatter().execute(plan(), rowGate, row.confirm, row.dryRun).output,
                      row.text);
            // A dry run and command() must show the same text, so that the user is shown what
            // would run.
            EXPECT_EQ(formatter().command(plan()), row.text);
        }
        EXPECT_EQ(calls(), std::vector<std::string>{});
    }
}

// The real run has a fixed order: unmount, format, mount again at the same folder. Both file
// systems cut the 15-character name to the same 11 characters, but each explains it with its own
// label rules.
TEST_F(CardEraseTest, WithoutADiskServiceTheToolsEraseWithTheLabelThatFits) {
    struct Row {
        FileSystem fileSystem;
        std::string formatCall;
        std::string command;
        std::string formatOutput;
        std::string labelRules;
    };
    const Row rows[]{
        {FileSystem::exFAT, mkfsExfatCall(),
         "mkfs.exfat -L 'A001_2025-0' '" + device.string() + "'", "exFAT format complete!",
         "an exFAT label holds at most 11 characters, none of \" * / : < > ? \\ |"},
        {FileSystem::fat32, call("mkfs.fat", {"-F", "32", "-n", "A001_2025-0", device.string()}),
         "mkfs.fat -F 32 -n 'A001_2025-0' '" + device.string() + "'", "mkfs.fat 4.2 (2021-01-31)",
         "a FAT32 label holds at most 11 characters: ASCII letters, digits, spaces and ! # $ % & "
         "' ( ) - @ ^ _ ` { } ~"},
    };
    // One gate serves both rows, because the fake formatters leave the clips as they were and the
    // card still matches it.
    const auto gate = verifiedGate();
    for (const auto& row : rows) {
        // Starts the row with no logged calls. In the first row there is no log yet, and remove()
        // then just returns false.
        fs::remove(log);
        EXPECT_EQ(formatter().command(plan(row.fileSystem)), row.command);
        const auto text = formatter().execute(plan(row.fileSystem), gate, true, false).output;
        EXPECT_EQ(calls(),
                  (std::vector<std::string>{call("umount", {card.string()}), row.formatCall,
                                            call("mount", {device.string(), card.string()})}));
        // The output is the note on the label, a full stop and line break, then the tool's own
        // text without its last newline.
        EXPECT_EQ(text, "Label \u201cA001_2025-0\u201d used: \u201cA001_2025-05-01\u201d does not "
                        "fit, as " +
                            row.labelRules + ".\n" + row.formatOutput);
    }
}

// A failed unmount or format throws, while a failed mount after a good format does not: the card
// is erased by then, so the result is returned with a note in notMounted.
TEST_F(CardEraseTest, ToolFailuresNameTheToolItsStatusAndItsWholeOutput) {
    struct Row {
        const char* what;
        std::function<void(CardEraseTest&)> tools;
        // When this is set, `text` and `notMounted` are not compared.
        std::optional<std::string> error; // absent: the erase succeeds
        std::string text;
        std::vector<std::string> calls;
        /// The note that the formatted card is not mounted.
        std::optional<std::string> notMounted = std::nullopt;
    };
    // The formatter calls mount with the device and then the folder, so $2 is the card. Status 32
    // returns in the message as "mount failed (32)".
    const auto cannotMount = [](CardEraseTest& test) {
        test.platform.mount =
            test.tool("mount", 32, "echo \"mount: $2: unknown filesystem type 'exfat'.\" >&2");
    };
    // The advice quotes both paths, because each contains a space and the command is meant to be
    // pasted into a shell.
    const auto mountFailure = "mount failed (32): mount: " + card.string() +
                              ": unknown filesystem type 'exfat'.\nTo mount it: sudo mount '" +
                              device.string() + "' '" + card.string() +
                              "', or take the card out and put it back in.";
    const Row rows[]{
        {"the unmount fails",
         [](CardEraseTest& test) {
             // Writes one line to each stream. Both must appear in the error, in the order they
             // were written. Only umount is logged: the card was not taken off, so there is
             // nothing to mount again.
             test.platform.umount = test.tool(
                 "umount", 32, "echo \"umount: $1: target is busy.\" >&2; echo 'second line'");
         },
         "umount failed (32): umount: " + card.string() + ": target is busy.\nsecond line",
         "",
         {call("umount", {card.string()})}},
        {"the format fails, and the intact card is mounted again",
         [](CardEraseTest& test) {
             // The three lines alternate between the streams, so the expected text holds only if
             // the two are captured together. After the failure, mount is still called, to give
             // the card back.
             test.platform.mkfsExfat =
                 test.tool("mkfs.exfat", 1,
                           "echo 'exfatprogs version : 1.2.0'; echo 'open failed : busy' >&2; "
                           "echo 'exFAT format fail!'");
         },
         "mkfs.exfat failed (1): exfatprogs version : 1.2.0\nopen failed : busy\nexFAT format "
         "fail!",
         "",
         {call("umount", {card.string()}), mkfsExfatCall(),
          call("mount", {device.string(), card.string()})}},
        {"output that is not UTF-8 is left out",
         [](CardEraseTest& test) {
             // Octal 377 is the byte 0xFF, which cannot occur in UTF-8. One such byte drops the
             // whole output, the readable words too, and the message ends after "(3): ".
             test.platform.mkfsExfat = test.tool("mkfs.exfat", 3, "printf 'bad \\377 byte'");
         },
         "mkfs.exfat failed (3): ",
         "",
         {call("umount", {card.string()}), mkfsExfatCall(),
          call("mount", {device.string(), card.string()})}},
        {"the format fails and the card cannot be mounted again: said, with how to mount it",
         [&](CardEraseTest& test) {
             // Two failures in one run. The format's error comes first and sets the kind, and the
             // mount's error follows it with the advice.
             test.platform.mkfsExfat = test.tool("mkfs.exfat", 1, "echo 'exFAT format fail!'");
             cannotMount(test);
         },
         "mkfs.exfat failed (1): exFAT format fail!\nThe card is not mounted:\n" + mountFailure,
         "",
         {call("umount", {card.string()}), mkfsExfatCall(),
          call("mount", {device.string(), card.string()})}},
        {"the new volume cannot be mounted: formatted, and said so apart",
         cannotMount,
         std::nullopt,
         cutNote + "\nexFAT format complete!",
         {call("umount", {card.string()}), mkfsExfatCall(),
          call("mount", {device.string(), card.string()})},
         "The card is formatted but not mounted:\n" + mountFailure},
    };
    for (const auto& row : rows) {
        // Must come before row.tools(), as it puts the working tools back and would undo the row's
        // change.
        ASSERT_TRUE(prepare());
        row.tools(*this);
        if (row.error) {
            const auto error = refusal(plan(), verifiedGate());
            ASSERT_TRUE(error) << row.what;
            // Every tool failure has this one kind, whether umount or the format failed; only the
            // text tells them apart.
            EXPECT_EQ(error->kind(), Case::diskutilFailed) << row.what;
            EXPECT_EQ(error->what(), *row.error) << row.what;
        } else {
            const auto erased = formatter().execute(plan(), verifiedGate(), true, false);
            EXPECT_EQ(erased.output, row.text) << row.what;
            EXPECT_EQ(erased.notMounted, row.notMounted) << row.what;
        }
        EXPECT_EQ(calls(), row.calls) << row.what;
    }
}

// Each row breaks one condition of an otherwise good erase. The refusal must be the same for a
// real run and a dry run, and must come before the card is unmounted.
TEST_F(CardEraseTest, RefusesAnythingButTheVerifiedCardOnItsOwnDiskBeforeRunningAnything) {
    const std::string refusing = "Refusing to format: ";
    struct Row {
        const char* what;
        // May change the fixture, the plan or both; it runs after the gate is made.
        std::function<void(CardEraseTest&, CardFormatter::FormatPlan&)> change;
        Case refused;
        // A function, so that the text is built from the fixture's paths as they stand when the
        // row is checked.
        std::function<std::string(CardEraseTest&)> text;
        /// The refusal belongs to the volume, so the shown command says it too.
        bool shownAsCommand = true;
    };
    const Row rows[]{
        {"another folder than the verified card",
         [](CardEraseTest& test, CardFormatter::FormatPlan& formatPlan) {
             // The folder is really made, so the refusal is about which folder it is and not about
             // a missing one.
             fs::create_directories(test.root / "other");
             formatPlan.volume = test.root / "other";
         },
         Case::notVerifiedCard,
         [&](CardEraseTest& test) {
             return refusing + (test.root / "other").string() +
                    " is not the card that was verified (" + test.card.string() + ").";
         },
         false},
        {"a verified file is gone (another card at the same place)",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             // The mount point and the device are unchanged here; only the list of verified files
             // in the gate reveals the difference.
             fs::remove(test.card / "A001/C0002.mov");
         },
         Case::verifiedFileMissing,
         [&](CardEraseTest& test) {
             return refusing + test.card.string() +
                    " no longer holds the verified file A001/C0002.mov.";
         },
         false},
        {"a verified file has changed",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             // The new text is 19 bytes where the gate recorded 10, so it counts as one changed
             // file.
             TestSupport::writeFile(test.card / "A001/C0001.mov", "rewritten in camera");
         },
         Case::cardChanged,
         [&](CardEraseTest&) {
             // In this row and the two before it the fault lies between the card and the gate.
             // command() is given only the plan and cannot see it, hence the false that follows.
             return std::string("The card changed since the offload: 1 new or changed file(s) "
                                "\u2014 offload it again before formatting.");
         },
         false},
        {"APFS",
         [](CardEraseTest&, CardFormatter::FormatPlan& p) { p.fileSystem = FileSystem::apfs; },
         Case::unsupportedFileSystem,
         [&](CardEraseTest&) {
             return refusing + "APFS volumes cannot be made on Linux.";
         }},
        {"JHFS+",
         [](CardEraseTest&, CardFormatter::FormatPlan& p) { p.fileSystem = FileSystem::hfs; },
         Case::unsupportedFileSystem,
         [&](CardEraseTest&) {
             return refusing + "JHFS+ volumes cannot be made on Linux.";
         }},
        {"no formatter installed",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             // Neither the tool nor its folder exists. A missing formatter has to be noticed
             // before the unmount, or the card would be taken off for nothing.
             test.platform.mkfsExfat = test.root / "bin" / "missing" / "mkfs.exfat";
         },
         Case::toolMissing,
         [&](CardEraseTest& test) {
             return refusing + (test.root / "bin" / "missing" / "mkfs.exfat").string() +
                    " is not installed.";
         }},
        {"a folder that is not a mount point",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) { test.mountLines.pop_back(); },
         Case::notMountPoint,
         [&](CardEraseTest& test) {
             return refusing + test.card.string() + " is not the mount point of a volume.";
         }},
        {"a mount without a disk",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             // The source here is the word "tmpfs" and not the path of a device node, so there is
             // nothing to format.
             test.mountLines.back() = "40 1 0:52 / " + escaped(test.card) + " rw - tmpfs tmpfs rw";
         },
         Case::notBlockDevice,
         [&](CardEraseTest& test) {
             return refusing + test.card.string() + " is not mounted from a disk (tmpfs).";
         }},
        {"a bind mount of one folder of a disk",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             // The fourth field is "/DCIM" instead of "/", so the mount shows one folder while a
             // format would wipe the whole device.
             test.mountLines.back() = mountLine(test.card, test.device, "/DCIM");
         },
         Case::partialVolume,
         [&](CardEraseTest& test) {
             return refusing + test.card.string() + " shows only a folder of " +
                    test.device.string() + ", not the whole volume.";
         }},
        {"a device mounted at a second place",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             // Adds a line with the same source and another mount point. Unmounting the card would
             // leave that second mount in use during the format.
             test.mountLines.push_back(mountLine(test.root / "second view", test.device, "/"));
         },
         Case::mountedElsewhere,
         [&](CardEraseTest& test) {
             return refusing + test.device.string() + " is also mounted at " +
                    (test.root / "second view").string() + ".";
         }},
        {"the disk of the running system",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             // The card's line now names the same source as the line for "/". The device is
             // thereby mounted at two places as well, yet systemDevice is expected, so that guard
             // comes before the one for a second mount.
             test.mountLines.back() = mountLine(test.card, test.systemDevice, "/");
         },
         Case::systemDevice,
         [&](CardEraseTest& test) {
             return refusing + test.systemDevice.string() +
                    " holds the running system or your home folder (/).";
         }},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(prepare());
        // The gate has to be made before the change, while the card still matches what was
        // verified.
        const auto gate = verifiedGate();
        auto formatPlan = plan();
        row.change(*this, formatPlan);
        for (const bool dryRun : {false, true}) {
            const auto error = refusal(formatPlan, gate, true, dryRun);
            ASSERT_TRUE(error) << row.what;
            EXPECT_EQ(error->kind(), row.refused) << row.what;
            EXPECT_EQ(error->what(), row.text(*this)) << row.what;
        }
        if (row.shownAsCommand) {
            // command() does not throw for these; it returns the text of the refusal in place of a
            // command.
            EXPECT_EQ(formatter().command(formatPlan), row.text(*this)) << row.what;
        }
        EXPECT_EQ(calls(), std::vector<std::string>{}) << row.what;
    }
}

// The gate comes from a real offload here rather than from verifiedGate(), because the rows depend
// on the modification times that the card's files had when they were copied.
TEST_F(CardEraseTest, ACardThatChangedSinceItsOffloadIsNotErased) {
    // Moves a file's modification time by a fixed step, back if the step is negative.
    const auto later = [](const fs::path& file, std::chrono::seconds by) {
        fs::last_write_time(file, fs::last_write_time(file) + by);
    };
    struct Row {
        const char* what;
        std::function<void(CardEraseTest&)> change;
        /// Absent: the card holds what was verified, and is erased.
        std::optional<int> changedFiles;
    };
    const Row rows[]{
        {"nothing changed", [](CardEraseTest&) {}, std::nullopt},
        {"a clip recorded since (the card went back into the camera)",
         [](CardEraseTest& test) { TestSupport::writeFile(test.card / "A001/C0003.mov", "new"); },
         1},
        {"a clip rewritten at the same size",
         [&](CardEraseTest& test) {
             // Both texts are 10 bytes long, so the size gives nothing away. The time is moved by
             // 2 seconds as well, because a rewrite this soon might otherwise get the same
             // timestamp on a coarse clock.
             TestSupport::writeFile(test.card / "A001/C0001.mov", "TEN BYTES!");
             later(test.card / "A001/C0001.mov", std::chrono::seconds(2));
         },
         1},
        {"a clip's modification time alone",
         [&](CardEraseTest& test) { later(test.card / "A001/C0002.mov", std::chrono::hours(-1)); },
         1},
        {"a new folder of clips and a clip grown",
         [](CardEraseTest& test) {
             // Two new files and one that grew from 20 to 30 bytes make 3; the new folder A002
             // adds nothing to the count.
             TestSupport::writeFile(test.card / "A002/C0001.mov", "one");
             TestSupport::writeFile(test.card / "A002/C0002.mov", "two");
             TestSupport::writeFile(test.card / "A001/C0002.mov", "twenty bytes of clip, and more");
         },
         3},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(prepare());
        // prepare() has just emptied the root, so the backup folders are made again for each row.
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        const OffloadRequest request{
            card, {root / "a", root / "b"}, HashAlgorithm::xxhash64, "A001_2025-05-01"};
        const auto result = OffloadEngine(64 * 1024, [] { return false; }).run(request, {});
        const auto gate = formatter().gate(result, 2);
        ASSERT_TRUE(gate.eligible) << gate.reason;
        // Has to follow the gate, so that the gate describes the card as it was before the change.
        row.change(*this);
        if (!row.changedFiles) {
            EXPECT_EQ(formatter().execute(plan(), gate, true, true).output,
                      formatter().command(plan()));
            formatter().execute(plan(), gate, true, false);
            // The unmount, the format and the mount. The dry run before it is in the same log, so
            // a count of 3 also shows that it ran nothing.
            EXPECT_EQ(calls().size(), 3u) << row.what;
            continue;
        }
        // The dry run goes first and must refuse too, so the user learns of the change before
        // agreeing to a real erase.
        for (const bool dryRun : {true, false}) {
            const auto error = refusal(plan(), gate, true, dryRun);
            ASSERT_TRUE(error) << row.what;
            EXPECT_EQ(error->kind(), Case::cardChanged) << row.what;
            EXPECT_EQ(error->what(),
                      "The card changed since the offload: " + std::to_string(*row.changedFiles) +
                          " new or changed file(s) \u2014 offload it again "
                          "before formatting.")
                << row.what;
        }
        EXPECT_EQ(calls(), std::vector<std::string>{}) << row.what << ": nothing was run";
    }
}

TEST_F(CardEraseTest, TheCommandQuotesForAShellWhileTheToolGetsTheNameUnchanged) {
    // Inside single quotes a shell cannot escape a quote, so the text closes them, adds \' and
    // opens them again: A'B becomes 'A'\''B'.
    EXPECT_EQ(formatter().command(plan(FileSystem::exFAT, "A'B")),
              "mkfs.exfat -L 'A'\\''B' '" + device.string() + "'");
    formatter().execute(plan(FileSystem::exFAT, "A'B"), verifiedGate(), true, false);
    // Index 1 is the format, after the unmount at 0. The tool receives its arguments directly and
    // not through a shell, so the name arrives as A'B; with 3 characters it fits and is not cut.
    EXPECT_EQ(calls().at(1), call("mkfs.exfat", {"-L", "A'B", device.string()}));
}
