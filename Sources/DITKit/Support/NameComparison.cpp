/*
 * Folds names for comparison with ICU, or byte by byte when the text is not valid UTF-8; key and
 * same both rely on caseFolded, so they agree on which names match.
 */
#include "DITKit/Support/NameComparison.h"

#include "DITKit/Support/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace DITKit {

std::string caseFolded(std::string_view text) {
    if (!isValidUTF8(text)) {
        std::string folded(text);
        for (auto& byte : folded) {
            byte = caseFoldedByte(byte);
        }
        return folded;
    }
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The default folding: no Turkish dotless i, whatever the user's locale.
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    // Full folding can change the length, as "ß" becomes "ss", so the result goes into a fresh
    // string.
    std::string folded;
    unicode.toUTF8String(folded);
    return folded;
}

std::string NameComparison::key(std::string_view name) const {
    return ignoresLetterCase_ ? caseFolded(name) : std::string(name);
}

bool NameComparison::same(std::string_view a, std::string_view b) const {
    return ignoresLetterCase_ ? caseFolded(a) == caseFolded(b) : a == b;
}

} // namespace DITKit
