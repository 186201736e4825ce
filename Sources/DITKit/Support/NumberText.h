#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as text, with a point and no grouping whatever the user's locale:
// the application switches the C library to the user's locale, so nothing in
// the engine formats or parses numbers with printf, strtod or iostreams.
// (std::to_string of an integer is safe: no locale groups "%d" digits.)
namespace DITKit {

/// The text of printf's "%.Nf": `decimals` digits after the point.
std::string formatFixed(double value, int decimals);

/// The text of printf's "%g": six significant digits, trailing zeros dropped.
std::string formatGeneral(double value);

/// The shortest fixed-notation text that reads back as the same double,
/// never with an exponent (0.0000001, 29.97, 25); for numbers handed to tools.
std::string formatShortest(double value);

/// A decimal integer, with an optional leading "+" or "-" and nothing else.
std::optional<std::int64_t> parseInt64(std::string_view text);

/// A decimal floating-point number (optional sign, digits, point, exponent,
/// "inf", "nan"); the whole text must be the number, no white space.
std::optional<double> parseDouble(std::string_view text);

} // namespace DITKit
