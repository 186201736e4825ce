/*
 * Checks when a finished offload lets its card be formatted, whether the report agrees with that
 * decision, and how a format plan labels, names and shows the new volume. For the gate, a GateCase
 * describes one run: offload() turns it into a result with digests and hash lists, and
 * formatterFor() builds a formatter whose drive lookup answers from the same row, so no real media
 * is needed. Both helpers have to use the same card path and the reel name A001, or the gate would
 * look up folders that the lookup doesn't know. The plan tests need no offload, and the last one
 * looks at the paths of the machine it runs on.
 */
#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/Reports/Report.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using FileSystem = CardFormatter::FileSystem;

/// A destination folder and the drive that its reel folder lies on.
struct Backup {
    fs::path folder;
    // Absent when the drive cannot be told; such a backup is not counted, since nothing shows that
    // it is independent of the others.
    std::optional<DriveNumber> drive;
};

// The tables fill these fields by position, so a new field belongs at the end: one put in between
// would shift the values of the existing rows. The three switches at the end alter only the last
// backup, which makes the order of the backups matter.
struct GateCase {
    const char* what;
    std::vector<Backup> backups;
    std::size_t files;
    // Failures take the lowest indexes and hit every destination: with 2 of 5 files, files 0 and 1
    // read back differently everywhere and files 2 to 4 match.
    std::size_t failedFiles = 0;
    int minimumCopies = 2;
    bool eligible = false;
    std::string reason;
    int verifiedCopies = 0;
    // Backups in the tables use drive 2 and up, unless a row means them to lie on the card's own
    // drive.
    std::optional<DriveNumber> cardDrive = 1;
    /// The last file has no copy at all in the last destination.
    bool lastCopyMissing = false;
    /// The last destination got no hash list.
    bool lastHashListMissing = false;
    /// The last destination's copies were read back through a cache.
    bool lastReadThroughCache = false;
};

// Destinations, the copies of each file and the outcomes are all added in the order of
// row.backups, so one position means the same backup in all three lists.
OffloadResult offload(const GateCase& row) {
    OffloadResult result;
    result.request.source = "/media/card";
    result.request.reelName = "A001";
    for (const auto& backup : row.backups) {
        result.request.destinations.push_back(backup.folder);
    }
    for (std::size_t index = 0; index < row.files; ++index) {
        const auto source = Digest::fromHex("ef46db3751d8e999");
        FileVerification file{
            MediaFile{"CLIPS/" + std::to_string(index) + ".mov", 100, {}}, source, {}};
        for (std::size_t copy = 0; copy < row.backups.size(); ++copy) {
            const bool matches = index >= row.failedFiles;
            file.destinations.push_back(DestinationResult::readBackAs(
                matches ? source : Digest::fromHex("0000000000000000"), source));
        }
        // Only the last file loses its copy. With 4 files and a third backup /c, files 0 to 2
        // still have three verified copies, yet /c must not count.
        if (row.lastCopyMissing && index + 1 == row.files) {
            file.destinations.pop_back();
        }
        // The digest still matches here; only the origin of the read changes. back() is the last
        // backup only while lastCopyMissing is off, because that switch has already removed an
        // entry from the last file.
        if (row.lastReadThroughCache) {
            file.destinations.back().readFromDevice = false;
        }
        result.files.push_back(file);
    }
    // Every destination starts out with a hash list and no problem text, so a row loses a backup
    // only through what it sets itself.
    for (const auto& backup : row.backups) {
        result.destinationOutcomes.push_back(
            DestinationOutcome{backup.folder, backup.folder / "A001/A001.mhl", std::nullopt});
    }
    // The text names /b outright, so a row that sets this switch has to list /b as its last
    // backup.
    if (row.lastHashListMissing) {
        result.destinationOutcomes.back() = DestinationOutcome{
            row.backups.back().folder, std::nullopt, "No hash list was written to /b: full."};
    }
    return result;
}

// Answers drive questions from a fixed map. An unknown path gives the same answer as a drive that
// cannot be told, so a gate that asked about the wrong folder would count too few copies and fail
// the test.
CardFormatter formatterFor(const GateCase& row) {
    std::map<fs::path, std::optional<DriveNumber>> drives{{"/media/card", row.cardDrive}};
    for (const auto& backup : row.backups) {
        // Keyed by the reel folder and not by the destination, because a reel folder may lie on
        // another drive than its parent.
        drives[backup.folder / "A001"] = backup.drive;
    }
    CardFormatter::Platform platform;
    // The map is captured by value, as the function is called after this helper has returned.
    platform.driveOf = [drives](const fs::path& folder) -> std::optional<DriveNumber> {
        const auto found = drives.find(folder);
        return found == drives.end() ? std::nullopt : found->second;
    };
    return CardFormatter(platform);
}

} // namespace

// A copy counts when its destination holds every file verified from the device, has its hash list,
// and lies on a known drive other than the card's; several such destinations on one drive count
// once. For example, /a and /a/second on drive 2 with /b on drive 3 make 2 copies, not 3.
TEST(CardFormatterGate, CountsVerifiedCopiesOnIndependentDrivesOnly) {
    const std::string failed = " file(s) failed verification \u2014 DO NOT format.";
    const auto only = [](int copies, int minimum) {
        return "Only " + std::to_string(copies) + " copy \u2014 need at least " +
               std::to_string(minimum) + " verified copies before formatting.";
    };
    // The failure row has only one backup as well, so it also fixes the order of the reasons:
    // failed files are reported before too few copies. When the card's drive is unknown the count
    // is 0, even with backups on drives 2 and 3, since either might be the card.
    const GateCase rows[]{
        {"no files",
         {{"/a", 2}, {"/b", 3}},
         0,
         0,
         2,
         false,
         "The card holds no files \u2014 nothing was copied, so formatting stays locked.",
         0},
        {"one copy", {{"/a", 2}}, 3, 0, 2, false, only(1, 2), 1},
        {"two drives",
         {{"/a", 2}, {"/b", 3}},
         120,
         0,
         2,
         true,
         "All 120 files verified on 2 drives.",
         2},
        {"failures come first", {{"/a", 2}}, 5, 2, 2, false, "2" + failed, 0},
        {"a copy on the card itself",
         {{"/media/card/backup", 1}, {"/b", 3}},
         4,
         0,
         2,
         false,
         only(1, 2),
         1},
        {"two folders on one backup drive (or one folder by two paths)",
         {{"/a", 2}, {"/mnt/a", 2}},
         4,
         0,
         2,
         false,
         only(1, 2),
         1},
        {"three folders on two drives",
         {{"/a", 2}, {"/a/second", 2}, {"/b", 3}},
         4,
         0,
         2,
         true,
         "All 4 files verified on 2 drives.",
         2},
        {"a drive that cannot be told",
         {{"/a", 2}, {"/b", std::nullopt}},
         4,
         0,
         2,
         false,
         only(1, 2),
         1},
        {"a card whose drive cannot be told",
         {{"/a", 2}, {"/b", 3}},
         4,
         0,
         2,
         false,
         only(0, 2),
         0,
         std::nullopt},
        {"a destination without a copy of every file",
         {{"/a", 2}, {"/b", 3}, {"/c", 4}},
         4,
         0,
         2,
         true,
         "All 4 files verified on 2 drives.",
         2,
         1,
         true},
        {"a higher minimum", {{"/a", 2}, {"/b", 3}}, 4, 0, 3, false, only(2, 3), 2},
        {"a destination without its hash list",
         {{"/a", 2}, {"/b", 3}},
         4,
         0,
         2,
         false,
         only(1, 2),
         1,
         1,
         false,
         true},
        {"a destination read back through a cache, not from its drive",
         {{"/a", 2}, {"/b", 3}},
         4,
         0,
         2,
         false,
         only(1, 2),
         1,
         1,
         false,
         false,
         true},
    };
    for (const auto& row : rows) {
        const auto result = offload(row);
        const auto gate = formatterFor(row).gate(result, row.minimumCopies);
        EXPECT_EQ(gate.eligible, row.eligible) << row.what;
        EXPECT_EQ(gate.reason, row.reason) << row.what;
        EXPECT_EQ(gate.verifiedCopies, row.verifiedCopies) << row.what;
        EXPECT_EQ(gate.source, "/media/card") << row.what;
        // Stops the test on a wrong size, because the next check reads the first element of both
        // lists.
        ASSERT_EQ(gate.files.size(), row.files) << row.what;
        if (row.files > 0) {
            EXPECT_EQ(gate.files.front(), result.files.front().file) << row.what;
        }
    }
}

// On a drive whose copies do not count, the report's summary, its rows and
// the gate say the same: which destinations count, and why the other does not.
TEST(CardFormatterGate, TheReportSaysWhatTheGateCounts) {
    struct Row {
        GateCase run;
        std::string verified;
        std::string status;
    };
    // The reason stays empty as this test doesn't compare it. Each row puts /b last, so that the
    // switch for the last backup hits the destination whose summary field is read below. Every
    // destination has its own drive, so counting destinations gives the same number as counting
    // drives.
    const Row rows[]{
        {{"two drives, one read back through a cache",
          {{"/a", 2}, {"/b", 3}},
          3,
          0,
          2,
          false,
          "",
          1,
          1,
          false,
          false,
          true},
         "1 OF 2 BACKUPS COUNT ✗",
         "CACHE ONLY"},
        {{"three drives, one read back through a cache",
          {{"/a", 2}, {"/c", 4}, {"/b", 3}},
          3,
          0,
          2,
          true,
          "",
          2,
          1,
          false,
          false,
          true},
         "2 OF 3 BACKUPS COUNT ✗",
         "CACHE ONLY"},
        {{"a destination without its hash list",
          {{"/a", 2}, {"/b", 3}},
          3,
          0,
          2,
          false,
          "",
          1,
          1,
          false,
          true},
         "1 OF 2 BACKUPS COUNT ✗",
         "VERIFIED"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.run.what);
        const auto result = offload(row.run);
        const auto gate = formatterFor(row.run).gate(result, 2);
        const auto report = Report::offload(result, std::nullopt, std::nullopt);
        int counting = 0;
        std::optional<std::string> why;
        // Adds one for each backup field that says it counts, and keeps the text for /b. If the
        // report had no such field, why would stay empty and the assertion after the loop would
        // stop before it is read.
        for (const auto& field : report.summary) {
            if (field.label == "Verified") {
                EXPECT_EQ(field.value, row.verified);
            } else if (field.label == "Backup on /b") {
                why = field.value;
            }
            counting += field.label.starts_with("Backup on ") && field.value == "COUNTS ✓";
        }
        EXPECT_EQ(counting, gate.verifiedCopies);
        EXPECT_EQ(gate.eligible, row.run.eligible);
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->starts_with("DOES NOT COUNT ✗ ")) << *why;
        // The status cell speaks of the copies alone: without a hash list they still read VERIFIED
        // although the destination doesn't count, while a read through a cache shows in every row.
        for (const auto& cells : report.table->rows) {
            EXPECT_EQ(cells[3], row.status) << cells[0];
        }
    }
}

TEST(CardFormatterPlan, CarriesItsValuesAndLabelsFitTheFileSystem) {
    const auto plan = CardFormatter().plan("/media/card", "A001_2025-05-01", FileSystem::exFAT);
    EXPECT_EQ(plan,
              (CardFormatter::FormatPlan{"/media/card", "A001_2025-05-01", FileSystem::exFAT}));

    struct Row {
        std::string name;
        FileSystem fileSystem;
        std::string label;
    };
    // exFAT and FAT32 cut at eleven: the 15 characters of A001_2025-05-01 become A001_2025-0,
    // while APFS and HFS+ keep them all. Forbidden characters turn into one underscore each, and
    // FAT32 also replaces the dot and the accented letter. The literal with \xff is split because
    // a hex escape would otherwise take the B as another digit.
    const Row rows[]{
        {"A001_2025-05-01", FileSystem::exFAT, "A001_2025-0"},
        {"A001", FileSystem::exFAT, "A001"},
        {"ABCDEFGHIJK", FileSystem::exFAT, "ABCDEFGHIJK"},
        {"", FileSystem::exFAT, ""},
        // A letter and its combining accent are one character: kept or cut whole.
        {"ABCDEFGHI"
         "e\u0301",
         FileSystem::exFAT,
         "ABCDEFGHI"
         "e\u0301"},
        {"ABCDEFGHIJ"
         "e\u0301",
         FileSystem::exFAT, "ABCDEFGHIJ"},
        // Above U+FFFF a character takes two of the eleven UTF-16 units.
        {"ABCDEFGHIJ\U0001F600", FileSystem::exFAT, "ABCDEFGHIJ"},
        {"ABCDEFGHI\U0001F600", FileSystem::exFAT, "ABCDEFGHI\U0001F600"},
        {"Caf\u00e9 A'B", FileSystem::exFAT, "Caf\u00e9 A'B"},
        {"Day 1: A/B?", FileSystem::exFAT, "Day 1_ A_B_"},
        {"A\xff"
         "B",
         FileSystem::exFAT, "A_B"},
        {"A001_2025-05-01", FileSystem::fat32, "A001_2025-0"},
        {"a001_day", FileSystem::fat32, "a001_day"},
        {"Caf\u00e9", FileSystem::fat32, "Caf_"},
        {"A.B*C", FileSystem::fat32, "A_B_C"},
        {"A001_2025-05-01", FileSystem::apfs, "A001_2025-05-01"},
        {"A001_2025-05-01", FileSystem::hfs, "A001_2025-05-01"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ((CardFormatter::FormatPlan{"/media/card", row.name, row.fileSystem}.label()),
                  row.label)
            << row.name << " as " << rawValue(row.fileSystem);
    }
}

TEST(CardFormatterPlan, FileSystemsReadBackFromExactlyTheirRawTexts) {
    const char* texts[]{"ExFAT", "MS-DOS FAT32", "APFS", "JHFS+"};
    // Guards the indexing below, and makes a newly added file system fail here until its text is
    // listed in the same order.
    ASSERT_EQ(std::size(texts), allCases<CardFormatter::FileSystem>.size());
    for (std::size_t index = 0; index < allCases<CardFormatter::FileSystem>.size(); ++index) {
        EXPECT_EQ(rawValue(allCases<CardFormatter::FileSystem>[index]), texts[index]);
        EXPECT_EQ(fromRawValue<CardFormatter::FileSystem>(texts[index]),
                  allCases<CardFormatter::FileSystem>[index]);
    }
    // Neither the enumerator's own spelling nor a shortened name is accepted; matching is exact,
    // including case.
    EXPECT_EQ(fromRawValue<CardFormatter::FileSystem>("exFAT"), std::nullopt);
    EXPECT_EQ(fromRawValue<CardFormatter::FileSystem>("FAT32"), std::nullopt);
}

TEST(CardFormatterPlan, TheCommandOnThisMachineNeverOffersTheSystemOrAPlainFolder) {
    // Only shown, never run: these checks resolve, and nothing is started.
    const TestSupport::TemporaryFolder temporary;
    const auto folder = temporary / "card";
    fs::create_directory(folder);
    EXPECT_EQ((CardFormatter::FormatPlan{folder, "A001", FileSystem::exFAT}.command()),
              "Refusing to format: " + folder.string() + " is not the mount point of a volume.");
    const auto system = CardFormatter::FormatPlan{"/", "A001", FileSystem::exFAT}.command();
    // Only the start is compared, since the reason for refusing the root can depend on the
    // machine.
    EXPECT_EQ(system.rfind("Refusing to format: ", 0), 0u) << system;
    // The root would be refused for exFAT too, so this also shows that an unsupported file system
    // is reported first.
    EXPECT_EQ((CardFormatter::FormatPlan{"/", "A001", FileSystem::apfs}.command()),
              "Refusing to format: APFS volumes cannot be made on Linux.");
}
