#pragma once

#include "DITKit/TranscriptPipeline/Transcript.h"
#include "DITKit/Vision/SlateInfo.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DITKit {

/// Writes a transcript as a Word document: a bold title line, an optional
/// slate line and one two-column table (time-of-day timecode and speaker on
/// the left, dialogue on the right). The three XML parts are packed by zip.
class DocxTranscriptWriter {
public:
    /// "[Content_Types].xml": the package's content types.
    static const std::string_view contentTypes;
    /// "_rels/.rels": the package's one relationship, to the document.
    static const std::string_view rootRels;

    /// Packs with Debian's /usr/bin/zip; tests name another packer.
    explicit DocxTranscriptWriter(std::filesystem::path zipTool = "/usr/bin/zip");

    /// Replaces `destination` only with a complete new document: the package
    /// is built in a scratch folder, copied beside the destination under a
    /// fresh name and renamed over it, so a failure leaves an older file as
    /// it was. Throws TranscribeError::documentNotWritten when zip fails, or
    /// the file system's and the launch's errors. Returns `destination`.
    std::filesystem::path write(const Transcript& transcript,
                                const std::filesystem::path& destination) const;

    /// The text of "word/document.xml".
    static std::string documentXML(const Transcript& transcript);

    /// The slate's present fields: "Prod: Ash  ·  Scene 12A  ·  Take 3  ·  25 fps".
    static std::string slateLine(const SlateInfo& slate);

private:
    /// A paragraph's text and whether it is bold.
    using Run = std::pair<std::string, bool>;
    static std::string row(const std::vector<Run>& left, const std::vector<Run>& right);

    std::filesystem::path zipTool_;
};

} // namespace DITKit
