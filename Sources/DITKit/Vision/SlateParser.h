#pragma once

#include "DITKit/Vision/SlateInfo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// Turns the text lines read off a clapperboard into slate fields, with
/// fixed case-insensitive patterns.
struct SlateParser {
    /// Never fails: lines without a field give an empty slate.
    static SlateInfo parse(const std::vector<std::string>& lines);

private:
    /// Groups 1 to `groups` of the first match, trimmed of blanks and tabs;
    /// absent when the pattern does not match or a group took no part.
    static std::optional<std::vector<std::string>> group(std::string_view pattern,
                                                         std::string_view text, int groups);
};

} // namespace DITKit
