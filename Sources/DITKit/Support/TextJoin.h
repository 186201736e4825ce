#pragma once

#include <functional>
#include <ranges>
#include <string>
#include <string_view>

namespace DITKit {

/// The parts in order with `separator` between each two; empty for no parts.
/// Takes any range of texts, or of values that `projection` turns into texts
/// (a member function such as a record's description, say).
template <std::ranges::input_range Parts, typename Projection = std::identity>
std::string joined(Parts&& parts, std::string_view separator, Projection projection = {}) {
    std::string text;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) {
            text += separator;
        }
        first = false;
        text += std::string_view(std::invoke(projection, part));
    }
    return text;
}

} // namespace DITKit
