#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The texts of an enumeration, written once as a table beside it: the text a
// case is stored as (in files, settings, hash lists), the text it is shown
// as, and the way back from a stored text to its case.
namespace DITKit {

/// One case of an enumeration with its texts.
template <typename Enum>
struct EnumText {
    Enum value;
    /// What files, settings and other tools hold ("writingReport").
    std::string_view stored;
    /// What the user sees, where it is not the stored text.
    std::string_view shown = {};
};

/// The table of an enumeration: specialised once, beside the enumeration,
/// with `static constexpr std::array<EnumText<Enum>, N> cases` listing every
/// case in declared order.
template <typename Enum>
struct EnumTexts;

template <typename Enum>
concept TextEnumeration = requires {
    EnumTexts<Enum>::cases;
};

namespace detail {

template <typename Enum>
constexpr bool inDeclaredOrder() {
    const auto& cases = EnumTexts<Enum>::cases;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        if (static_cast<std::size_t>(cases[index].value) != index) {
            return false;
        }
    }
    return true;
}

template <typename Enum>
constexpr auto casesOf() {
    static_assert(inDeclaredOrder<Enum>(), "an enumeration's table lists its cases in order");
    std::array<Enum, EnumTexts<Enum>::cases.size()> cases{};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        cases[index] = EnumTexts<Enum>::cases[index].value;
    }
    return cases;
}

/// The table's line of `value`; absent for a value that is no case.
template <typename Enum>
constexpr const EnumText<Enum>* lineOf(Enum value) {
    for (const auto& line : EnumTexts<Enum>::cases) {
        if (line.value == value) {
            return &line;
        }
    }
    return nullptr;
}

} // namespace detail

/// Every case, in declared order.
template <TextEnumeration Enum>
inline constexpr auto allCases = detail::casesOf<Enum>();

/// The text a case is stored as; empty for a value that is no case.
template <TextEnumeration Enum>
constexpr std::string_view rawValue(Enum value) {
    const auto* line = detail::lineOf(value);
    return line ? line->stored : std::string_view();
}

/// The text a case is shown as: its own display text, else its stored text.
template <TextEnumeration Enum>
constexpr std::string_view displayText(Enum value) {
    const auto* line = detail::lineOf(value);
    if (line == nullptr) {
        return {};
    }
    return line->shown.empty() ? line->stored : line->shown;
}

/// The case stored as exactly `text` (letter case included), else absent.
template <TextEnumeration Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view text) {
    for (const auto& line : EnumTexts<Enum>::cases) {
        if (line.stored == text) {
            return line.value;
        }
    }
    return std::nullopt;
}

} // namespace DITKit
