/*
 * Converts numbers to text and back through std::to_chars and std::from_chars, which ignore the
 * locale. The two fixed-notation formatters share toText, which turns to formatGeneral when its
 * buffer is too small. Both parsers accept a text only if the conversion used up all of it.
 */
#include "DITKit/Support/NumberText.h"

#include <array>
#include <charconv>
#include <system_error>

namespace DITKit {
namespace {

template <class... Format>
std::string toText(double value, Format... format) {
    // Large enough for any fixed-notation double (about 310 integer digits)
    // with the precisions the engine asks for.
    std::array<char, 512> buffer;
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
    // Many decimals can outgrow the buffer: formatFixed(1.0, 600) needs 602 characters, so it
    // returns "1" from formatGeneral instead.
    if (error != std::errc{}) {
        return formatGeneral(value);
    }
    return std::string(buffer.data(), end);
}

} // namespace

std::string formatFixed(double value, int decimals) {
    return toText(value, std::chars_format::fixed, decimals);
}

std::string formatGeneral(double value) {
    std::array<char, 64> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, 6);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

std::string formatShortest(double value) {
    return toText(value, std::chars_format::fixed);
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars reads a "-" itself but refuses a "+", so the plus is dropped by hand; without
        // this test "+-5" would then read as -5.
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12a" stops at the "a" and fails the end test; an empty text or 9223372036854775808 sets the
    // error.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range still reads as ±inf or 0 in strtod; from_chars refuses it,
    // and the callers treat such texts as malformed.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace DITKit
