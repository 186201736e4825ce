#pragma once

#include <cstddef>

namespace DITKit {

/// Writes all `size` bytes to `fd`, resuming after short writes and
/// interrupted calls. Returns false with errno set when a write fails.
bool writeAll(int fd, const void* bytes, std::size_t size) noexcept;

} // namespace DITKit
