/*
 * Checks the Word document made from a transcript at three depths: the XML as a string, the zip
 * package read back with unzip, and the finished file opened by python-docx and LibreOffice. The
 * string tests touch no files; the others write into a temporary folder and check that no scratch
 * items stay behind. sample() supplies the transcript, which some tests then alter, and cell() and
 * paragraph() rebuild the expected markup by hand, so a change of markup in the writer needs the
 * same change there. The outside tools are called by absolute path and must be installed under
 * /usr/bin.
 */
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/TranscriptPipeline/DocxTranscriptWriter.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

// The lines cover the cases of the layout: text with XML's special characters, a start between two
// frames, a speaker with a clothing colour, one without, and a sound. Several tests compare
// strings derived from these values, so an edit here reaches them all.
Transcript sample() {
    Transcript transcript;
    transcript.sourceName = "A001C003.mov";
    // The result is dereferenced unchecked, so the literal must be one that parse accepts at this
    // rate.
    transcript.startTimecode = *Timecode::parse("10:00:00:00", FrameRate::fps25);
    transcript.frameRate = FrameRate::fps25;
    transcript.segments = {{"Alice", 1.5, 3, "Fish & <chips> for \"all\", it's late"},
                           {"Bob", 4, 5, "Yes."},
                           {"Sound", 6, 7, "(laughter)"}};
    SlateInfo slate;
    slate.take = "4";
    transcript.slate = slate;
    // Keyed by the speaker's name as it stands in the segments. Sound has no entry, so its cell
    // holds just a timecode and a name.
    transcript.appearances = {
        {"Alice", {"Alice", "10:00:02:06", 1, 1, "navy"}},
        {"Bob", {"Bob", "10:00:04:12", 0, 2, std::nullopt}}, // faces alone: no note
    };
    return transcript;
}

// Widths are in twentieths of a point: 2600 is 130 pt and 6400 is 320 pt. They must agree with the
// grid columns in the expected document. The paragraphs arrive as finished markup, so several can
// be joined for one cell.
std::string cell(int width, const std::string& paragraphs) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/></w:tcPr>" +
           paragraphs + "</w:tc>";
}

// Takes text that is already escaped, so the expected string does not lean on the writer's own
// escaping. Without bold the run has no properties element at all. The preserve attribute keeps
// double blanks, such as those around the title's middle dot.
std::string paragraph(const std::string& escapedText, bool bold) {
    return std::string("<w:p><w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "") +
           "<w:t xml:space=\"preserve\">" + escapedText + "</w:t></w:r></w:p>";
}

/// The standard output of a Python snippet run on Debian's python3.
std::string python(const std::string& code, const std::vector<std::string>& arguments) {
    // After -c comes the program text itself; what follows reaches the snippet as sys.argv[1]
    // onwards.
    std::vector<std::string> all{"-c", code};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return TestSupport::runTool("/usr/bin/python3", all);
}

// Google Test makes a new fixture for each test, so the folder listings below hold just what that
// one test wrote.
class DocxWriterTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    /// Scratch items land here, so the test sees what is left.
    TestSupport::ScratchSpace scratch;

    // Gives the bare names in the archive's own order, so a comparison checks the order as well.
    std::vector<std::string> entries(const fs::path& document) {
        return TestSupport::linesOf(
            TestSupport::runTool("/usr/bin/unzip", {"-Z1", document.string()}));
    }

    std::string entry(const fs::path& document, const std::string& name) {
        // unzip reads "[" in a name as the start of a wildcard class.
        std::string pattern;
        for (char character : name) {
            // A class holding just the bracket matches the bracket itself: "[Content_Types].xml"
            // becomes "[[]Content_Types].xml". The closing bracket has no special meaning outside
            // a class.
            pattern += character == '[' ? std::string("[[]") : std::string(1, character);
        }
        return TestSupport::runTool("/usr/bin/unzip", {"-p", document.string(), pattern});
    }
};

} // namespace

TEST(DocxTranscriptWriter, TheDocumentXML) {
    // Kept apart from the other rows because the empty transcript further down must end right
    // after it.
    const std::string header = "<w:tr>" + cell(2600, paragraph("TIMECODE / SPEAKER", true)) +
                               cell(6400, paragraph("DIALOGUE", true)) + "</w:tr>";
    // Alice's first cell has three paragraphs, as her entry names a colour; Bob's and Sound's have
    // two. Quotation marks are escaped while the apostrophe stays, which is valid in element text.
    const std::string rows =
        header +
        // 1.5 s at 25 fps: 37.5 frames round to 38.
        "<w:tr>" +
        cell(2600, paragraph("10:00:01:13", true) + paragraph("Alice", true) +
                       paragraph("(person in navy)", false)) +
        cell(6400, paragraph("Fish &amp; &lt;chips&gt; for &quot;all&quot;, it's late", false)) +
        "</w:tr><w:tr>" + cell(2600, paragraph("10:00:04:00", true) + paragraph("Bob", true)) +
        cell(6400, paragraph("Yes.", false)) + "</w:tr><w:tr>" +
        cell(2600, paragraph("10:00:06:00", true) + paragraph("Sound", true)) +
        cell(6400, paragraph("(laughter)", false)) + "</w:tr>";
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
        "  <w:body>\n"
        "    " +
        paragraph("A001C003.mov  \u00B7  Start TC 10:00:00:00", true) +
        paragraph("Slate \u2014 Take 4", false) +
        "\n    <w:tbl>\n"
        "      <w:tblPr>\n"
        "        <w:tblW w:w=\"0\" w:type=\"auto\"/>\n"
        "        <w:tblBorders>\n"
        "          <w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"CCCCCC\"/>\n"
        "          <w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"CCCCCC\"/>\n"
        "          <w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"CCCCCC\"/>\n"
        "          <w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"CCCCCC\"/>\n"
        "          <w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"CCCCCC\"/>\n"
        "          <w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"CCCCCC\"/>\n"
        "        </w:tblBorders>\n"
        "      </w:tblPr>\n"
        "      <w:tblGrid><w:gridCol w:w=\"2600\"/><w:gridCol w:w=\"6400\"/></w:tblGrid>\n"
        "      " +
        rows +
        "\n    </w:tbl>\n"
        "  </w:body>\n"
        "</w:document>";
    // Compared as one string, so blanks and line breaks between the elements count too.
    EXPECT_EQ(DocxTranscriptWriter::documentXML(sample()), expected);

    // No slate field (or no slate): the title alone; no lines: the header row alone.
    Transcript empty = sample();
    empty.segments.clear();
    // A slate that is present but has no field must act like none: the title is followed directly
    // by the table.
    empty.slate = SlateInfo{};
    const auto xml = DocxTranscriptWriter::documentXML(empty);
    EXPECT_NE(
        xml.find(paragraph("A001C003.mov  \u00B7  Start TC 10:00:00:00", true) + "\n    <w:tbl>"),
        std::string::npos);
    EXPECT_NE(xml.find(header + "\n    </w:tbl>"), std::string::npos);
}

// The start timecode and the clip have different rates, so a mix-up changes the label: 60.06 s is
// 1800 frames at 29.97 but 1440 at 23.976, which would read 01:00:48;00.
TEST(DocxTranscriptWriter, RowsCountAtTheStartTimecodesRate) {
    Transcript transcript = sample();
    transcript.startTimecode = *Timecode::parse("01:00:00;00", FrameRate::fps29_97);
    transcript.frameRate = FrameRate::fps23_976;       // not used for the rows
    transcript.segments = {{"Alice", 60.06, 61, "a"}}; // 1800 frames: a minute and two labels
    // A hint under another letter case is no hint for "Alice"; a colour alone makes one.
    transcript.appearances = {{"alice", {"alice", "x", 1, 1, "red"}},
                              {"Bob", {"Bob", "x", 0, 1, "teal"}}};
    // Bob needs a line of his own, since notes are written beside lines and not from the map
    // alone.
    transcript.segments.push_back({"Bob", 0, 1, "b"});
    const auto xml = DocxTranscriptWriter::documentXML(transcript);
    // The cell ending right after the name shows that no note was added.
    EXPECT_NE(xml.find(paragraph("01:01:00;02", true) + paragraph("Alice", true) + "</w:tc>"),
              std::string::npos);
    EXPECT_NE(xml.find(paragraph("Bob", true) + paragraph("(person in teal)", false)),
              std::string::npos);
}

// Three kinds of input are dropped, not replaced: control characters, a byte that is not valid
// UTF-8 (FF), and U+FFFF, which is well-formed UTF-8 but outside XML's character range.
TEST(DocxTranscriptWriter, CharactersXMLCannotCarryAreLeftOut) {
    Transcript transcript = sample();
    transcript.sourceName = "clip\x01.mov";
    transcript.segments = {{"Al\xffice", 0, 1, "bell\x07 and \xef\xbf\xbf end"}};
    const auto xml = DocxTranscriptWriter::documentXML(transcript);
    EXPECT_NE(xml.find(paragraph("clip.mov  \u00B7  Start TC 10:00:00:00", true)),
              std::string::npos);
    EXPECT_NE(xml.find(paragraph("Alice", true)), std::string::npos);
    // Two blanks remain where U+FFFF stood between them; blanks around a dropped character are not
    // merged.
    EXPECT_NE(xml.find(paragraph("bell and  end", false)), std::string::npos);
}

TEST(DocxTranscriptWriter, SlateLines) {
    SlateInfo full;
    full.production = "Ash";
    full.scene = "12A";
    full.take = "3";
    full.fps = "25";
    // The order of the parts is fixed: the frame rate comes after the camera and before the date,
    // so the last part of the short line is not the last one here.
    SlateInfo every = full;
    every.roll = "A001";
    every.director = "Lee";
    every.camera = "Kim";
    every.date = "2024-03-12";
    const std::pair<SlateInfo, const char*> cases[]{
        {full, "Prod: Ash  \u00B7  Scene 12A  \u00B7  Take 3  \u00B7  25 fps"},
        {every, "Prod: Ash  \u00B7  Scene 12A  \u00B7  Take 3  \u00B7  Roll A001  \u00B7  Dir: Lee"
                "  \u00B7  Cam: Kim  \u00B7  25 fps  \u00B7  2024-03-12"},
        {SlateInfo{}, ""},
    };
    for (const auto& [slate, line] : cases) {
        EXPECT_EQ(DocxTranscriptWriter::slateLine(slate), line);
    }
}

TEST_F(DocxWriterTest, ThePackageHoldsTheFiveEntries) {
    EXPECT_EQ(DocxTranscriptWriter::contentTypes.size(), 440u);
    EXPECT_EQ(DocxTranscriptWriter::rootRels.size(), 302u);
    EXPECT_EQ(DocxTranscriptWriter::contentTypes,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
              "  <Default Extension=\"rels\" "
              "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
              "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
              "  <Override PartName=\"/word/document.xml\" ContentType=\"application/"
              "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
              "</Types>");
    EXPECT_EQ(DocxTranscriptWriter::rootRels,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
              "  <Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/officeDocument\" Target=\"word/document.xml\"/>\n"
              "</Relationships>");

    const auto document = folder / "A001C003_transcript.docx";
    EXPECT_EQ(DocxTranscriptWriter().write(sample(), document), document);
    // The two folders have entries of their own, which makes five for three files.
    EXPECT_EQ(entries(document),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/", "_rels/.rels", "word/",
                                        "word/document.xml"}));
    EXPECT_EQ(entry(document, "[Content_Types].xml"), DocxTranscriptWriter::contentTypes);
    EXPECT_EQ(entry(document, "_rels/.rels"), DocxTranscriptWriter::rootRels);
    EXPECT_EQ(entry(document, "word/document.xml"), DocxTranscriptWriter::documentXML(sample()));
    EXPECT_TRUE(scratch.isEmpty());

    // Writing again leaves exactly the second package, not a merge of both.
    Transcript second = sample();
    second.segments = {{"Cy", 0, 1, "Only this."}};
    // The zip tool adds to an archive that already exists, so writing over the same path could
    // otherwise keep old entries.
    DocxTranscriptWriter().write(second, document);
    EXPECT_EQ(entries(document).size(), 5u);
    EXPECT_EQ(entry(document, "word/document.xml"), DocxTranscriptWriter::documentXML(second));
    // Nothing but the document is left beside it.
    std::vector<fs::path> beside;
    for (const auto& item : fs::directory_iterator(folder.path())) {
        beside.push_back(item.path().filename());
    }
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, std::vector<fs::path>{"A001C003_transcript.docx"});
}

TEST_F(DocxWriterTest, AFailedPackingLeavesTheOldDocument) {
    const auto document = folder / "clip_transcript.docx";
    TestSupport::writeFile(document, "the transcript of yesterday");
    const auto zip = folder / "zip";
    // The exit code ends up in the error's text below; the line on standard error does not.
    TestSupport::writeScript(zip, "echo 'zip error: nothing to do' >&2; exit 12");
    try {
        DocxTranscriptWriter(zip).write(sample(), document);
        FAIL() << "zip failed";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::documentNotWritten);
        EXPECT_EQ(std::string(error.what()),
                  "Could not write the transcript: zip failed (12) writing docx");
    }
    EXPECT_EQ(TestSupport::readFile(document), "the transcript of yesterday");
    EXPECT_TRUE(scratch.isEmpty());
    std::vector<fs::path> left;
    for (const auto& item : fs::directory_iterator(folder.path())) {
        left.push_back(item.path().filename());
    }
    std::sort(left.begin(), left.end());
    // The script lives in the same folder and belongs in the list. A half-written document would
    // show up as a third name.
    EXPECT_EQ(left, (std::vector<fs::path>{"clip_transcript.docx", "zip"}));

    // A destination in a folder that is not there is the file system's error.
    EXPECT_THROW(DocxTranscriptWriter().write(sample(), folder / "missing" / "x.docx"),
                 std::exception);
    EXPECT_TRUE(scratch.isEmpty());
}

// Two independent readers catch markup that equals the expected string and still is no usable
// document.
TEST_F(DocxWriterTest, WordProcessorsReadTheDocument) {
    const auto document = folder / "A001C003_transcript.docx";
    DocxTranscriptWriter().write(sample(), document);

    // python-docx: the paragraphs before the table, and the table's cells.
    const auto read = python(R"(import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print("P", p.text, p.runs[0].bold)
for row in d.tables[0].rows:
    print("|".join(c.text for c in row.cells))
)",
                             {document.string()});
    // A run without a bold element gives None, not False. python-docx joins a cell's paragraphs
    // with line breaks, so Alice's row takes three lines.
    EXPECT_EQ(read, "P A001C003.mov  \u00B7  Start TC 10:00:00:00 True\n"
                    "P Slate \u2014 Take 4 None\n"
                    "TIMECODE / SPEAKER|DIALOGUE\n"
                    "10:00:01:13\nAlice\n(person in navy)|Fish & <chips> for \"all\", it's late\n"
                    "10:00:04:00\nBob|Yes.\n"
                    "10:00:06:00\nSound|(laughter)\n");

    // LibreOffice turns it into a PDF that holds the words.
    const auto profile = folder / "office-profile";
    // A profile of its own keeps the conversion apart from an office session already open for the
    // same user.
    TestSupport::runTool("/usr/bin/soffice", {"-env:UserInstallation=file://" + profile.string(),
                                              "--headless", "--convert-to", "pdf", "--outdir",
                                              (folder / "pdf").string(), document.string()});
    const auto text = TestSupport::runTool(
        "/usr/bin/pdftotext", {(folder / "pdf" / "A001C003_transcript.pdf").string(), "-"});
    // The pieces are short because the PDF wraps text at the cell's width, so "TIMECODE / SPEAKER"
    // may come out on two lines.
    for (const char* words :
         {"A001C003.mov", "Start TC 10:00:00:00", "Slate", "Take 4", "TIMECODE /", "SPEAKER",
          "DIALOGUE", "10:00:01:13", "person in navy", "Fish & <chips>", "laughter"}) {
        EXPECT_NE(text.find(words), std::string::npos) << words << " in:\n" << text;
    }
}
