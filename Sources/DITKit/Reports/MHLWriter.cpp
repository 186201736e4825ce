/*
 * Builds a media hash list as XML text, one line at a time, and writes it into a folder under a
 * name taken from the reel. Free text such as names and paths passes through one escaping step
 * before it is wrapped in an element, while dates, sizes, the tag and the digest go in as they
 * are. The writing step supplies the current user and time, so the text itself depends on its
 * arguments and the tool's name and version.
 */
#include "DITKit/Reports/MHLWriter.h"

#include "DITKit/Support/FileWriting.h"

#include <unicode/utf8.h>

namespace DITKit {
namespace {

/// XML 1.0's Char production.
bool xmlCanCarry(UChar32 character) {
    return character == 0x9 || character == 0xA || character == 0xD ||
           (character >= 0x20 && character <= 0xD7FF) ||
           (character >= 0xE000 && character <= 0xFFFD) ||
           (character >= 0x10000 && character <= 0x10FFFF);
}

/// Calls `each(bytes, carriable)` for every character of `text`; an
/// ill-formed UTF-8 sequence comes as one call that XML cannot carry.
template <typename Each>
void forEachCharacter(std::string_view text, Each each) {
    // ICU's macro reads unsigned bytes and moves the index past what it consumed, so the slice
    // from start to index is the exact source bytes. An ill-formed sequence sets the character
    // negative, which is tested before the XML check.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 character;
        U8_NEXT(bytes, index, length, character);
        each(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)),
             character >= 0 && xmlCanCarry(character));
    }
}

// The high half of the byte comes first, so 0x1B becomes "%1B".
void appendPercent(std::string& out, unsigned char byte) {
    constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

/// A text as element content (see the class comment for the percent form).
std::string xmlText(std::string_view text) {
    // Whether a plain percent sign needs escaping depends on the whole text, so a first pass looks
    // for anything XML cannot carry. "50%" stays as it is, but "50%" followed by byte 0x01 becomes
    // "50%25%01", which keeps a real percent sign apart from an escaped byte.
    bool percentForm = false;
    forEachCharacter(text, [&](std::string_view, bool carriable) { percentForm |= !carriable; });

    std::string out;
    out.reserve(text.size());
    forEachCharacter(text, [&](std::string_view bytes, bool carriable) {
        if (!carriable) {
            for (unsigned char byte : bytes) {
                appendPercent(out, byte);
            }
        } else if (bytes == "&") {
            out += "&amp;";
        } else if (bytes == "<") {
            out += "&lt;";
        } else if (bytes == ">") {
            out += "&gt;";
        } else if (bytes == "\r") {
            // XML parsers turn a literal carriage return into a line feed, so the character
            // reference is needed to keep a file name's exact text.
            out += "&#13;";
        } else if (bytes == "%" && percentForm) {
            out += "%25";
        } else {
            out += bytes;
        }
    });
    return out;
}

void appendLine(std::string& out, int indent, std::string_view content) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += content;
    out += '\n';
}

// The content is placed verbatim, so callers must pass free text through xmlText first.
std::string element(std::string_view name, std::string_view content) {
    std::string text;
    text += '<';
    text += name;
    text += '>';
    text += content;
    text += "</";
    text += name;
    text += '>';
    return text;
}

} // namespace

std::string MHLWriter::fileName(std::string_view reelName) {
    std::string name(reelName);
    for (auto& character : name) {
        // A slash left in the reel name would be taken as a folder separator when the name is
        // joined to a path: "A/B" gives "A_B.mhl".
        if (character == '/') {
            character = '_';
        }
    }
    return name + ".mhl";
}

std::string MHLWriter::text(const OffloadResult& result, const UserIdentity& creator,
                            Timestamp hashDate) const {
    // Formatted once, so every hash entry carries the same date.
    const std::string hashDateText = iso8601Text(hashDate);
    const auto tag = mhlTag(result.request.algorithm);

    std::string out;
    appendLine(out, 0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
    appendLine(out, 0, R"(<hashlist version="1.1">)");
    appendLine(out, 2, "<creatorinfo>");
    appendLine(out, 4, element("name", xmlText(creator.fullName)));
    appendLine(out, 4, element("username", xmlText(creator.loginName)));
    appendLine(
        out, 4,
        element("hostname", xmlText(creator.hostName.empty() ? "unknown" : creator.hostName)));
    // Name and version are escaped apart, so a character XML cannot carry in one does not switch
    // the other to the percent form.
    appendLine(out, 4, element("tool", xmlText(toolName) + " " + xmlText(toolVersion)));
    appendLine(out, 4, element("startdate", iso8601Text(result.startedAt)));
    appendLine(out, 4, element("finishdate", iso8601Text(result.finishedAt)));
    appendLine(out, 2, "</creatorinfo>");
    for (const auto& verification : result.files) {
        const auto& file = verification.file;
        appendLine(out, 2, "<hash>");
        appendLine(out, 4, element("file", xmlText(file.relativePath)));
        appendLine(out, 4, element("size", std::to_string(file.size)));
        // A file without a known modification date gets no such element rather than an empty one.
        if (file.modificationDate) {
            appendLine(out, 4,
                       element("lastmodificationdate", iso8601Text(*file.modificationDate)));
        }
        appendLine(out, 4, element(tag, verification.sourceHash));
        appendLine(out, 4, element("hashdate", hashDateText));
        appendLine(out, 2, "</hash>");
    }
    appendLine(out, 0, "</hashlist>");
    return out;
}

std::filesystem::path MHLWriter::write(const OffloadResult& result,
                                       const std::filesystem::path& folder) const {
    const std::string contents =
        text(result, UserIdentity::current(), std::chrono::system_clock::now());
    // A cut-off list would still mark the reel as finished there.
    const auto path = folder / fileName(result.request.reelName);
    writeWholeFile(path, contents);
    return path;
}

} // namespace DITKit
