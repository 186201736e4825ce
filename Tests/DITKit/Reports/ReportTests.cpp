/*
 * Pins the exact text of offload reports: printed sizes, the file name, the summary fields and the
 * table. A shared fixture builds a finished run with one failed copy; the tests repair or spoil
 * it, pass it to Report::offload and compare what comes out. The outcome shows up in the Verified
 * field, in the line for each destination and in the rows of the files, and the first of these is
 * held against OffloadResult::verdict(). Some fields are looked up by label and others by
 * position, so the order of the summary is checked too.
 */
#include "DITKit/OffloadRecords/OffloadResult.h"
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/UserIdentity.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace DITKit;
using Field = Report::Field;

namespace {

// Turns whole seconds since the epoch into a fixed instant, so the printed times do not depend on
// when the test runs.
Timestamp at(std::int64_t secondsSinceEpoch) {
    return Timestamp(std::chrono::seconds(secondsSinceEpoch));
}

/// A copy that read back as the card's digest, or as another one.
DestinationResult copyTo(bool matches) {
    const auto card = Digest::fromHex("ef46db3751d8e999");
    // The digest that was read back comes first and the card's second. With matches false the
    // report therefore says that the copy reads back as 0000000000000000.
    return DestinationResult::readBackAs(matches ? card : Digest::fromHex("0000000000000000"),
                                         card);
}

/// Two files to three destinations; one copy of the second failed its read-back.
OffloadResult twoFilesThreeCopies() {
    // The copies of a file stand in the order of request.destinations, so the failed copy at index
    // 1 of the second file belongs to /mnt/raid/. A test that drops a destination has to shrink
    // both lists.
    OffloadResult result;
    // The paths end with a slash, without one, or are the bare root: the report is expected to
    // drop a trailing slash but to keep "/" whole.
    result.request = {
        "/media/card/A001/", {"/mnt/shuttle", "/mnt/raid/", "/"}, HashAlgorithm::md5, "A001"};
    result.cameraFormat = CameraFormat::arri;
    result.files = {
        {MediaFile{"A001C001.mxf", 1536, std::nullopt},
         Digest::fromHex("9e107d9d372bb6826bd81d3542a419d6"),
         {copyTo(true), copyTo(true), copyTo(true)}},
        {MediaFile{"Clips/A001C002.mxf", 3435973837, std::nullopt},
         Digest::fromHex("e4d909c290d0fb1ca068ffaddf22cbd0"),
         {copyTo(true), copyTo(false), copyTo(true)}},
    };
    // Every destination gets a hash list path and no problem text. Without an outcome that names a
    // hash list, a destination does not count as a backup even if its copies match.
    for (const auto& destination : result.request.destinations) {
        result.destinationOutcomes.push_back(
            DestinationOutcome{destination, destination / "A001/A001.mhl", std::nullopt});
    }
    result.startedAt = at(1746100800);  // 2025-05-01 12:00:00 UTC
    // 725 seconds after the start, that is 12 minutes and 5 seconds.
    result.finishedAt = at(1746101525); // 12:12:05
    return result;
}

// Gives the value of the first field with this label. An absent field yields nullopt, which keeps
// it apart from a field that is there with an empty value.
std::optional<std::string> valueOf(const Report& report, std::string_view label) {
    for (const auto& field : report.summary) {
        if (field.label == label) {
            return field.value;
        }
    }
    return std::nullopt;
}

} // namespace

TEST(HumanBytes, StepsBy1024UpToTerabytes) {
    // The unit is chosen from the exact count and the number is rounded afterwards: 1048575 is one
    // byte short of a megabyte, so it stays in KB and prints 1023.999 as 1024.00. TB is the last
    // unit, so 2^51 bytes print as 2048.00 TB and the largest count, about 2^63, as 2^23 TB.
    // Negative counts are not scaled at all.
    const std::pair<std::int64_t, const char*> cases[]{
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"}, // rounds up in print, not in the unit chosen
        {1048576, "1.00 MB"},
        {3435973837, "3.20 GB"},
        {std::int64_t{1} << 40, "1.00 TB"},
        {std::int64_t{1} << 51, "2048.00 TB"},
        {std::numeric_limits<std::int64_t>::max(), "8388608.00 TB"},
        {-5, "-5 B"},
        {-2048, "-2048 B"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(humanBytes(bytes), text) << bytes;
    }
}

// Each space or slash becomes one underscore, with no merging or trimming, while colons, dots and
// non-ASCII letters stay. A subtitle that is present adds a joining underscore even when empty, so
// "" gives one trailing underscore and " " gives two; nullopt adds none.
TEST(Report, FileBaseJoinsTitleAndSubtitleAndReplacesSlashesAndSpaces) {
    struct Case {
        const char* title;
        std::optional<std::string> subtitle;
        const char* base;
    };
    const Case cases[]{
        {"Offload Report", "A001/Day 1", "Offload_Report_A001_Day_1"},
        {"Storage Plan", std::nullopt, "Storage_Plan"},
        {"Storage Plan", " ", "Storage_Plan__"},
        {"Storage Plan", "", "Storage_Plan_"},
        {"Storage Plan", "../Nacht:Dreh ä", "Storage_Plan_.._Nacht:Dreh_ä"},
    };
    for (const auto& c : cases) {
        const Report report(c.title, c.subtitle, {}, std::nullopt, Timestamp(), "corvessa 0.1.0");
        EXPECT_EQ(report.fileBase(), c.base);
    }
}

TEST(OffloadReport, SummarisesTheRunAndListsEveryFile) {
    // The expected Started and Finished texts are UTC times, so the zone is fixed before the
    // report is built.
    TestSupport::useTimeZone("UTC");
    // The report is stamped while it is being built, so the stamp can only be bracketed by two
    // clock readings, not compared with a fixed value.
    const auto before = std::chrono::system_clock::now();
    const auto report = Report::offload(twoFilesThreeCopies(), std::string("Marrowdene"),
                                        std::string("Ada Lovelace"));
    const auto after = std::chrono::system_clock::now();

    EXPECT_EQ(report.title, "Offload Report");
    EXPECT_EQ(report.subtitle, "A001");
    EXPECT_EQ(report.tool, "corvessa 0.1.0");
    EXPECT_LE(before, report.generatedAt);
    EXPECT_LE(report.generatedAt, after);
    // Compared as a whole, so a field that is added, dropped or moved fails here. The total is
    // 1536 + 3435973837 bytes, which is still 3.20 GB, and Copies is the number of destinations,
    // not of files written (3, not 6).
    const std::vector<Field> summary{
        {"Project", "Marrowdene"},
        {"Reel / Card", "A001"},
        {"Camera", "ARRI"},
        {"Source", "/media/card/A001"},
        {"Destinations", "/mnt/shuttle, /mnt/raid, /"},
        {"Copies", "3"},
        {"Files", "2"},
        {"Total size", "3.20 GB"},
        {"Checksum", "md5"},
        {"Verified", "1 FAILED ✗"},
        {"Backup on /mnt/shuttle", "COUNTS ✓"},
        {"Backup on /mnt/raid", "DOES NOT COUNT ✗ 1 of 2 copies on /mnt/raid failed verification."},
        {"Backup on /", "COUNTS ✓"},
        {"Started", "2025-05-01 12:00:00"},
        {"Finished", "2025-05-01 12:12:05"},
        {"Operator", "Ada Lovelace"},
    };
    EXPECT_EQ(report.summary, summary);
    // The third heading is the name of the checksum algorithm. The closing {2, 4} are zero-based
    // column indices: the digest and the Problem column.
    const Report::Table table{
        {"File", "Size", "md5", "Status", "Problem"},
        {{"A001C001.mxf", "1.50 KB", "9e107d9d372bb6826bd81d3542a419d6", "VERIFIED", ""},
         {"Clips/A001C002.mxf", "3.20 GB", "e4d909c290d0fb1ca068ffaddf22cbd0", "FAILED",
          "On /mnt/raid: The copy differs from the card: it reads back as 0000000000000000."}},
        {2, 4}};
    EXPECT_EQ(report.table, table) << "the digests and the problems are shown whole in the PDF";
}

TEST(OffloadReport, VerifiedRunWithoutProjectNamesTheUserAsOperator) {
    auto result = twoFilesThreeCopies();
    result.request.algorithm = HashAlgorithm::xxhash64;
    // Repairs the one failed copy of the fixture, so that the whole run verifies.
    result.files[1].destinations[1].matches = true;
    const auto report = Report::offload(result, std::nullopt, std::nullopt);
    // One field fewer than the 16 of a run with a project, as nullopt leaves the Project line out.
    // The assertion ends the test here if the summary has another size, before its ends are read.
    ASSERT_EQ(report.summary.size(), 15u);
    EXPECT_EQ(report.summary.front(), Field("Reel / Card", "A001"));
    EXPECT_EQ(valueOf(report, "Verified"), "ALL FILES VERIFIED ✓");
    // With no operator passed, the full name of the current user takes the place.
    EXPECT_EQ(report.summary.back(), Field("Operator", UserIdentity::current().fullName));
    EXPECT_EQ(report.table->columns[2], "xxhash64");
    EXPECT_EQ(report.table->rows[1][3], "VERIFIED");
}

// The report gives the verdict that the result page and the erase gate give,
// in its summary, for each destination and in each row: copies that all
// match do not make a card backed up when a card folder was passed over, or
// when a destination has no hash list or was read back only through a cache.
TEST(OffloadReport, IsNotVerifiedWhereTheCardIsNotBackedUpAndSaysWhyForEachDestination) {
    struct Case {
        const char* what;
        // Changes a run in which everything is verified, so what it does is the sole reason for
        // the expected outcome.
        std::function<void(OffloadResult&)> spoil;
        std::string verified;
        /// The one destination that does not count, and why; none: all count.
        std::optional<std::pair<std::string, std::string>> notCounted;
        /// The first file's row: its status and its problem.
        std::vector<std::string> row = {"VERIFIED", ""};
    };
    // The summary speaks of all copies on the destination, while the row of a file words the same
    // finding for its single copy; the two texts are checked separately.
    const std::string cache =
        "The copies on /mnt/shuttle were read back through the file system's cache, not from "
        "the drive (emptying that cache needs root): they do not count as verified.";
    const std::vector<Case> cases{
        {"every copy verified", [](OffloadResult&) {}, "ALL FILES VERIFIED ✓", std::nullopt},
        {"a card folder could not be read",
         [](OffloadResult& result) { result.unreadableFolders = {"PRIVATE/M4ROOT"}; },
         "1 FOLDER(S) NOT COPIED ✗", std::nullopt},
        {"a hash list could not be written",
         [](OffloadResult& result) {
             // The outcome has no hash list path but a reason, which the report repeats after
             // "DOES NOT COUNT". The files' own rows stay VERIFIED, since their copies do match.
             result.destinationOutcomes[1] = {"/mnt/raid/", std::nullopt,
                                              "No hash list was written to /mnt/raid: Read-only "
                                              "file system"};
         },
         "2 OF 3 BACKUPS COUNT ✗",
         std::pair{"Backup on /mnt/raid",
                   "DOES NOT COUNT ✗ No hash list was written to /mnt/raid: Read-only file "
                   "system"}},
        {"a result that does not say where the hash lists went",
         [](OffloadResult& result) {
             // With no outcome recorded, the destination is treated as having no hash list, and
             // the message ends without a reason.
             result.destinationOutcomes.clear();
             result.request.destinations = {"/mnt/shuttle"};
             // Keeps one copy per file to go with the single destination left in the request.
             for (auto& file : result.files) {
                 file.destinations.resize(1);
             }
         },
         "0 OF 1 BACKUPS COUNT ✗",
         std::pair{"Backup on /mnt/shuttle",
                   "DOES NOT COUNT ✗ No hash list was written to /mnt/shuttle."}},
        {"copies read back through a cache",
         [](OffloadResult& result) {
             // The digests still match here; what disqualifies the copies on /mnt/shuttle is that
             // they did not come from the drive.
             for (auto& file : result.files) {
                 file.destinations[0].readFromDevice = false;
             }
         },
         "2 OF 3 BACKUPS COUNT ✗",
         std::pair{"Backup on /mnt/shuttle", "DOES NOT COUNT ✗ " + cache},
         {"CACHE ONLY", "On /mnt/shuttle: The copy was read back only through the file system's "
                        "cache, not from the drive."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = twoFilesThreeCopies();
        // Starts from a clean run: the fixture's own failed copy would otherwise decide the
        // verdict in every case.
        result.files[1].destinations[1].matches = true;
        c.spoil(result);
        const auto report = Report::offload(result, std::nullopt, std::nullopt);
        EXPECT_EQ(valueOf(report, "Verified"), c.verified);
        std::size_t backups = 0;
        for (const auto& field : report.summary) {
            if (field.label.starts_with("Backup on ")) {
                ++backups;
                // Destinations other than the one named in the case must still count, so a fault
                // on one drive may not spill over to its neighbours.
                EXPECT_EQ(field.value, c.notCounted && c.notCounted->first == field.label
                                           ? c.notCounted->second
                                           : std::string("COUNTS ✓"))
                    << field.label;
            }
        }
        // Catches a missing line, which the loop above would pass over in silence.
        EXPECT_EQ(backups, result.request.destinations.size());
        // Skips the name, size and digest cells, which leaves the status and the problem.
        const std::vector<std::string> row(report.table->rows[0].begin() + 3,
                                           report.table->rows[0].end());
        EXPECT_EQ(row, c.row);
        // Ties the printed text to the verdict in both directions. In the unreadable folder case
        // all three backups count, and yet the card is not verified.
        EXPECT_EQ(result.verdict().verified(), c.verified == "ALL FILES VERIFIED ✓");
    }
}

// A reel folder that holds another card's files is named, whatever the verdict.
TEST(OffloadReport, NamesTheFilesOfAReelFolderThatAreNotOnThisCard) {
    auto result = twoFilesThreeCopies();
    EXPECT_EQ(valueOf(Report::offload(result, std::nullopt, std::nullopt), "Not on this card"),
              std::nullopt);
    // Five files with three names listed: the text gives the three and ends with "and 2 more", the
    // difference. With no such files, as above, the field is left out.
    result.destinationOutcomes[1].filesNotOnCard = 5;
    result.destinationOutcomes[1].firstFilesNotOnCard = {"B001C001.mxf", "B001C002.mxf",
                                                         "Clips/B001C003.mxf"};
    EXPECT_EQ(valueOf(Report::offload(result, std::nullopt, std::nullopt), "Not on this card"),
              "The reel folder on /mnt/raid holds 5 files that are not on this card: "
              "B001C001.mxf, B001C002.mxf, Clips/B001C003.mxf and 2 more.");
}

TEST(OffloadReport, EmptyRunIsNotVerifiedAndAnEmptyProjectStillShows) {
    OffloadResult result;
    result.request = {"/media/card", {}, HashAlgorithm::sha256, "B002"};
    const auto report = Report::offload(result, std::string(), std::nullopt);
    // An empty project name is still a name that was given, so its field is shown; only nullopt
    // removes it.
    EXPECT_EQ(report.summary.front(), Field("Project", ""));
    EXPECT_EQ(valueOf(report, "Camera"), "Generic");
    EXPECT_EQ(valueOf(report, "Destinations"), "");
    EXPECT_EQ(valueOf(report, "Copies"), "0");
    EXPECT_EQ(valueOf(report, "Files"), "0");
    EXPECT_EQ(valueOf(report, "Total size"), "0 B");
    // With no files nothing has failed, so this case has a text of its own and must not pass as
    // verified.
    EXPECT_EQ(valueOf(report, "Verified"), "NO FILES ON THE CARD ✗");
    const Report::Table headerOnly{{"File", "Size", "sha256", "Status", "Problem"}, {}, {2, 4}};
    EXPECT_EQ(report.table, headerOnly);

    // A file copied nowhere is not verified.
    result.files = {{MediaFile{"a.mov", 1, std::nullopt}, Digest::fromHex("aa"), {}}};
    const auto nowhere = Report::offload(result, std::nullopt, std::nullopt);
    // The count is of files, not of copies: this file has no copies and still counts as one
    // failure.
    EXPECT_EQ(valueOf(nowhere, "Verified"), "1 FAILED ✗");
    EXPECT_EQ(nowhere.table->rows[0][3], "FAILED");
}
