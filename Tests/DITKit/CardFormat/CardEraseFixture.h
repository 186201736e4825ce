/*
 * Sets up a small fake Linux system inside a temporary folder, so that erase code can run its full
 * course against scripts instead of real tools. SetUp() calls prepare(), which fills the shared
 * state: the folders, two device nodes, the mount lines and a platform that points at them. A test
 * then alters mountLines or platform and calls formatter(), which writes the mount lines to disk
 * and builds the object under test from the platform. Each fake tool appends to one log, and
 * calls() reads it back, so a test can check which tools ran, with what and in what order.
 */
#pragma once

#include "DITKit/CardFormat/CardFormatter.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace DITKit {

/// A card folder that a stand-in mount table names as the mount point of a
/// block device node, and fake tools that log their arguments. The node's
/// major number is one reserved for local use, which no driver serves, and no
/// real tool is ever given to the formatter here.
class CardEraseTest : public ::testing::Test {
public:
    using FileSystem = CardFormatter::FileSystem;
    using FormatError = CardFormatter::FormatError;

    // The members are public because the tests' tables change them from lambdas that take a
    // CardEraseTest&.
    TestSupport::TemporaryFolder root;
    std::filesystem::path card;
    std::filesystem::path device;
    std::filesystem::path systemDevice;
    std::filesystem::path log;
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
        // Tests with a table call prepare() again for each row, so whatever the last row left has
        // to go, the call log included.
        for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
            std::filesystem::remove_all(entry.path());
        }
        // Drops the tools and the table path that an earlier row may have replaced.
        platform = CardFormatter::Platform();
        std::filesystem::create_directories(root / "Card 1");
        card = std::filesystem::canonical(root / "Card 1");
        std::filesystem::create_directories(root / "dev");
        // The node does not exist yet and canonical() needs an existing path, so only its folder
        // is resolved. The space in the name puts the escaping in the mount table and the quoting
        // in the shown command to use.
        device = std::filesystem::canonical(root / "dev") / "sd card";
        systemDevice = std::filesystem::canonical(root / "dev") / "system";
        if (::mknod(device.c_str(), S_IFBLK | 0600, makedev(240, 1)) != 0 ||
            ::mknod(systemDevice.c_str(), S_IFBLK | 0600, makedev(240, 0)) != 0) {
            return false;
        }
        TestSupport::writeFile(card / "A001/C0001.mov", "ten bytes!");
        TestSupport::writeFile(card / "A001/C0002.mov", "twenty bytes of clip");
        // The system's line comes first and the card's last. Tests rely on this when they replace
        // or remove the card's line through back() and pop_back().
        mountLines = {"1 0 240:0 / / rw shared:1 - ext4 " + systemDevice.string() + " rw",
                      mountLine(card, device, "/")};
        // Must be set before the tool() calls below, which write this path into their scripts.
        log = root / "calls.log";
        // No disk service unless a test gives one: the tools erase.
        platform.diskService = [](const std::filesystem::path&) {
            return std::unique_ptr<DiskService>();
        };
        platform.umount = tool("umount", 0, "");
        platform.mount = tool("mount", 0, "");
        platform.mkfsExfat = tool("mkfs.exfat", 0, "echo 'exFAT format complete!'");
        platform.mkfsFat = tool("mkfs.fat", 0, "echo 'mkfs.fat 4.2 (2021-01-31)'");
        platform.mountTable = root / "mountinfo";
        // With the mount line for "/" above, this makes systemDevice the disk that must not be
        // erased.
        platform.protectedFolders = {"/"};
        // Gives fixed drive numbers: the card is 1, a folder directly inside root / "a" is 2, and
        // anything else is 3. All of these folders really share one disk.
        platform.driveOf =
            [this](const std::filesystem::path& folder) -> std::optional<DriveNumber> {
            return folder == card ? 1 : folder.parent_path() == root / "a" ? 2 : 3;
        };
        return true;
    }

    // Writes a space the way the kernel does in mountinfo, as in "Card 1" to "Card\0401". Only
    // spaces are handled, so test paths must hold no tab, newline or backslash.
    static std::string escaped(const std::filesystem::path& path) {
        std::string text;
        for (const char character : path.string()) {
            text += character == ' ' ? std::string("\\040") : std::string(1, character);
        }
        return text;
    }

    // Builds one mountinfo line. `folder` is the part of the volume that is shown: "/" for all of
    // it, "/DCIM" for a bind mount of one folder. The number stays 240:1 whatever the source is.
    static std::string mountLine(const std::filesystem::path& mountPoint,
                                 const std::filesystem::path& source, const std::string& folder) {
        return "40 1 240:1 " + folder + " " + escaped(mountPoint) + " rw,nosuid,nodev - fuseblk " +
               escaped(source) + " rw,allow_other";
    }

    /// A fake tool that logs "name[arg][arg]", runs `body` and exits with `status`.
    std::filesystem::path tool(const std::string& name, int status, const std::string& body) {
        // The call is logged before `body` runs, so a tool that fails is logged too. `body` sees
        // the tool's arguments as $1, $2 and so on. The name and the log path stand in single
        // quotes in the script and must not contain one.
        const auto path = root / "bin" / name;
        TestSupport::writeScript(path, "printf '%s' '" + name + "' >> '" + log.string() +
                                           "'\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" +
                                           log.string() + "'; done\necho >> '" + log.string() +
                                           "'\n" + body + "\nexit " + std::to_string(status));
        return path;
    }

    // The table is written anew on each call, so a change to mountLines or platform counts from
    // the next formatter() on.
    CardFormatter formatter() {
        std::string table;
        for (const auto& line : mountLines) {
            table += line + "\n";
        }
        TestSupport::writeFile(platform.mountTable, table);
        return CardFormatter(platform);
    }

    // Builds the result of an offload by hand, with nothing copied or hashed. The sizes must match
    // the clips that prepare() writes, 10 and 20 bytes, as the formatter compares the card with
    // them before it erases.
    CardFormatter::FormatGate verifiedGate() {
        OffloadResult result;
        result.request.source = card;
        result.request.destinations = {root / "a", root / "b"};
        result.request.reelName = "A001_2025-05-01";
        for (const auto& [path, size] :
             {std::pair<std::string, std::int64_t>{"A001/C0001.mov", 10}, {"A001/C0002.mov", 20}}) {
            const auto digest = Digest::fromHex("1234");
            FileVerification file{MediaFile{path, size, {}}, digest, {}};
            // Each copy reads back with the source's own digest, so it counts as verified.
            for (std::size_t copy = 0; copy < result.request.destinations.size(); ++copy) {
                file.destinations.push_back(DestinationResult::readBackAs(digest, digest));
            }
            result.files.push_back(file);
        }
        for (const auto& destination : result.request.destinations) {
            result.destinationOutcomes.push_back(
                DestinationOutcome{destination, destination / "list.mhl", std::nullopt});
        }
        auto gate = formatter().gate(result, 2);
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(gate.eligible) << gate.reason;
        return gate;
    }

    CardFormatter::FormatPlan plan(FileSystem fileSystem = FileSystem::exFAT,
                                   std::string name = "A001_2025-05-01") {
        return CardFormatter::FormatPlan{card, std::move(name), fileSystem};
    }

    // The first tool that runs creates the log, so tests expect an empty list until then.
    std::vector<std::string> calls() { return TestSupport::readLines(log); }

    // Must give the same form as the line that a tool() script logs.
    std::string call(const std::string& name, const std::vector<std::string>& arguments) {
        std::string text = name;
        for (const auto& argument : arguments) {
            text += "[" + argument + "]";
        }
        return text;
    }

    // The label is the first 11 characters of the 15 in "A001_2025-05-01", the name plan() uses by
    // default.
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
            const auto text = formatter().execute(formatPlan, gate, confirm, dryRun).output;
            ADD_FAILURE() << "erased, with the output: " << text;
        } catch (const FormatError& error) {
            // Only a FormatError is caught; another exception leaves this method and fails the
            // test. Callers must check the result before they use it, as it is empty when nothing
            // was refused.
            return error;
        }
        return std::nullopt;
    }
};

} // namespace DITKit
