/*
 * Slices and compares the viewed bytes; holds() runs before each substr, whose exception for a
 * start past the end would terminate the process inside these noexcept functions.
 */
#include "DITKit/Support/ByteView.h"

namespace DITKit {

std::optional<std::string_view> ByteView::bytes(std::int64_t offset,
                                                std::int64_t count) const noexcept {
    if (!holds(offset, count)) {
        return std::nullopt;
    }
    return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

std::optional<ByteView> ByteView::from(std::int64_t offset) const noexcept {
    // A count of 0 admits offset == size(), which gives an empty view, not an absent one.
    if (!holds(offset, 0)) {
        return std::nullopt;
    }
    return ByteView(bytes_.substr(static_cast<std::size_t>(offset)));
}

bool ByteView::holdsAt(std::int64_t offset, std::string_view expected) const noexcept {
    const auto found = bytes(offset, static_cast<std::int64_t>(expected.size()));
    return found && *found == expected;
}

} // namespace DITKit
