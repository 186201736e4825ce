#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The end of a tool's output, as the error texts that quote the tool carry it.
namespace DITKit {

/// The last `count` non-empty lines of `text` (split at line feeds), in
/// order, joined by line feeds; all of them when there are fewer.
std::string lastLines(std::string_view text, std::size_t count);

/// The last `count` characters of `text` as the user sees them; all of it
/// when it is shorter.
std::string lastCharacters(std::string_view text, std::size_t count);

} // namespace DITKit
