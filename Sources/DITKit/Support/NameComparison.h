#pragma once

#include <string>
#include <string_view>

namespace DITKit {

/// `text` with letter case folded away: full Unicode case folding, the same
/// whatever the user's locale ("Ä001" and "ä001", "STRASSE" and "straße"
/// fold alike). In text that is not UTF-8 only the ASCII letters fold.
std::string caseFolded(std::string_view text);

/// One byte folded as `caseFolded` folds it in text that is not UTF-8: an
/// ASCII letter to lower case, every other byte unchanged. For scans of byte
/// texts for ASCII markers.
constexpr char caseFoldedByte(char byte) noexcept {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

/// Whether two file names are one file on a drive: byte for byte where the
/// drive tells letter case apart, else after `caseFolded` (exFAT, FAT). The
/// one rule behind every check that two names must not land on one file.
class NameComparison {
public:
    static constexpr NameComparison exact() noexcept { return NameComparison(false); }
    static constexpr NameComparison ignoringLetterCase() noexcept { return NameComparison(true); }

    constexpr bool ignoresLetterCase() const noexcept { return ignoresLetterCase_; }

    /// The form of `name` that the drive compares: two names are one file
    /// exactly when their keys are equal.
    std::string key(std::string_view name) const;
    bool same(std::string_view a, std::string_view b) const;

private:
    constexpr explicit NameComparison(bool ignoresLetterCase) noexcept
        : ignoresLetterCase_(ignoresLetterCase) {}

    bool ignoresLetterCase_;
};

} // namespace DITKit
