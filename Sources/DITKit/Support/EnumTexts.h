#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The texts of an enumeration, written once as a table beside it: the text
// each case is stored as (in files, settings, hash lists), the text it is
// shown as, and the way back from a stored text to its case.
namespace DITKit {

/// The texts of one case: what files, settings and other tools hold
/// ("writingReport"), and what the user sees where that differs.
struct CaseText {
    std::string_view stored;
    std::string_view shown = {};

    constexpr CaseText(const char* storedText) : stored(storedText) {}
    constexpr CaseText(const char* storedText, const char* shownText)
        : stored(storedText), shown(shownText) {}
};

/// The table of an enumeration, specialised once beside it with
/// `static constexpr std::array<CaseText, N> texts`: one entry per case, in
/// declared order (the case whose value is 0 first). The tests of each
/// enumeration read every case's text back, so a table out of order fails them.
template <typename Enum>
struct EnumTexts;

template <typename Enum>
concept TextEnumeration = requires {
    EnumTexts<Enum>::texts;
};

namespace detail {

template <typename Enum>
constexpr auto casesOf() {
    std::array<Enum, EnumTexts<Enum>::texts.size()> cases{};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        cases[index] = static_cast<Enum>(index);
    }
    return cases;
}

/// The entry of `value`; absent for a value that is no case.
template <typename Enum>
constexpr const CaseText* entryOf(Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return index < EnumTexts<Enum>::texts.size() ? &EnumTexts<Enum>::texts[index] : nullptr;
}

} // namespace detail

/// Every case, in declared order.
template <TextEnumeration Enum>
inline constexpr auto allCases = detail::casesOf<Enum>();

/// The text a case is stored as; empty for a value that is no case.
template <TextEnumeration Enum>
constexpr std::string_view rawValue(Enum value) {
    const auto* entry = detail::entryOf(value);
    return entry ? entry->stored : std::string_view();
}

/// The text a case is shown as: its own display text, else its stored text.
template <TextEnumeration Enum>
constexpr std::string_view displayText(Enum value) {
    const auto* entry = detail::entryOf(value);
    if (entry == nullptr) {
        return {};
    }
    return entry->shown.empty() ? entry->stored : entry->shown;
}

/// The case stored as exactly `text` (letter case included), else absent.
template <TextEnumeration Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view text) {
    for (const auto value : allCases<Enum>) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace DITKit
