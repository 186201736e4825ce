#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace DITKit {

/// Writes all `size` bytes to `fd`, resuming after short writes and
/// interrupted calls. Returns false with errno set when a write fails.
bool writeAll(int fd, const void* bytes, std::size_t size) noexcept;

/// Replaces the file at `path` with `bytes`, in place (not through a
/// temporary file). A write that fails takes the file away again, so no
/// cut-off document stays under its name. Throws FileSystemError.
void writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace DITKit
