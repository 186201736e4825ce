#pragma once

#include <compare>
#include <cstdint>
#include <ctime>

namespace DITKit {

/// A file's time as the file system keeps it: whole seconds since 1970 and
/// the nanoseconds within that second. A single count of nanoseconds would
/// reach only the years 1677 to 2262, and cards from cameras with an unset
/// clock carry dates far outside them.
struct FileTime {
    std::int64_t seconds = 0;
    /// 0 to 999,999,999.
    std::int32_t nanoseconds = 0;

    static constexpr FileTime fromTimespec(const struct timespec& time) noexcept {
        return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int32_t>(time.tv_nsec)};
    }

    constexpr struct timespec timespec() const noexcept {
        return {static_cast<std::time_t>(seconds), static_cast<long>(nanoseconds)};
    }

    friend constexpr auto operator<=>(const FileTime&, const FileTime&) = default;
};

} // namespace DITKit
