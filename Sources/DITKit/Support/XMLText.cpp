/*
 * Escapes text for XML by walking it one UTF-8 character at a time and choosing a form for each.
 * Whether a literal "%" must be escaped depends on the whole text, so a first pass may run before
 * the one that writes.
 */
#include "DITKit/Support/XMLText.h"

#include "DITKit/Support/HexText.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace DITKit {
namespace {

/// XML 1.0's Char production.
bool isXMLCharacter(UChar32 character) {
    return character == 0x9 || character == 0xA || character == 0xD ||
           (character >= 0x20 && character <= 0xD7FF) ||
           (character >= 0xE000 && character <= 0xFFFD) ||
           (character >= 0x10000 && character <= 0x10FFFF);
}

/// Calls `each(bytes, carriable)` for every character of `text`; an
/// ill-formed UTF-8 sequence comes as one call that XML cannot carry.
template <typename Each>
void forEachCharacter(std::string_view text, Each each) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        // Each step moves `index` on by at least one byte, so the slices cover the text without
        // gaps and the loop ends.
        const std::int32_t start = index;
        UChar32 character;
        U8_NEXT(bytes, index, length, character);
        each(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)),
             character >= 0 && isXMLCharacter(character));
    }
}

} // namespace

bool xmlCanCarry(std::string_view text) {
    bool carriable = true;
    forEachCharacter(text, [&](std::string_view, bool each) { carriable &= each; });
    return carriable;
}

std::string xmlEscaped(std::string_view text, XMLEscapes escapes) {
    // Settled before writing, because a "%" may come before the first character that XML cannot
    // carry. "50%" stays as it is, but "50%" followed by the byte 0x01 becomes "50%25%01".
    const bool percentForm = !escapes.leaveOutUncarriable && !xmlCanCarry(text);
    std::string out;
    out.reserve(text.size());
    forEachCharacter(text, [&](std::string_view bytes, bool carriable) {
        if (!carriable && escapes.leaveOutUncarriable) {
            return;
        }
        if (!carriable) {
            // One call may bring several bytes: U+FFFE is well-formed UTF-8 but not an XML
            // character, and comes out as "%EF%BF%BE".
            for (const char byte : bytes) {
                out += '%';
                appendHex(out, static_cast<std::uint8_t>(byte), LetterCase::upper);
            }
        } else if (bytes == "&") {
            out += "&amp;";
        } else if (bytes == "<") {
            out += "&lt;";
        } else if (bytes == ">") {
            out += "&gt;";
        } else if (bytes == "\"" && escapes.quote) {
            out += "&quot;";
        } else if (bytes == "\r" && escapes.carriageReturn) {
            out += "&#13;";
        } else if (bytes == "%" && percentForm) {
            // Keeps a literal "%01" in such a text, written "%2501", distinct from an escaped byte
            // 0x01.
            out += "%25";
        } else {
            out += bytes;
        }
    });
    return out;
}

} // namespace DITKit
