/*
 * Checks, decodes, normalises, case-maps, trims and splits UTF-8 text with ICU. The check,
 * decoding and trimming step through the bytes code point by code point, while composition and
 * case mapping convert to ICU's UTF-16 strings and back, after a validity check that lets
 * ill-formed text through unchanged. Splitting into user-visible characters goes through a break
 * iterator that each thread creates once and reuses. Functions that return string views give
 * slices of the caller's text, so that text must outlive them.
 */
#include "DITKit/Support/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace DITKit {
namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// ICU would turn ill-formed bytes into U+FFFD here, so both callers check the text first and hand
// it back as it was when it is not valid.
icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

/// One character break iterator per thread: creating one costs far more
/// than using it, and the report renderer measures every cell.
icu::BreakIterator& characterBreaks() {
    // Built on a thread's first call. If the lambda throws, the variable stays uninitialised and
    // the next call tries again.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) {
            throw std::runtime_error("ICU character break iterator unavailable");
        }
        return made;
    }();
    return *iterator;
}

/// Runs `walk` with the thread's character break iterator set on `text`;
/// with a UTF-8 UText its boundaries are byte offsets into `text`.
template <typename Walk>
void walkCharacters(std::string_view text, Walk walk) {
    // `walk` is not called for an empty text, so a caller's starting values must already be its
    // answer for that case.
    if (text.empty()) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU could not open the text");
    }
    auto& breaks = characterBreaks();
    breaks.setText(utext, status);
    // A failure is not thrown at once: the iterator must be reset and the UText closed first, and
    // `status` keeps the error for the check below.
    if (U_SUCCESS(status)) {
        walk(breaks);
    }
    // Leave the shared iterator pointing at nothing of ours before closing the UText.
    breaks.setText(icu::UnicodeString());
    utext_close(utext);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU could not break the text into characters");
    }
}

} // namespace

bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        // U8_NEXT moves `offset` past what it read and sets `c` negative for an ill-formed
        // sequence.
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::string utf8TextOrEmpty(std::string bytes) {
    return isValidUTF8(bytes) ? std::move(bytes) : std::string();
}

std::string utf8WithReplacements(std::string_view bytes) {
    if (isValidUTF8(bytes)) {
        return std::string(bytes);
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::string text;
    // Only a first guess: one bad byte becomes the three bytes of U+FFFD, so the three bytes "a",
    // 0xFF, "b" give five.
    text.reserve(bytes.size());
    for (std::int32_t index = 0; index < length;) {
        const std::int32_t start = index;
        UChar32 character;
        U8_NEXT(data, index, length, character);
        if (character < 0) {
            text += "\uFFFD";
        } else {
            text.append(bytes.substr(static_cast<std::size_t>(start),
                                     static_cast<std::size_t>(index - start)));
        }
    }
    return text;
}

// Joins a base letter and its combining marks where one code point exists: "e" with U+0301 (65 CC
// 81) becomes U+00E9 (C3 A9).
std::string canonicalComposition(std::string_view text) {
    if (!isValidUTF8(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU NFC normaliser unavailable");
    }
    const auto source = fromUTF8(text);
    if (nfc->isNormalized(source, status) && U_SUCCESS(status)) {
        return std::string(text);
    }
    // ICU calls do nothing when they are handed a failed status, so an error from the check above
    // must be cleared before normalising.
    status = U_ZERO_ERROR;
    const auto normalized = nfc->normalize(source, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    return toUTF8(normalized);
}

namespace {

/// `map` applied to valid UTF-8; other bytes come back unchanged.
std::string caseMapped(std::string_view text,
                       icu::UnicodeString& (icu::UnicodeString::*map)(const icu::Locale&)) {
    if (!isValidUTF8(text)) {
        return std::string(text);
    }
    // The mapping works in place on this copy and may change its length: "straße" in upper case is
    // "STRASSE".
    auto source = fromUTF8(text);
    // The root locale: no Turkish dotted I, whatever the user's locale.
    (source.*map)(icu::Locale::getRoot());
    return toUTF8(source);
}

} // namespace

std::string uppercased(std::string_view text) {
    // `toUpper` is overloaded; the parameter type of `caseMapped` picks the form that takes a
    // locale.
    return caseMapped(text, &icu::UnicodeString::toUpper);
}

std::string lowercased(std::string_view text) {
    return caseMapped(text, &icu::UnicodeString::toLower);
}

namespace {

/// `text` with the code points that `isTrimmed` accepts taken off both ends.
template <class Predicate>
std::string_view trimmed(std::string_view text, Predicate isTrimmed) {
    // Works inward from both ends with byte offsets: for "  ab " the first loop stops at 2, the
    // second at 4, and bytes 2 to 4 remain. When everything is trimmed, `start` reaches the end,
    // the second loop does not run and the result is empty.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isTrimmed(c)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // `start` is the lower limit, so the backward step cannot read into what the first loop
        // took off.
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isTrimmed(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace

std::string_view trimmedWhitespace(std::string_view text) {
    return trimmed(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string_view trimmedBlanks(std::string_view text) {
    return trimmed(text, [](UChar32 c) { return u_isblank(c) != 0; });
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> pieces;
    walkCharacters(text, [&](icu::BreakIterator& breaks) {
        // Each boundary ends one piece and starts the next: "e", U+0301, "x" has boundaries 0, 3
        // and 4, giving pieces of three bytes and one.
        int32_t start = breaks.first();
        for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; end = breaks.next()) {
            pieces.push_back(text.substr(static_cast<std::size_t>(start),
                                         static_cast<std::size_t>(end - start)));
            start = end;
        }
    });
    return pieces;
}

std::size_t graphemeCount(std::string_view text) {
    return graphemes(text).size();
}

std::string_view lastGraphemes(std::string_view text, std::size_t count) {
    std::size_t start = text.size();
    walkCharacters(text, [&](icu::BreakIterator& breaks) {
        // Steps back from the end of the text: for "abcd" and a count of 2 the boundaries are 3,
        // then 2, which leaves "cd". A count of 0 keeps `start` at the end, so the result is
        // empty.
        breaks.last();
        for (std::size_t taken = 0; taken < count; ++taken) {
            const int32_t boundary = breaks.previous();
            if (boundary == icu::BreakIterator::DONE) {
                return;
            }
            start = static_cast<std::size_t>(boundary);
        }
    });
    return text.substr(start);
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    static constexpr std::string_view breaks[]{"\n",     "\v",     "\f",    "\r",
                                               "\u0085", "\u2028", "\u2029"};
    const auto breakLengthAt = [&](std::size_t at) -> std::size_t {
        for (auto lineBreak : breaks) {
            // Near the end `substr` returns fewer bytes, which compare unequal instead of reading
            // past the text.
            if (text.substr(at, lineBreak.size()) == lineBreak) {
                return lineBreak.size();
            }
        }
        return 0;
    };
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto length = breakLengthAt(at);
        if (length == 0) {
            ++at;
            continue;
        }
        // Two breaks in a row have nothing between them. In "a\r\nb" the CR ends "a", and the LF
        // then stands at `start` and adds no piece, so CR LF needs no case of its own.
        if (at > start) {
            lines.push_back(text.substr(start, at - start));
        }
        at += length;
        start = at;
    }
    if (text.size() > start) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::string codePointSortKey(std::string_view text) {
    return canonicalComposition(text);
}

// Canonically equivalent spellings have equal keys, so neither is less than the other. Both keys
// are built again on each call; for a long sort, compute them once with `codePointSortKey`.
bool codePointLess(std::string_view a, std::string_view b) {
    return codePointSortKey(a) < codePointSortKey(b);
}

} // namespace DITKit
