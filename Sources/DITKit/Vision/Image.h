#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace DITKit {

/// A decoded picture: 8-bit red, green and blue per pixel, rows top first.
struct Image {
    int width = 0;
    int height = 0;
    /// width × height × 3 bytes.
    std::vector<std::uint8_t> rgb;

    /// The part inside the pixel rectangle (origin top-left), cut to the
    /// picture; absent when nothing of it lies inside.
    std::optional<Image> cropped(int left, int top, int cropWidth, int cropHeight) const;
};

/// A rectangle in fractions 0 to 1 of a picture, origin at the bottom-left
/// corner: a larger y is higher in the picture.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

} // namespace DITKit
