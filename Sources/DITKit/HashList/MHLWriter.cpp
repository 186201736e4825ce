/*
 * Writes the result of an offload as an MHL hash list, an XML document with one entry per file.
 * Both text and write run the same producer and differ only in where its pieces go, a string or a
 * file. Files whose paths would read alike once written as XML are left out of the list, and
 * sharedNames reports those same groups.
 */
#include "DITKit/HashList/MHLWriter.h"

#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/XMLText.h"

#include <algorithm>
#include <unordered_map>

namespace DITKit {
namespace {

/// A text as element content: a carriage return kept as one, and a text XML
/// cannot carry in percent form.
std::string xmlText(std::string_view text) {
    return xmlEscaped(text, {.carriageReturn = true});
}

void appendLine(std::string& out, int indent, std::string_view content) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += content;
    out += '\n';
}

// Escapes nothing, so a name or path from outside must go through xmlText before it comes here.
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

// A slash would make the name a path into a subfolder when it is joined to the folder: "A/B"
// becomes "A_B.mhl".
std::string MHLWriter::fileName(std::string_view reelName) {
    std::string name(reelName);
    for (auto& character : name) {
        if (character == '/') {
            character = '_';
        }
    }
    return name + ".mhl";
}

namespace {

/// For each written name that two or more files would share, their indexes
/// in order. Only a name in percent form can read like another, so only
/// those are kept while the rest is looked up.
std::vector<std::vector<std::size_t>> filesSharingNames(const OffloadResult& result) {
    // Keyed by the name as written. The first pass collects the paths that XML cannot carry; the
    // second adds an ordinary path only if it equals one of those written forms.
    std::unordered_map<std::string, std::vector<std::size_t>> percentForms;
    for (std::size_t index = 0; index < result.files.size(); ++index) {
        const auto& path = result.files[index].file.relativePath;
        if (!xmlCanCarry(path)) {
            percentForms[xmlText(path)].push_back(index);
        }
    }
    // When XML can carry every path, no names can clash and the second pass is spared.
    if (percentForms.empty()) {
        return {};
    }
    for (std::size_t index = 0; index < result.files.size(); ++index) {
        const auto& path = result.files[index].file.relativePath;
        if (xmlCanCarry(path)) {
            const auto found = percentForms.find(xmlText(path));
            if (found != percentForms.end()) {
                found->second.push_back(index);
            }
        }
    }
    std::vector<std::vector<std::size_t>> shared;
    for (auto& [name, indexes] : percentForms) {
        if (indexes.size() > 1) {
            // The second pass appends after the first, so a group may stand as 5, 2 until it is
            // sorted to 2, 5.
            std::sort(indexes.begin(), indexes.end());
            shared.push_back(std::move(indexes));
        }
    }
    // The map has no defined order. No index is in two groups, so this orders the groups by their
    // first file.
    std::sort(shared.begin(), shared.end());
    return shared;
}

/// Builds the list line by line and hands it to `put` in pieces of about
/// 1 MiB: a card of a million frames makes a list of some hundred MB.
void produceList(const MHLWriter& writer, const OffloadResult& result, const UserIdentity& creator,
                 Timestamp hashDate, const ByteSink& put) {
    constexpr std::size_t piece = 1 << 20;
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
    appendLine(out, 4,
               element("tool", xmlText(writer.toolName) + " " + xmlText(writer.toolVersion)));
    appendLine(out, 4, element("startdate", iso8601Text(result.startedAt)));
    appendLine(out, 4, element("finishdate", iso8601Text(result.finishedAt)));
    appendLine(out, 2, "</creatorinfo>");
    // One flag per file, so the loop below need not search the groups. Every file of a group is
    // left out, not just the later ones, as a reader could not tell which of them an entry meant.
    std::vector<bool> leftOut(result.files.size(), false);
    for (const auto& indexes : filesSharingNames(result)) {
        for (const auto index : indexes) {
            leftOut[index] = true;
        }
    }
    for (std::size_t index = 0; index < result.files.size(); ++index) {
        if (leftOut[index]) {
            continue;
        }
        const auto& verification = result.files[index];
        const auto& file = verification.file;
        appendLine(out, 2, "<hash>");
        appendLine(out, 4, element("file", xmlText(file.relativePath)));
        appendLine(out, 4, element("size", std::to_string(file.size)));
        // A file without a known date gets no date element at all, rather than an empty one.
        if (file.modificationDate) {
            appendLine(out, 4,
                       element("lastmodificationdate", iso8601Text(*file.modificationDate)));
        }
        appendLine(out, 4, element(tag, verification.sourceHash()));
        appendLine(out, 4, element("hashdate", hashDateText));
        appendLine(out, 2, "</hash>");
        // Checked after a whole entry, so a piece may run somewhat over 1,048,576 bytes. The
        // buffer is cleared and used again, so `put` must be done with the bytes when it returns.
        if (out.size() >= piece) {
            put(out);
            out.clear();
        }
    }
    appendLine(out, 0, "</hashlist>");
    // Hands over what is left, which for a short list is the whole document.
    put(out);
}

} // namespace

MHLWriter::SharedNames MHLWriter::sharedNames(const OffloadResult& result) {
    SharedNames shared;
    for (const auto& indexes : filesSharingNames(result)) {
        // Any index of the group would do, as all its paths have the same written form. Groups of
        // 2 and 3 files give two names and add 5 to the file count.
        shared.names.push_back(xmlText(result.files[indexes.front()].file.relativePath));
        shared.files += indexes.size();
    }
    return shared;
}

std::string MHLWriter::text(const OffloadResult& result, const UserIdentity& creator,
                            Timestamp hashDate) const {
    std::string text;
    // Gathers all the pieces in memory, unlike write, which passes them on to the file.
    produceList(*this, result, creator, hashDate, [&](std::string_view bytes) { text += bytes; });
    return text;
}

std::filesystem::path MHLWriter::write(const OffloadResult& result,
                                       const std::filesystem::path& folder) const {
    // Unlike text, which is given both, this takes the current user and the time of the call; that
    // one time becomes the hash date of every entry.
    const auto creator = UserIdentity::current();
    const auto hashDate = std::chrono::system_clock::now();
    // A cut-off list would still mark the reel as finished there.
    const auto path = folder / fileName(result.request.reelName);
    replaceFileDurably(
        path, [&](const ByteSink& put) { produceList(*this, result, creator, hashDate, put); });
    return path;
}

} // namespace DITKit
