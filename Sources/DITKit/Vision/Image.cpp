/*
 * Cuts a rectangle out of a picture by clamping its edges to the picture and copying the remaining
 * rows one after another into a new, tightly packed image.
 */
#include "DITKit/Vision/Image.h"

#include <algorithm>
#include <cstddef>

namespace DITKit {

std::optional<Image> Image::cropped(int left, int top, int cropWidth, int cropHeight) const {
    // 64-bit sums: a rectangle near the int limits must not wrap around.
    const auto x0 = std::max<std::int64_t>(left, 0);
    const auto y0 = std::max<std::int64_t>(top, 0);
    const auto x1 = std::min<std::int64_t>(std::int64_t{left} + cropWidth, width);
    const auto y1 = std::min<std::int64_t>(std::int64_t{top} + cropHeight, height);
    // In a picture 100 wide, left -10 with width 50 clamps to 0 and 40, so the part is 40 wide; a
    // zero or negative size ends here too.
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    Image part;
    part.width = static_cast<int>(x1 - x0);
    part.height = static_cast<int>(y1 - y0);
    part.rgb.reserve(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height) *
                     3);
    for (auto row = y0; row < y1; ++row) {
        // Rows have no padding: in a picture 100 wide, row 2 from column 5 starts at byte 615.
        const auto start = rgb.begin() + static_cast<std::ptrdiff_t>((row * width + x0) * 3);
        part.rgb.insert(part.rgb.end(), start, start + static_cast<std::ptrdiff_t>(part.width) * 3);
    }
    return part;
}

} // namespace DITKit
