#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

// Conversions and sums that would be undefined behaviour when they leave the
// signed 64-bit range report that instead: outside input (a probe's frame
// rate, a user's hours) must never reach undefined behaviour.
namespace DITKit {

namespace detail {
// 2^63 is exactly representable; every double below it converts safely.
inline constexpr double twoToThe63 = 9223372036854775808.0;

inline std::optional<std::int64_t> int64IfInRange(double value) {
    if (!(value >= -twoToThe63 && value < twoToThe63)) {
        return std::nullopt; // also catches NaN
    }
    return static_cast<std::int64_t>(value);
}
} // namespace detail

/// Rounded half away from zero (2.5 → 3, −2.5 → −3); absent when not finite
/// or out of range.
inline std::optional<std::int64_t> roundedInt64(double value) {
    return detail::int64IfInRange(std::round(value));
}

/// Truncated toward zero; absent when not finite or out of range.
inline std::optional<std::int64_t> truncatedInt64(double value) {
    return detail::int64IfInRange(std::trunc(value));
}

/// The smallest whole number not below `value`; absent when not finite or out of range.
inline std::optional<std::int64_t> ceilingInt64(double value) {
    return detail::int64IfInRange(std::ceil(value));
}

inline std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::nullopt;
    }
    return sum;
}

inline std::optional<std::int64_t> checkedSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return std::nullopt;
    }
    return difference;
}

inline std::optional<std::int64_t> checkedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product;
    if (__builtin_mul_overflow(a, b, &product)) {
        return std::nullopt;
    }
    return product;
}

} // namespace DITKit
