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

/// A card folder that a stand-in mount table names as the mount point of a
/// block device node, and fake tools that log their arguments. The node's
/// major number is one reserved for local use, which no driver serves, and no
/// real tool is ever given to the formatter here.
class CardEraseTest : public ::testing::Test {
public:
    TestSupport::TemporaryFolder root;
    fs::path card;
    fs::path device;
    fs::path systemDevice;
    fs::path log;
    std::vector<std::string> mountLines;
    CardFormatter::Platform platform;

    void SetUp() override {
        if (!prepare()) {
            GTEST_SKIP() << "block device nodes cannot be made here (not root)";
        }
    }

    /// Lays out the card, the nodes, the table and the tools anew; false when
    /// the nodes cannot be made.
    bool prepare() {
        for (const auto& entry : fs::directory_iterator(root.path())) {
            fs::remove_all(entry.path());
        }
        platform = CardFormatter::Platform();
        fs::create_directories(root / "Card 1");
        card = fs::canonical(root / "Card 1");
        fs::create_directories(root / "dev");
        device = fs::canonical(root / "dev") / "sd card";
        systemDevice = fs::canonical(root / "dev") / "system";
        if (::mknod(device.c_str(), S_IFBLK | 0600, makedev(240, 1)) != 0 ||
            ::mknod(systemDevice.c_str(), S_IFBLK | 0600, makedev(240, 0)) != 0) {
            return false;
        }
        TestSupport::writeFile(card / "A001/C0001.mov", "ten bytes!");
        TestSupport::writeFile(card / "A001/C0002.mov", "twenty bytes of clip");
        mountLines = {"1 0 240:0 / / rw shared:1 - ext4 " + systemDevice.string() + " rw",
                      mountLine(card, device, "/")};
        log = root / "calls.log";
        platform.udisksctl = tool("udisksctl", 0, "echo \"Unmounted or mounted $3.\"");
        platform.umount = tool("umount", 0, "");
        platform.mount = tool("mount", 0, "");
        platform.mkfsExfat = tool("mkfs.exfat", 0, "echo 'exFAT format complete!'");
        platform.mkfsFat = tool("mkfs.fat", 0, "echo 'mkfs.fat 4.2 (2021-01-31)'");
        platform.mountTable = root / "mountinfo";
        platform.protectedFolders = {"/"};
        platform.driveOf = [this](const fs::path& folder) -> std::optional<DriveNumber> {
            return folder == card ? 1 : folder.parent_path() == root / "a" ? 2 : 3;
        };
        return true;
    }

    static std::string escaped(const fs::path& path) {
        std::string text;
        for (const char character : path.string()) {
            text += character == ' ' ? std::string("\\040") : std::string(1, character);
        }
        return text;
    }

    static std::string mountLine(const fs::path& mountPoint, const fs::path& source,
                                 const std::string& folder) {
        return "40 1 240:1 " + folder + " " + escaped(mountPoint) + " rw,nosuid,nodev - fuseblk " +
               escaped(source) + " rw,allow_other";
    }

    /// A fake tool that logs "name[arg][arg]", runs `body` and exits with `status`.
    fs::path tool(const std::string& name, int status, const std::string& body) {
        const auto path = root / "bin" / name;
        TestSupport::writeScript(path, "printf '%s' '" + name + "' >> '" + log.string() +
                                           "'\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" +
                                           log.string() + "'; done\necho >> '" + log.string() +
                                           "'\n" + body + "\nexit " + std::to_string(status));
        return path;
    }

    CardFormatter formatter() {
        std::string table;
        for (const auto& line : mountLines) {
            table += line + "\n";
        }
        TestSupport::writeFile(platform.mountTable, table);
        return CardFormatter(platform);
    }

    CardFormatter::FormatGate verifiedGate() {
        OffloadResult result;
        result.request.source = card;
        result.request.destinations = {root / "a", root / "b"};
        result.request.reelName = "A001_2025-05-01";
        for (const auto& [path, size] :
             {std::pair<std::string, std::int64_t>{"A001/C0001.mov", 10}, {"A001/C0002.mov", 20}}) {
            FileVerification file{MediaFile{path, size, {}}, "1234", {}};
            for (const auto& destination : result.request.destinations) {
                file.destinations.push_back(
                    DestinationResult{destination, destination / path, "1234", true, {}});
            }
            result.files.push_back(file);
        }
        for (const auto& destination : result.request.destinations) {
            result.destinationOutcomes.push_back(
                DestinationOutcome{destination, destination / "list.mhl", std::nullopt});
        }
        auto gate = formatter().gate(result, 2);
        EXPECT_TRUE(gate.eligible) << gate.reason;
        return gate;
    }

    CardFormatter::FormatPlan plan(FileSystem fileSystem = FileSystem::exFAT,
                                   std::string name = "A001_2025-05-01") {
        return CardFormatter::FormatPlan{card, std::move(name), fileSystem};
    }

    std::vector<std::string> calls() { return TestSupport::readLines(log); }

    std::string call(const std::string& name, const std::vector<std::string>& arguments) {
        std::string text = name;
        for (const auto& argument : arguments) {
            text += "[" + argument + "]";
        }
        return text;
    }

    std::string mkfsExfatCall() {
        return call("mkfs.exfat", {"-L", "A001_2025-0", device.string()});
    }

    const std::string cutNote =
        "Label \u201cA001_2025-0\u201d used: \u201cA001_2025-05-01\u201d does not fit, as an "
        "exFAT label holds at most 11 characters, none of \" * / : < > ? \\ |.";

    /// Runs `execute` and returns its error; fails the test when it returns.
    std::optional<FormatError> refusal(const CardFormatter::FormatPlan& formatPlan,
                                       const CardFormatter::FormatGate& gate, bool confirm = true,
                                       bool dryRun = false) {
        try {
            const auto text = formatter().execute(formatPlan, gate, confirm, dryRun);
            ADD_FAILURE() << "erased, with the output: " << text;
        } catch (const FormatError& error) {
            return error;
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(CardEraseTest, GuardsComeInOrderAndADryRunRunsNothing) {
    auto gate = verifiedGate();
    const auto locked = CardFormatter::FormatGate{
        false, "Only 1 copy \u2014 need at least 2 verified copies before formatting.", 1, card,
        gate.files};
    struct Row {
        bool eligible, confirm, dryRun;
        std::optional<Case> refused;
        std::string text;
    };
    const Row rows[]{
        {false, false, false, Case::notEligible, "Refusing to format: " + locked.reason},
        {false, true, true, Case::notEligible, "Refusing to format: " + locked.reason},
        {true, false, false, Case::notConfirmed, "Format requires explicit confirmation."},
        {true, false, true, Case::notConfirmed, "Format requires explicit confirmation."},
        {true, true, true, std::nullopt, "mkfs.exfat -L 'A001_2025-0' '" + device.string() + "'"},
    };
    for (const auto& row : rows) {
        const auto& rowGate = row.eligible ? gate : locked;
        if (row.refused) {
            const auto error = refusal(plan(), rowGate, row.confirm, row.dryRun);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), *row.refused);
            EXPECT_EQ(error->what(), row.text);
        } else {
            EXPECT_EQ(formatter().execute(plan(), rowGate, row.confirm, row.dryRun), row.text);
            EXPECT_EQ(formatter().command(plan()), row.text);
        }
        EXPECT_EQ(calls(), std::vector<std::string>{});
    }
}

TEST_F(CardEraseTest, ErasesThroughTheMountServiceWithTheLabelThatFits) {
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
    const auto gate = verifiedGate();
    for (const auto& row : rows) {
        fs::remove(log);
        EXPECT_EQ(formatter().command(plan(row.fileSystem)), row.command);
        const auto text = formatter().execute(plan(row.fileSystem), gate, true, false);
        EXPECT_EQ(calls(),
                  (std::vector<std::string>{call("udisksctl", {"unmount", "-b", device.string()}),
                                            row.formatCall,
                                            call("udisksctl", {"mount", "-b", device.string()})}));
        EXPECT_EQ(text, "Label \u201cA001_2025-0\u201d used: \u201cA001_2025-05-01\u201d does not "
                        "fit, as " +
                            row.labelRules + ".\nUnmounted or mounted " + device.string() + ".\n" +
                            row.formatOutput + "\nUnmounted or mounted " + device.string() + ".");
    }
}

TEST_F(CardEraseTest, WithoutTheMountServiceItUnmountsAndMountsThePlainWay) {
    platform.udisksctl = tool("udisksctl", 1, "echo 'Error connecting to the udisks daemon' >&2");
    const auto text =
        formatter().execute(plan(FileSystem::exFAT, "A001"), verifiedGate(), true, false);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{call("udisksctl", {"unmount", "-b", device.string()}),
                                        call("umount", {card.string()}),
                                        call("mkfs.exfat", {"-L", "A001", device.string()}),
                                        call("udisksctl", {"mount", "-b", device.string()}),
                                        call("mount", {device.string(), card.string()})}));
    EXPECT_EQ(text, "exFAT format complete!") << "a fallback that worked hides the first failure";

    // A mount service that is not installed at all is one more way to fall back.
    platform.udisksctl = root / "bin" / "no-such-udisksctl";
    fs::remove(log);
    EXPECT_EQ(formatter().execute(plan(FileSystem::exFAT, "A001"), verifiedGate(), true, false),
              "exFAT format complete!");
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(CardEraseTest, ToolFailuresNameTheToolItsStatusAndItsWholeOutput) {
    const std::string noService = "udisksctl failed (1): Error connecting to the udisks daemon";
    struct Row {
        const char* what;
        std::function<void(CardEraseTest&)> tools;
        std::optional<std::string> error; // absent: the erase succeeds
        std::string text;
        std::vector<std::string> calls;
    };
    const auto failingService = [](CardEraseTest& test) {
        test.platform.udisksctl =
            test.tool("udisksctl", 1, "echo 'Error connecting to the udisks daemon' >&2");
    };
    const Row rows[]{
        {"the unmount fails both ways",
         [&](CardEraseTest& test) {
             failingService(test);
             test.platform.umount = test.tool(
                 "umount", 32, "echo \"umount: $1: target is busy.\" >&2; echo 'second line'");
         },
         noService + "\numount failed (32): umount: " + card.string() +
             ": target is busy.\nsecond line",
         "",
         {call("udisksctl", {"unmount", "-b", device.string()}), call("umount", {card.string()})}},
        {"the format fails, and the intact card is mounted again",
         [](CardEraseTest& test) {
             test.platform.mkfsExfat =
                 test.tool("mkfs.exfat", 1,
                           "echo 'exfatprogs version : 1.2.0'; echo 'open failed : busy' >&2; "
                           "echo 'exFAT format fail!'");
         },
         "mkfs.exfat failed (1): exfatprogs version : 1.2.0\nopen failed : busy\nexFAT format "
         "fail!",
         "",
         {call("udisksctl", {"unmount", "-b", device.string()}), mkfsExfatCall(),
          call("udisksctl", {"mount", "-b", device.string()})}},
        {"output that is not UTF-8 is left out",
         [](CardEraseTest& test) {
             test.platform.mkfsExfat = test.tool("mkfs.exfat", 3, "printf 'bad \\377 byte'");
         },
         "mkfs.exfat failed (3): ",
         "",
         {call("udisksctl", {"unmount", "-b", device.string()}), mkfsExfatCall(),
          call("udisksctl", {"mount", "-b", device.string()})}},
        {"the new volume cannot be mounted: formatted, and said so",
         [&](CardEraseTest& test) {
             failingService(test);
             test.platform.mount =
                 test.tool("mount", 32, "echo \"mount: $2: unknown filesystem type 'exfat'.\" >&2");
         },
         std::nullopt,
         cutNote + "\nexFAT format complete!\nThe card is formatted but not mounted:\n" +
             noService + "\nmount failed (32): mount: " + card.string() +
             ": unknown filesystem type 'exfat'.",
         {call("udisksctl", {"unmount", "-b", device.string()}), call("umount", {card.string()}),
          mkfsExfatCall(), call("udisksctl", {"mount", "-b", device.string()}),
          call("mount", {device.string(), card.string()})}},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(prepare());
        row.tools(*this);
        if (row.error) {
            const auto error = refusal(plan(), verifiedGate());
            ASSERT_TRUE(error) << row.what;
            EXPECT_EQ(error->kind(), Case::diskutilFailed) << row.what;
            EXPECT_EQ(error->what(), *row.error) << row.what;
        } else {
            EXPECT_EQ(formatter().execute(plan(), verifiedGate(), true, false), row.text)
                << row.what;
        }
        EXPECT_EQ(calls(), row.calls) << row.what;
    }
}

TEST_F(CardEraseTest, RefusesAnythingButTheVerifiedCardOnItsOwnDiskBeforeRunningAnything) {
    const std::string refusing = "Refusing to format: ";
    struct Row {
        const char* what;
        std::function<void(CardEraseTest&, CardFormatter::FormatPlan&)> change;
        Case refused;
        std::function<std::string(CardEraseTest&)> text;
        /// The refusal belongs to the volume, so the shown command says it too.
        bool shownAsCommand = true;
    };
    const Row rows[]{
        {"another folder than the verified card",
         [](CardEraseTest& test, CardFormatter::FormatPlan& formatPlan) {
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
             TestSupport::writeFile(test.card / "A001/C0001.mov", "rewritten in camera");
         },
         Case::cardChanged,
         [&](CardEraseTest&) {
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
             test.mountLines.back() = "40 1 0:52 / " + escaped(test.card) + " rw - tmpfs tmpfs rw";
         },
         Case::notBlockDevice,
         [&](CardEraseTest& test) {
             return refusing + test.card.string() + " is not mounted from a disk (tmpfs).";
         }},
        {"a bind mount of one folder of a disk",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             test.mountLines.back() = mountLine(test.card, test.device, "/DCIM");
         },
         Case::partialVolume,
         [&](CardEraseTest& test) {
             return refusing + test.card.string() + " shows only a folder of " +
                    test.device.string() + ", not the whole volume.";
         }},
        {"a device mounted at a second place",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
             test.mountLines.push_back(mountLine(test.root / "second view", test.device, "/"));
         },
         Case::mountedElsewhere,
         [&](CardEraseTest& test) {
             return refusing + test.device.string() + " is also mounted at " +
                    (test.root / "second view").string() + ".";
         }},
        {"the disk of the running system",
         [](CardEraseTest& test, CardFormatter::FormatPlan&) {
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
            EXPECT_EQ(formatter().command(formatPlan), row.text(*this)) << row.what;
        }
        EXPECT_EQ(calls(), std::vector<std::string>{}) << row.what;
    }
}

TEST_F(CardEraseTest, ACardThatChangedSinceItsOffloadIsNotErased) {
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
             TestSupport::writeFile(test.card / "A001/C0001.mov", "TEN BYTES!");
             later(test.card / "A001/C0001.mov", std::chrono::seconds(2));
         },
         1},
        {"a clip's modification time alone",
         [&](CardEraseTest& test) { later(test.card / "A001/C0002.mov", std::chrono::hours(-1)); },
         1},
        {"a new folder of clips and a clip grown",
         [](CardEraseTest& test) {
             TestSupport::writeFile(test.card / "A002/C0001.mov", "one");
             TestSupport::writeFile(test.card / "A002/C0002.mov", "two");
             TestSupport::writeFile(test.card / "A001/C0002.mov", "twenty bytes of clip, and more");
         },
         3},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(prepare());
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        const OffloadRequest request{
            card, {root / "a", root / "b"}, HashAlgorithm::xxhash64, "A001_2025-05-01"};
        const auto result = OffloadEngine(64 * 1024, [] { return false; }).run(request, {});
        const auto gate = formatter().gate(result, 2);
        ASSERT_TRUE(gate.eligible) << gate.reason;
        row.change(*this);
        if (!row.changedFiles) {
            EXPECT_EQ(formatter().execute(plan(), gate, true, true), formatter().command(plan()));
            formatter().execute(plan(), gate, true, false);
            EXPECT_EQ(calls().size(), 3u) << row.what;
            continue;
        }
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
    EXPECT_EQ(formatter().command(plan(FileSystem::exFAT, "A'B")),
              "mkfs.exfat -L 'A'\\''B' '" + device.string() + "'");
    formatter().execute(plan(FileSystem::exFAT, "A'B"), verifiedGate(), true, false);
    EXPECT_EQ(calls().at(1), call("mkfs.exfat", {"-L", "A'B", device.string()}));
}
