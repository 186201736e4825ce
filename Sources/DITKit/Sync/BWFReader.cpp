#include "DITKit/Sync/BWFReader.h"

#include "DITKit/Support/ByteView.h"
#include "DITKit/Support/NameComparison.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Sync/RIFFWalker.h"

#include <cstdint>
#include <optional>

namespace DITKit {
namespace {

/// The bext body up to and including its 64-bit TimeReference.
constexpr std::size_t bextTimeReferenceEnd = 346;
/// The fmt body up to and including its block align.
constexpr std::size_t fmtBlockAlignEnd = 14;
/// The largest iXML document read. Recorders write a few KiB; a larger size
/// is a damaged header, and reading it whole could cost gigabytes.
constexpr std::size_t ixmlLimit = 1 << 20;

/// The first place at or after `from` where `tag` stands, ASCII letters
/// compared without case; npos when there is none.
std::size_t findTag(std::string_view text, std::string_view tag, std::size_t from) {
    if (tag.size() > text.size()) {
        return std::string_view::npos;
    }
    for (std::size_t at = from; at + tag.size() <= text.size(); ++at) {
        std::size_t matched = 0;
        while (matched < tag.size() &&
               caseFoldedByte(text[at + matched]) == caseFoldedByte(tag[matched])) {
            ++matched;
        }
        if (matched == tag.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

/// The contents of every element `name` in order, each running from its
/// start tag to the first end tag after it, trimmed. A plain scan of the
/// text, so that a huge or unclosed element costs one pass and no stack.
std::vector<std::string_view> elements(std::string_view text, std::string_view name,
                                       bool firstOnly) {
    std::string open = "<";
    open += name;
    open += '>';
    std::string close = "</";
    close += name;
    close += '>';
    std::vector<std::string_view> found;
    std::size_t from = 0;
    for (;;) {
        const auto start = findTag(text, open, from);
        if (start == std::string_view::npos) {
            break;
        }
        const auto contentStart = start + open.size();
        const auto end = findTag(text, close, contentStart);
        if (end == std::string_view::npos) {
            break; // no later start tag has an end tag after it either
        }
        found.push_back(trimmedWhitespace(text.substr(contentStart, end - contentStart)));
        if (firstOnly) {
            break;
        }
        from = end + close.size();
    }
    return found;
}

std::optional<std::string> tag(std::string_view text, std::string_view name) {
    const auto found = elements(text, name, true);
    if (found.empty() || found.front().empty()) {
        return std::nullopt;
    }
    return std::string(found.front());
}

} // namespace

BWFReader::IXML BWFReader::parseIXML(std::string_view text) {
    IXML ixml{tag(text, "SCENE"), tag(text, "TAKE"), tag(text, "TAPE"), tag(text, "NOTE"), {}};
    for (const auto name : elements(text, "NAME", false)) {
        if (!name.empty()) {
            ixml.tracks.emplace_back(name);
        }
    }
    return ixml;
}

AudioClip BWFReader::read(const std::filesystem::path& file) const {
    const auto walker = RIFFWalker::open(file);

    double sampleRate = 48000;
    std::uint32_t blockAlign = 0;
    std::int64_t channels = 0;
    std::optional<std::uint64_t> timeReference;
    std::int64_t dataBytes = 0;
    std::string ixmlText;

    std::int64_t offset = RIFFWalker::firstChunkOffset;
    while (const auto chunk = walker.chunkAt(offset)) {
        if (chunk->id == "fmt ") {
            const auto body = walker.body(*chunk, fmtBlockAlignEnd);
            const ByteView bytes(body);
            channels = bytes.littleEndian<std::uint16_t>(2).value_or(0);
            sampleRate = bytes.littleEndian<std::uint32_t>(4).value_or(0);
            blockAlign = bytes.littleEndian<std::uint16_t>(12).value_or(0);
        } else if (chunk->id == "bext") {
            const auto body = walker.body(*chunk, bextTimeReferenceEnd);
            const ByteView bytes(body);
            const auto low = bytes.littleEndian<std::uint32_t>(338);
            const auto high = bytes.littleEndian<std::uint32_t>(342);
            if (low && high) {
                timeReference = (std::uint64_t{*high} << 32) | *low;
            }
        } else if ((chunk->id == "iXML" || chunk->id == "ixml") && chunk->size <= ixmlLimit) {
            ixmlText = utf8WithReplacements(walker.body(*chunk, ixmlLimit));
        } else if (chunk->id == "data") {
            // A damaged header may declare more than the file holds.
            dataBytes = walker.bodyBytesInFile(*chunk);
        }
        offset = chunk->nextOffset();
    }

    double start = 0;
    double duration = 0;
    if (sampleRate > 0) {
        start = static_cast<double>(timeReference.value_or(0)) / sampleRate;
        if (blockAlign >= 1) {
            duration = static_cast<double>(dataBytes) / blockAlign / sampleRate;
        }
    }
    auto ixml = parseIXML(ixmlText);
    return AudioClip{file,
                     start,
                     duration,
                     sampleRate,
                     std::move(ixml.scene),
                     std::move(ixml.take),
                     std::move(ixml.tape),
                     std::move(ixml.note),
                     std::move(ixml.tracks),
                     channels,
                     timeReference.has_value()};
}

} // namespace DITKit
