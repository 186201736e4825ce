/*
 * Builds a WordprocessingML document as plain strings and lets an external zip program pack it.
 * documentXML() puts the title, the optional slate line and the table together from paragraph()
 * and row(), which return finished XML. write() lays that text and the two fixed parts out in a
 * scratch folder, runs the packer there and moves the result to the destination. Only write()
 * touches the disk; the static functions depend on nothing but their arguments.
 */
#include "DITKit/TranscriptPipeline/DocxTranscriptWriter.h"

#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Support/TextJoin.h"
#include "DITKit/Support/XMLText.h"
#include "DITKit/Transcribe/TranscribeError.h"

namespace DITKit {
namespace {

/// The widths of the two columns, in twentieths of a point.
constexpr int leftWidth = 2600;
// Both widths are written out again as 2600 and 6400 in the table grid of documentXML(), so a
// change here must be made there too.
constexpr int rightWidth = 6400;

// Joins the fields of the slate line and also parts the clip's name from the start timecode in the
// title.
constexpr std::string_view separator = "  \u00B7  ";

/// Word and LibreOffice refuse a document with a character XML 1.0 cannot
/// carry, so such characters are left out of the text.
std::string escaped(std::string_view text) {
    return xmlEscaped(text, {.quote = true, .leaveOutUncarriable = true});
}

// The one place where transcript text is escaped: callers pass it raw. Text escaped beforehand
// would be escaped twice and show "&amp;" on the page.
std::string paragraph(const std::string& text, bool bold) {
    std::string xml = "<w:p><w:r>";
    if (bold) {
        xml += "<w:rPr><w:b/></w:rPr>";
    }
    // Without this attribute Word drops blanks at the start and end of the text.
    xml += "<w:t xml:space=\"preserve\">";
    xml += escaped(text);
    xml += "</w:t></w:r></w:p>";
    return xml;
}

} // namespace

const std::string_view DocxTranscriptWriter::contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "  <Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
    "  <Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
    "</Types>";

const std::string_view DocxTranscriptWriter::rootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "  <Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>\n"
    "</Relationships>";

DocxTranscriptWriter::DocxTranscriptWriter(std::filesystem::path zipTool)
    : zipTool_(std::move(zipTool)) {}

std::string DocxTranscriptWriter::slateLine(const SlateInfo& slate) {
    std::vector<std::string> parts;
    // An absent field adds no part at all, so joining leaves no doubled separator where it would
    // have stood.
    const auto add = [&](const std::optional<std::string>& field, std::string_view before,
                         std::string_view after) {
        if (field) {
            parts.push_back(std::string(before) + *field + std::string(after));
        }
    };
    // The order of these calls is the order of the fields in the line. With only scene "12A" and
    // fps "25" present, the parts are "Scene 12A" and "25 fps".
    add(slate.production, "Prod: ", "");
    add(slate.scene, "Scene ", "");
    add(slate.take, "Take ", "");
    add(slate.roll, "Roll ", "");
    add(slate.director, "Dir: ", "");
    add(slate.camera, "Cam: ", "");
    add(slate.fps, "", " fps");
    add(slate.date, "", "");
    return joined(parts, separator);
}

// Each run becomes a paragraph of its own, which puts timecode, speaker and note below one
// another. The format requires a paragraph in every table cell, so both sides need at least one
// run; an empty text is enough.
std::string DocxTranscriptWriter::row(const std::vector<Run>& left, const std::vector<Run>& right) {
    const auto cell = [](int width, const std::vector<Run>& runs) {
        std::string text =
            "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/></w:tcPr>";
        for (const auto& [words, bold] : runs) {
            text += paragraph(words, bold);
        }
        return text + "</w:tc>";
    };
    return "<w:tr>" + cell(leftWidth, left) + cell(rightWidth, right) + "</w:tr>";
}

std::string DocxTranscriptWriter::documentXML(const Transcript& transcript) {
    // The heading is an ordinary first row, so a table without segments still has one row.
    std::string rows = row({{"TIMECODE / SPEAKER", true}}, {{"DIALOGUE", true}});
    for (const auto& segment : transcript.segments) {
        // A start beyond what 64-bit frame counts reach has no label.
        const auto at = transcript.timecode(segment);
        // A missing label still yields an empty paragraph, which keeps the speaker on the second
        // line of the cell as in the other rows.
        std::vector<Run> left{{at ? at->formatted() : std::string(), true},
                              {segment.speaker, true}};
        // The hint is found by the exact speaker name of the segment. One with neither a clothing
        // colour nor a counted person is passed over, so that no note without content appears in
        // the parentheses.
        const auto hint = transcript.appearances.find(segment.speaker);
        if (hint != transcript.appearances.end() &&
            (hint->second.clothingColor || hint->second.peopleCount >= 1)) {
            // Appended, not `"(" + note`: GCC 12 warns falsely on that form.
            std::string note = "(";
            note += hint->second.note();
            note += ')';
            left.push_back({std::move(note), false});
        }
        rows += row(left, {{segment.text, false}});
    }

    std::string body = paragraph(transcript.sourceName + std::string(separator) + "Start TC " +
                                     transcript.startTimecode.formatted(),
                                 true);
    // A slate can be present with no field filled in; the count keeps a bare "Slate" heading off
    // the page.
    if (transcript.slate && transcript.slate->fieldCount() >= 1) {
        body += paragraph("Slate \u2014 " + slateLine(*transcript.slate), false);
    }

    std::string borders;
    // The schema fixes this order of the border elements. The last two draw the lines between rows
    // and between columns, and a size of 4 is half a point, as borders are measured in eighths.
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        borders += std::string("\n          <w:") + side +
                   " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"CCCCCC\"/>";
    }
    // The body, borders and rows go in unescaped because they are XML already. Raw text must pass
    // through paragraph() before it gets here.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
           "  <w:body>\n    " +
           body +
           "\n    <w:tbl>"
           "\n      <w:tblPr>"
           "\n        <w:tblW w:w=\"0\" w:type=\"auto\"/>"
           "\n        <w:tblBorders>" +
           borders +
           "\n        </w:tblBorders>"
           "\n      </w:tblPr>"
           "\n      <w:tblGrid><w:gridCol w:w=\"2600\"/><w:gridCol w:w=\"6400\"/></w:tblGrid>"
           "\n      " +
           rows +
           "\n    </w:tbl>"
           "\n  </w:body>"
           "\n</w:document>";
}

// The destination is touched by the last step alone; whatever throws before that leaves it
// unchanged.
std::filesystem::path DocxTranscriptWriter::write(const Transcript& transcript,
                                                  const std::filesystem::path& destination) const {
    const auto scratch = ScratchFolder::create("vizida-zuzi-");
    const auto& folder = scratch.path();
    createDirectories(folder / "_rels");
    createDirectories(folder / "word");
    replaceFileDurably(folder / "[Content_Types].xml", contentTypes);
    replaceFileDurably(folder / "_rels" / ".rels", rootRels);
    replaceFileDurably(folder / "word" / "document.xml", documentXML(transcript));

    // A fresh archive beside the parts, so that zip adds to nothing older.
    const auto archive = folder / "transcript.docx";
    ProcessRequest request;
    request.executable = zipTool_;
    // The content types are named first so that they lead the archive. Recursion applies to the
    // two folders, and -X leaves out extra file attributes. The archive lies in the same folder
    // but is not among the named items, so it does not pack itself.
    request.arguments = {"-X",    "-r",  "-q", archive.string(), "[Content_Types].xml",
                         "_rels", "word"};
    // The items are named relative to this folder, which puts them at the root of the package. Run
    // from elsewhere, zip would not find them.
    request.workingDirectory = folder;
    const auto result = runProcess(request);
    if (!result.succeeded()) {
        throw TranscribeError::documentNotWritten("zip failed (" + std::to_string(result.status) +
                                                  ") writing docx");
    }
    // The scratch folder may lie on another file system than the
    // destination: the package is copied beside it, then renamed over it.
    replaceFileDurably(destination, readWholeFile(archive));
    return destination;
}

} // namespace DITKit
