/*
 * Divides a byte count by 1024 until it fits a unit, then formats it.
 */
#include "DITKit/Support/ByteSizeText.h"

#include "DITKit/Support/NumberText.h"

#include <array>

namespace DITKit {

std::string byteSizeText(std::int64_t bytes, int decimals) {
    static constexpr std::array<const char*, 5> units{"B", "KB", "MB", "GB", "TB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    // The unit is chosen before rounding: 1048575 bytes is "1024.0 KB".
    auto value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The first test stops at TB, so units[unit] stays in range: 3145728 becomes 3072, then 3,
    // with unit at 2, "MB".
    while (unit + 1 < units.size() && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    return formatFixed(value, decimals) + " " + units[unit];
}

} // namespace DITKit
