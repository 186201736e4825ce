#pragma once

#include <ranges>
#include <string>
#include <string_view>

namespace DITKit {

/// The parts in order with `separator` between each two; empty for no parts.
/// Takes any range of texts, a filtered view included.
template <std::ranges::input_range Parts>
std::string joined(Parts&& parts, std::string_view separator) {
    std::string text;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) {
            text += separator;
        }
        first = false;
        text += std::string_view(part);
    }
    return text;
}

} // namespace DITKit
