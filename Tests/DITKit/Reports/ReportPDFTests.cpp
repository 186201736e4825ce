// The PDF read back as a reader would, with poppler's tools.
#include "DITKit/OffloadRecords/OffloadResult.h"
#include "DITKit/Planning/StorageCalculator.h"
#include "DITKit/Reports/Report.h"
#include "DITKit/Reports/ReportRenderer.h"
#include "DITKit/Support/HexText.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

// One word and its box as pdftotext gives them, in points from the top left corner of the page, so
// yMin is the upper edge.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// Words stay in the order of pdftotext's output, which the tests use to find the title as the
// first word.
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// Pads the number to four digits, so 7 becomes "0007" and no name is the beginning of another. The
// number must lie between 0 and 9999: with five digits the unsigned 4 - digits.size() would wrap
// around.
std::string numbered(const char* prefix, int number, const char* suffix) {
    const std::string digits = std::to_string(number);
    std::string text = prefix;
    text.append(4 - digits.size(), '0');
    return text.append(digits).append(suffix);
}

/// An offload-like report of `count` rows named clip_0001.mov and onwards.
Report reportOfRows(int count) {
    Report::Table table{{"File", "Size", "xxhash64", "Status"}, {}};
    for (int row = 1; row <= count; ++row) {
        // Sizes grow with the row, and rows 7, 14, 21 and so on are marked FAILED, so both states
        // occur in the table.
        table.rows.push_back({numbered("A001/clip_", row, ".mov"), humanBytes(row * 1536),
                              "ef46db3751d8e999", row % 7 ? "VERIFIED" : "FAILED"});
    }
    return Report("Offload Report", "A001", {{"Reel / Card", "A001"}, {"Camera", "ARRI"}},
                  std::move(table), Timestamp(), "corvessa 0.1.0");
}

// One format gives one path; at(0) throws if the renderer returns none, which ends the test there.
fs::path writtenPDF(const Report& report, const TestSupport::TemporaryFolder& folder) {
    return ReportRenderer().write(report, folder.path(), {"pdf"}).at(0);
}

// The "-" makes pdftotext write to standard output instead of a file beside the PDF.
std::string text(const fs::path& pdf) {
    return TestSupport::runTool("/usr/bin/pdftotext", {pdf.string(), "-"});
}

/// The text with every run of white space, line breaks included, made one space.
std::string collapsedSpaces(const std::string& text) {
    std::string collapsed;
    for (const char character : text) {
        // The cast matters for text such as "≈" or "·": isspace is undefined for the negative
        // values that their UTF-8 bytes have where char is signed. White space at the start is
        // dropped, while a run at the end stays as one space.
        if (std::isspace(static_cast<unsigned char>(character))) {
            if (!collapsed.empty() && collapsed.back() != ' ') {
                collapsed += ' ';
            }
        } else {
            collapsed += character;
        }
    }
    return collapsed;
}

// Reads the boxes from the markup that pdftotext -bbox prints. The pattern `either` finds page and
// word tags in document order, and each word is added to the page opened last, so that order is
// what ties words to pages. Word text is kept as it stands in the markup, with its entities
// undecoded.
std::vector<Page> pages(const fs::path& pdf) {
    const auto html = TestSupport::runTool("/usr/bin/pdftotext", {"-bbox", pdf.string(), "-"});
    static const std::regex page(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    static const std::regex either(R"re(<page [^>]*>|<word [^>]*>[^<]*</word>)re");
    std::vector<Page> result;
    for (std::sregex_iterator item(html.begin(), html.end(), either), end; item != end; ++item) {
        const std::string piece = item->str();
        std::smatch parts;
        if (std::regex_match(piece, parts, page)) {
            result.push_back({std::stod(parts[1]), std::stod(parts[2]), {}});
        } else if (std::regex_match(piece, parts, word) && !result.empty()) {
            result.back().words.push_back({std::stod(parts[1]), std::stod(parts[2]),
                                           std::stod(parts[3]), std::stod(parts[4]), parts[5]});
        }
    }
    return result;
}

// The page is US Letter, 612 by 792 points, with margins of 48, so words must lie between 48 and
// 564 across and between 48 and 744 down. An empty page fails too, which catches a page break
// after the last line.
void expectInsideTheMargins(const std::vector<Page>& document) {
    for (std::size_t index = 0; index < document.size(); ++index) {
        const auto& page = document[index];
        EXPECT_EQ(page.width, 612);
        EXPECT_EQ(page.height, 792);
        EXPECT_FALSE(page.words.empty()) << "page " << index + 1 << " is empty";
        for (const auto& word : page.words) {
            EXPECT_GE(word.xMin, 48) << word.text << " on page " << index + 1;
            EXPECT_LE(word.xMax, 612 - 48) << word.text << " on page " << index + 1;
            EXPECT_GE(word.yMin, 48) << word.text << " on page " << index + 1;
            EXPECT_LE(word.yMax, 792 - 48) << word.text << " on page " << index + 1;
        }
    }
}

} // namespace

TEST(ReportPDF, ThreeHundredRowsRunOntoSeveralPagesWithEveryRowOnceInOrder) {
    TestSupport::TemporaryFolder folder;
    const auto pdf = writtenPDF(reportOfRows(300), folder);
    const auto document = pages(pdf);
    // Three pages are the least that leave a full page between the first and the last; the checks
    // on rowsPerPage[1] below rely on it.
    ASSERT_GE(document.size(), 3u);
    expectInsideTheMargins(document);

    const auto content = text(pdf);
    // Zero works as the start because the title block comes before the first row, so even that row
    // is found at a later position.
    std::size_t previous = 0;
    for (int row = 1; row <= 300; ++row) {
        const auto name = numbered("A001/clip_", row, ".mov");
        const auto found = content.find(name);
        ASSERT_NE(found, std::string::npos) << name << " is lost";
        EXPECT_EQ(content.find(name, found + 1), std::string::npos) << name << " is shown twice";
        EXPECT_GT(found, previous) << name << " is out of order";
        previous = found;
    }

    // Whole lines fill every page: the full pages between the first and the
    // last hold the same number of rows.
    std::vector<std::size_t> rowsPerPage;
    for (const auto& page : document) {
        // A rfind from position 0 can match only at the start, so this counts the words that begin
        // with the prefix: one for each row, its file name.
        rowsPerPage.push_back(static_cast<std::size_t>(
            std::count_if(page.words.begin(), page.words.end(),
                          [](const Word& word) { return word.text.rfind("A001/clip_", 0) == 0; })));
    }
    // The first page is left out because of its title block and the last because it may be partly
    // filled.
    for (std::size_t index = 1; index + 1 < rowsPerPage.size(); ++index) {
        EXPECT_EQ(rowsPerPage[index], rowsPerPage[1]) << "page " << index + 1;
    }
    EXPECT_GT(rowsPerPage[1], rowsPerPage[0]) << "the first page also holds the title block";
}

TEST(ReportPDF, LinesWiderThanThePageWrapInsideTheMargins) {
    // The first five columns are 40, 11, 11, 12 and 12 characters wide, which with four gaps makes
    // 94 of the line's 95. The last three therefore go to a second band, and both bands have to
    // stay inside the margins.
    Report::Table wide{{"Clip", "Start", "End", "Sound", "Offset", "Channels", "Scene", "Take"},
                       {}};
    for (int row = 1; row <= 40; ++row) {
        wide.rows.push_back({numbered("A001C", row, "_230501_R1AB_long_clip_name.mov"),
                             "01:00:00:00", "01:00:10:00", numbered("S", row, "_T1.wav"),
                             "+00:00:00:12", "8", "12A", "3"});
    }
    const std::string longValue(300, 'W'); // no break opportunity at all
    const Report report("Sync Report", "Day 1",
                        {{"Folder", "/media/dit/" + longValue},
                         {"Note", "a long note with many words that has to wrap across the "
                                  "frame because it runs far wider than the page itself does"}},
                        std::move(wide), Timestamp(), "corvessa 0.1.0");
    TestSupport::TemporaryFolder folder;
    const auto pdf = writtenPDF(report, folder);
    expectInsideTheMargins(pages(pdf));
    // A wrapped value comes back with a line break at each wrap. Taking the breaks out restores
    // the 300 characters as one run, so a character dropped or a hyphen added at a wrap would make
    // the search fail.
    std::string joined;
    for (char character : text(pdf)) {
        if (character != '\n') {
            joined += character;
        }
    }
    EXPECT_NE(joined.find(longValue), std::string::npos) << "no character lost in the wrap";
}

TEST(ReportPDF, TheTableIsSetInAlignedMonospacedColumnsAtPointSizes) {
    TestSupport::TemporaryFolder folder;
    const auto pdf = writtenPDF(reportOfRows(20), folder);
    const auto document = pages(pdf);
    ASSERT_EQ(document.size(), 1u);

    // The pointers refer to words inside `document`, which has to outlive them unchanged.
    std::vector<const Word*> hashes, names;
    for (const auto& word : document[0].words) {
        if (word.text == "ef46db3751d8e999") {
            hashes.push_back(&word);
        } else if (word.text.rfind("A001/clip_", 0) == 0) {
            names.push_back(&word);
        }
    }
    ASSERT_EQ(hashes.size(), 20u);
    for (const auto* hash : hashes) {
        EXPECT_NEAR(hash->xMin, hashes[0]->xMin, 0.01) << "the hash column is ragged";
    }
    // Rows are 9 points high with 1 point between them; at 96 dpi they would be 13 or more.
    for (std::size_t index = 1; index < names.size(); ++index) {
        // With the line height of 1.16 that the title check uses, a row takes 9 × 1.16 + 1 = 11.44
        // points from one top edge to the next.
        EXPECT_NEAR(names[index]->yMin - names[index - 1]->yMin, 11.5, 0.6);
    }
    const Word& title = document[0].words.at(0);
    EXPECT_EQ(title.text, "Offload");
    EXPECT_NEAR(title.yMax - title.yMin, 22 * 1.16, 1.0) << "the title is 22 points";

    // An embedded subset is listed with a prefix before its font name, so the names are searched
    // for within the output.
    const auto fonts = TestSupport::runTool("/usr/bin/pdffonts", {pdf.string()});
    EXPECT_NE(fonts.find("DejaVuSans-Bold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
}

TEST(ReportPDF, NamesThatAreNotUTF8AndEmptyReportsStillDraw) {
    TestSupport::TemporaryFolder folder;
    // The length 8 is needed to keep the NUL in the cell; without it the string would end after
    // "nul". The invalid byte and the NUL each have to come out as U+FFFD, with the text after
    // them still there.
    const Report odd("Offload Report", "A001", {{"Lines", "one\ntwo"}},
                     Report::Table{{"File"},
                                   {{"bad\xff"
                                     "name.mov"},
                                    {std::string("nul\0byte", 8)}}},
                     Timestamp(), "corvessa 0.1.0");
    const auto content = text(writtenPDF(odd, folder));
    EXPECT_NE(content.find("bad\uFFFDname.mov"), std::string::npos) << content;
    EXPECT_NE(content.find("nul\uFFFDbyte"), std::string::npos) << content;
    EXPECT_NE(content.find("two"), std::string::npos) << content;

    const Report bare("Storage Plan", std::nullopt, {}, std::nullopt, Timestamp(), "t");
    const auto document = pages(writtenPDF(bare, folder));
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0].words.at(0).text, "Storage");
}

TEST(ReportPDF, DigestsAndThePlanDerivationAreShownWhole) {
    TestSupport::TemporaryFolder folder;
    OffloadResult offload;
    offload.request = {
        "/media/card/A001", {"/mnt/shuttle", "/mnt/raid"}, HashAlgorithm::sha256, "A001"};
    std::vector<std::pair<std::string, std::string>> namesAndDigests;
    for (int row = 1; row <= 60; ++row) {
        const auto name = numbered("A001/A001C", row, "_230501_R1AB_long_name.mov");
        // Gives 32 equal bytes as 64 hex digits, "0101…" for row 1 and "3c3c…" for row 60, so each
        // row's digest is different and can serve as a key below.
        const auto digest = hexText(std::string(32, static_cast<char>(row)));
        const auto bytes = Digest::fromHex(digest);
        offload.files.push_back({MediaFile{name, row * 1536, std::nullopt},
                                 bytes,
                                 {DestinationResult::readBackAs(bytes, bytes),
                                  DestinationResult::readBackAs(bytes, bytes)}});
        namesAndDigests.emplace_back(name, digest);
    }
    const auto offloadPDF =
        writtenPDF(Report::offload(offload, std::nullopt, std::nullopt), folder);
    const auto document = pages(offloadPDF);
    ASSERT_GE(document.size(), 2u);
    expectInsideTheMargins(document);
    struct Place {
        std::size_t page;
        double x;
    };
    // Keyed by the word's text, with a later occurrence replacing an earlier one. That suits the
    // names and digests, which differ from row to row; repeated words such as a status keep just
    // their last place.
    std::map<std::string, Place> places;
    for (std::size_t index = 0; index < document.size(); ++index) {
        for (const auto& word : document[index].words) {
            places[word.text] = {index, word.xMin};
        }
    }
    const double digestColumn = places[namesAndDigests[0].second].x;
    for (const auto& [name, digest] : namesAndDigests) {
        ASSERT_TRUE(places.count(digest)) << digest << " is not shown whole";
        EXPECT_NEAR(places[digest].x, digestColumn, 0.01) << "ragged digests";
        // A name of 40 characters and a digest of 64 cannot share a line of 95, so the digest
        // stands on a band below its name. A page break must fall between rows, not between the
        // bands of one row.
        EXPECT_EQ(places[digest].page, places[name].page) << name << " is parted from its digest";
    }

    const StorageCalculator::Plan plan{"prores_hq", "uhd", 23.976, std::nullopt, 10, 2, 5,
                                       3,           2,     15};
    const auto planReport = Report::storagePlan(
        std::string("Marrowdene"), plan, *StorageCalculator::estimate(plan),
        Report::CardPart{"CFexpress Type B", 512,
                         *StorageCalculator::cardPlan(316.8, 10, 2, 5, 2, 512), std::nullopt});
    const auto planPDF = writtenPDF(planReport, folder);
    expectInsideTheMargins(pages(planPDF));
    // The cells are padded and the derivation wraps onto further lines, so the row can be compared
    // as one sentence only after its white space is collapsed.
    const auto content = collapsedSpaces(text(planPDF));
    // One 20 TB drive cannot hold 36.49 TB, so each copy takes 2, and 3 copies take 6. Cards come
    // to 7 a day for each of 2 cameras, held for 2 days, which is 28, and 2 spares make 30.
    for (const auto* whole :
         {"Hard drives 6 × 20 TB 2 per copy × 3 copies; each copy holds 36.49 TB incl. margin",
          "Camera cards 30 × CFexpress Type B 512 GB ≈92 min/card · 7 per camera/day · held 2 "
          "days until backups verified · incl. 2 spares"}) {
        EXPECT_NE(content.find(whole), std::string::npos) << whole << " is not whole in\n"
                                                          << content;
    }
}
