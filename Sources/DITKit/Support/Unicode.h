#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text helpers over ICU. Texts in the engine are UTF-8 std::strings;
// file names need not be valid UTF-8, so every helper says what it does then.
namespace DITKit {

/// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUTF8(std::string_view text);

/// A tool's output as text: the bytes themselves when they are valid UTF-8,
/// else the empty text.
std::string utf8TextOrEmpty(std::string bytes);

/// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD
/// (the replacement character), as a text read from a file is decoded.
std::string utf8WithReplacements(std::string_view bytes);

/// Canonical composition (NFC); text that is not valid UTF-8 comes back unchanged.
std::string canonicalComposition(std::string_view text);

/// Full Unicode upper-case mapping, independent of the user's locale;
/// text that is not valid UTF-8 comes back unchanged.
std::string uppercased(std::string_view text);

/// Full Unicode lower-case mapping, independent of the user's locale;
/// text that is not valid UTF-8 comes back unchanged.
std::string lowercased(std::string_view text);

/// `text` without the white space and line breaks (Unicode White_Space) at
/// both ends. Ill-formed bytes count as text.
std::string_view trimmedWhitespace(std::string_view text);

/// `text` without the blanks and tabs (horizontal white space: tab and the
/// space separators) at both ends; line breaks stay.
std::string_view trimmedBlanks(std::string_view text);

/// The characters as the user sees them (extended grapheme clusters), as
/// slices of `text`; an ill-formed byte counts as one character.
std::vector<std::string_view> graphemes(std::string_view text);

/// The number of characters as the user sees them.
std::size_t graphemeCount(std::string_view text);

/// The last `count` characters as the user sees them (all of `text` when it
/// has fewer), found from the end, so a long text is not walked whole.
std::string_view lastGraphemes(std::string_view text, std::size_t count);

/// The pieces of `text` between line breaks of any kind (LF, VT, FF, CR,
/// NEL, LS, PS; CR LF counts once), the empty ones left out.
std::vector<std::string_view> nonEmptyLines(std::string_view text);

/// The key that orders texts by Unicode code points after canonical
/// composition: the NFC text itself (UTF-8 bytes sort in code-point order),
/// or the raw bytes for text that is not valid UTF-8.
std::string codePointSortKey(std::string_view text);

/// Orders two texts by their `codePointSortKey`s.
bool codePointLess(std::string_view a, std::string_view b);

} // namespace DITKit
