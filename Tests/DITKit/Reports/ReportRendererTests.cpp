/*
 * Runs ReportRenderer against real folders and checks the files it leaves, the paths it returns
 * and the errors it throws. CSV text is compared byte for byte or read back through Python, while
 * PDFs are compared with a second rendering. The failure tests rely on a fixed order: the folder
 * is made first, then the PDF is written, then the CSV, and the first error ends the write. Tests
 * that compare a date set the time zone to UTC before they render, since the text shows local
 * time.
 */
#include "DITKit/Reports/PDFTypesetter.h"
#include "DITKit/Reports/ReportError.h"
#include "DITKit/Reports/ReportRenderer.h"
#include "DITKit/Support/FileSystemError.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <unistd.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

const Timestamp mayDayNoon{std::chrono::seconds(1746100800)}; // 2025-05-01 12:00:00 UTC

// Title and subtitle also make the file name: "Offload Report" and "A001" give Offload_Report_A001
// with the format as extension, which the tests below expect.
Report offloadOfA001() {
    return Report("Offload Report", "A001", {{"Reel / Card", "A001"}, {"Files", "1"}},
                  Report::Table{{"File", "Size"}, {{"clip.mov", "1.50 KB"}}}, mayDayNoon,
                  "corvessa 0.1.0");
}

/// The errno of the file-system error that `write` throws, or 0 when it throws none.
int errorOfWrite(const Report& report, const fs::path& folder,
                 const std::set<std::string>& formats) {
    // Other kinds of exception are not caught here, so they fail the calling test instead of
    // passing as an error number.
    try {
        ReportRenderer().write(report, folder, formats);
    } catch (const FileSystemError& error) {
        return error.code();
    }
    return 0;
}

/// The rows of a CSV file as Python's csv module reads them, each cell's
/// bytes as they stand.
std::vector<std::vector<std::string>> csvRowsAsPythonReadsThem(const fs::path& file) {
    // Each cell is printed as "x" and its bytes in hex, so line breaks and spaces inside a cell
    // cannot be taken for separators, and an empty cell still prints a word. The empty newline
    // argument leaves line breaks to the csv module, and surrogateescape carries bytes that are
    // not UTF-8 through unchanged.
    static const char* script = R"(
import csv, sys
with open(sys.argv[1], encoding="utf-8", errors="surrogateescape", newline="") as f:
    for row in csv.reader(f):
        print(" ".join("x" + c.encode("utf-8", "surrogateescape").hex() for c in row))
)";
    std::vector<std::vector<std::string>> rows;
    for (const auto& line : TestSupport::linesOf(
             TestSupport::runTool("/usr/bin/python3", {"-c", script, file.string()}))) {
        std::vector<std::string> cells;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            std::string cell;
            // Starts at 1 to skip the "x" and takes two digits at a time, so "x612c" becomes "a,".
            // A lone "x" gives an empty cell.
            for (std::size_t index = 1; index + 1 < word.size(); index += 2) {
                cell += static_cast<char>(std::stoi(word.substr(index, 2), nullptr, 16));
            }
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

TEST(ReportRenderer, CSVQuotesCellsWithCommasQuotesAndLineBreaks) {
    TestSupport::useTimeZone("UTC");
    const Report report("Sync Report", "Day 1, \"Unit B\"",
                        {{"Folder", "/media/a,b"},
                         {"Note", "said \"hi\""},
                         {"Lines", "one\ntwo"},
                         {"Return", "a\rb"},
                         {"Label, with comma", "plain"}},
                        Report::Table{{"Clip", "Start"},
                                      {{"a.mov", "01:00:00:00"}, {"b,c.mov", "x", "extra"}, {"d"}}},
                        mayDayNoon, "corvessa 0.1.0");
    // A quote inside a cell is doubled, and a line break or a lone carriage return is kept as it
    // is between quotes. Labels are quoted by the same rule as values. Rows keep their own number
    // of cells: "extra" is not dropped and "d" is not filled up.
    EXPECT_EQ(ReportRenderer().csv(report), "Sync Report\n"
                                            "\"Day 1, \"\"Unit B\"\"\"\n"
                                            "Generated,2025-05-01 12:00:00\n"
                                            "\n"
                                            "Folder,\"/media/a,b\"\n"
                                            "Note,\"said \"\"hi\"\"\"\n"
                                            "Lines,\"one\ntwo\"\n"
                                            "Return,\"a\rb\"\n"
                                            "\"Label, with comma\",plain\n"
                                            "\n"
                                            "Clip,Start\n"
                                            "a.mov,01:00:00:00\n"
                                            "\"b,c.mov\",x,extra\n"
                                            "d\n");
}

// A file name is outside input: whatever it holds, it stays one cell of its
// own row, and a spreadsheet shows it as text, never as a formula.
TEST(ReportRenderer, HostileFileNamesStayOneTextCellWhenACSVReaderReadsThem) {
    struct Case {
        std::string name;
        std::string cell;
    };
    // A cell that begins with =, +, -, @, a tab or a carriage return gets an apostrophe in front.
    // The first character decides: the same signs inside "A001/plain = +-@.mov" change nothing.
    const Case cases[]{
        {"A001/line\nfeed.mov", "A001/line\nfeed.mov"},
        {"A001/carriage\rreturn.mov", "A001/carriage\rreturn.mov"},
        {"A001/both\r\n,\"quoted\".mov", "A001/both\r\n,\"quoted\".mov"},
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+1.mov", "'+1.mov"},
        {"-2+3.mov", "'-2+3.mov"},
        {"@SUM(A1).mov", "'@SUM(A1).mov"},
        {"\tcmd.mov", "'\tcmd.mov"},
        {"\rcmd.mov", "'\rcmd.mov"},
        {"caf\xe9 not UTF-8.mov", "caf\xe9 not UTF-8.mov"},
        {"A001/plain = +-@.mov", "A001/plain = +-@.mov"},
    };
    Report::Table table{{"File", "Size", "Status"}, {}};
    // The apostrophe also applies to the title, the subtitle and the summary values, not just to
    // table cells. The empty rows are the blank lines between the blocks, which Python's reader
    // returns as rows without cells.
    std::vector<std::vector<std::string>> expected{{"'-1 Report"},
                                                   {"'=cmd|' /C calc'!A0"},
                                                   {"Generated", "2025-05-01 12:00:00"},
                                                   {},
                                                   {"Reel / Card", "'=cmd|' /C calc'!A0"},
                                                   {},
                                                   {"File", "Size", "Status"}};
    for (const auto& c : cases) {
        table.rows.push_back({c.name, "1.50 KB", "VERIFIED"});
        expected.push_back({c.cell, "1.50 KB", "VERIFIED"});
    }
    TestSupport::useTimeZone("UTC");
    const Report report("-1 Report", "=cmd|' /C calc'!A0", {{"Reel / Card", "=cmd|' /C calc'!A0"}},
                        std::move(table), mayDayNoon, "corvessa 0.1.0");
    TestSupport::TemporaryFolder folder;
    // The path is taken from the result, so the test does not depend on how this title and
    // subtitle are turned into a file name.
    const auto written = ReportRenderer().write(report, folder.path(), {"csv"});
    EXPECT_EQ(csvRowsAsPythonReadsThem(written.at(0)), expected);
}

TEST(ReportRenderer, CSVWithoutSubtitleOrTableEndsWithTheSummary) {
    TestSupport::useTimeZone("UTC");
    const Report report("Storage Plan", std::nullopt, {{"Data rate", "704 Mbps"}}, std::nullopt,
                        mayDayNoon, "corvessa 0.1.0");
    // Without a subtitle the date follows the title directly, and without a table no blank line is
    // left at the end.
    EXPECT_EQ(ReportRenderer().csv(report),
              "Storage Plan\nGenerated,2025-05-01 12:00:00\n\nData rate,704 Mbps\n");
}

TEST(ReportRenderer, WritesTheFormatsAskedForPDFFirst) {
    TestSupport::TemporaryFolder folder;
    const auto report = offloadOfA001();
    const ReportRenderer renderer;
    const auto reports = folder / "Reports";

    // The unknown "docx" is passed over without an error. A std::set iterates as csv, docx, pdf,
    // so the PDF-first order of the result has to come from the renderer.
    const auto both = renderer.write(report, reports, {"csv", "pdf", "docx"});
    ASSERT_EQ(both, (std::vector<fs::path>{reports / "Offload_Report_A001.pdf",
                                           reports / "Offload_Report_A001.csv"}));
    EXPECT_EQ(TestSupport::readFile(both[1]), renderer.csv(report));
    EXPECT_EQ(TestSupport::readFile(both[0]).substr(0, 5), "%PDF-");

    const auto nested = folder / "a" / "b" / "c";
    EXPECT_EQ(renderer.write(report, nested, {"pdf"}),
              std::vector<fs::path>{nested / "Offload_Report_A001.pdf"});
    // Asking for no format still makes the folder, but puts nothing in it.
    EXPECT_EQ(renderer.write(report, folder / "empty", {}), std::vector<fs::path>{});
    EXPECT_TRUE(fs::is_directory(folder / "empty"));
    EXPECT_TRUE(fs::is_empty(folder / "empty"));
}

TEST(ReportRenderer, ReplacesFilesOfTheSameName) {
    TestSupport::TemporaryFolder folder;
    const auto report = offloadOfA001();
    // The old files are far longer than the new ones, so writing over them without cutting them
    // off would leave a tail of x that the comparisons catch.
    TestSupport::writeFile(folder / "Offload_Report_A001.csv", std::string(100000, 'x'));
    TestSupport::writeFile(folder / "Offload_Report_A001.pdf", std::string(1000000, 'x'));
    ReportRenderer().write(report, folder.path(), {"pdf", "csv"});
    EXPECT_EQ(TestSupport::readFile(folder / "Offload_Report_A001.csv"),
              ReportRenderer().csv(report));
    // Two renderings differ only in their creation time, to the second.
    const auto withoutCreationDate = [](std::string pdf) {
        // Removes the text from the key up to the closing parenthesis, because the file on disk
        // and the second rendering may fall into different seconds. A PDF without the key is
        // compared as it is.
        const auto start = pdf.find("/CreationDate (");
        return start == std::string::npos ? pdf : pdf.erase(start, pdf.find(')', start) - start);
    };
    EXPECT_EQ(withoutCreationDate(TestSupport::readFile(folder / "Offload_Report_A001.pdf")),
              withoutCreationDate(ReportRenderer().pdf(report)));
}

TEST(ReportRenderer, AFolderThatCannotBeMadeWritesNothing) {
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "file", "x");
    // A regular file stands where a folder is needed, first as the parent and then as the target
    // folder itself. Both give ENOTDIR, and the file keeps its one byte.
    EXPECT_EQ(errorOfWrite(offloadOfA001(), folder / "file" / "Reports", {"pdf", "csv"}), ENOTDIR);
    EXPECT_EQ(errorOfWrite(offloadOfA001(), folder / "file", {"pdf", "csv"}), ENOTDIR);
    EXPECT_EQ(fs::file_size(folder / "file"), 1u);
}

TEST(ReportRenderer, AFailedCSVKeepsThePDFWrittenBeforeIt) {
    TestSupport::TemporaryFolder folder;
    // A folder with the report's file name cannot be replaced by a file, which makes this one
    // format fail with EISDIR while the rest of the target folder stays writable.
    fs::create_directories(folder / "Offload_Report_A001.csv");
    EXPECT_EQ(errorOfWrite(offloadOfA001(), folder.path(), {"pdf", "csv"}), EISDIR);
    EXPECT_TRUE(fs::is_regular_file(folder / "Offload_Report_A001.pdf"));

    TestSupport::TemporaryFolder other;
    fs::create_directories(other / "Offload_Report_A001.pdf");
    EXPECT_EQ(errorOfWrite(offloadOfA001(), other.path(), {"pdf", "csv"}), EISDIR);
    EXPECT_FALSE(fs::exists(other / "Offload_Report_A001.csv")) << "the CSV is not tried";
}

TEST(ReportRenderer, AWriteCutOffByTheFileSizeLimitLeavesNoHalfFile) {
    // The write under the limit runs in a fresh process: a forked copy of this
    // one, which has drawn PDFs, could wait forever for a lock that one of
    // pango's threads held at the fork.
    if (const auto folder = TestSupport::freshProcessTask()) {
        TestSupport::handBack([&] {
            TestSupport::limitFileSize(4096);
            const int error = errorOfWrite(offloadOfA001(), *folder, {"pdf", "csv"});
            return std::string(error == EFBIG ? "EFBIG" : "another error");
        });
    }
    TestSupport::TemporaryFolder folder;
    // Shows that the PDF is larger than the limit; with a smaller one the write would succeed and
    // the test would prove nothing.
    ASSERT_GT(ReportRenderer().pdf(offloadOfA001()).size(), 4096u);
    EXPECT_EQ(TestSupport::inFreshProcess(folder.path().string()), "EFBIG");
    EXPECT_FALSE(fs::exists(folder / "Offload_Report_A001.pdf")) << "no half PDF is left";
    EXPECT_FALSE(fs::exists(folder / "Offload_Report_A001.csv"));

    // A report saved before stays whole when its replacement is cut off.
    TestSupport::TemporaryFolder again;
    TestSupport::writeFile(again / "Offload_Report_A001.pdf", "the earlier report");
    EXPECT_EQ(TestSupport::inFreshProcess(again.path().string()), "EFBIG");
    EXPECT_EQ(TestSupport::readFile(again / "Offload_Report_A001.pdf"), "the earlier report");
    // A default directory_iterator is the end, so the distance counts the entries: 1 is the
    // earlier report alone. It stays whole only if the new PDF is not written straight into it.
    EXPECT_EQ(std::distance(fs::directory_iterator(again.path()), fs::directory_iterator()), 1)
        << "no partial file is left beside it";
}

TEST(ReportRenderer, ADrawingThatCairoCannotFinishIsAnError) {
    const std::vector<ReportLayout::Paragraph> text{{"Offload Report", ReportLayout::titleStyle}};
    const auto refused = [](std::string_view) {
        return false;
    };
    // The return type must be spelled out: a body that only throws would be deduced as void, which
    // does not fit std::function<bool(std::string_view)>.
    const auto failing = [](std::string_view) -> bool {
        throw std::bad_alloc();
    };
    // The two lambdas have different types, so each is wrapped in the same std::function type to
    // share one list. One reports failure by returning false, the other by throwing from inside
    // the drawing, and both have to reach the caller as the same ReportError.
    for (const std::function<bool(std::string_view)>& write :
         {std::function<bool(std::string_view)>(refused),
          std::function<bool(std::string_view)>(failing)}) {
        try {
            typesetPDF(text, write);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& error) {
            EXPECT_EQ(error.kind(), ReportError::Case::drawingFailed);
            // A rfind from position 0 checks the start of the message only, so the reason after
            // the colon may differ between the two cases.
            EXPECT_EQ(std::string(error.what()).rfind("Could not draw the PDF document: ", 0), 0u)
                << error.what();
        }
    }
}
