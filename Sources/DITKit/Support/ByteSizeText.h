#pragma once

#include <cstdint>
#include <string>

namespace DITKit {

/// A byte count in steps of 1024 ("B", "KB", "MB", "GB", "TB"): below 1024
/// (negative counts included) the count itself and "B"; above, the value in
/// the largest unit it reaches, up to TB, with `decimals` digits after a
/// point ("1.50 KB", "2048.00 TB"), whatever the user's locale.
std::string byteSizeText(std::int64_t bytes, int decimals);

} // namespace DITKit
