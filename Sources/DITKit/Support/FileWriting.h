#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace DITKit {

/// Writes all `size` bytes to `fd`, resuming after short writes and
/// interrupted calls. Returns false with errno set when a write fails.
bool writeAll(int fd, const void* bytes, std::size_t size) noexcept;

/// Replaces the file at `path` with `bytes` so that it is never seen cut
/// off, also when the process dies mid-write or the power fails: the bytes
/// go to a fresh hidden name in the same folder, are flushed to the drive,
/// and that file is renamed over `path`; then the folder is flushed too.
/// Nothing that already stands in the folder is overwritten but `path`.
/// Throws FileSystemError (and leaves `path` as it was), naming the folder
/// when it takes no new file, else `path`.
void replaceFileDurably(const std::filesystem::path& path, std::string_view bytes);

/// Takes the bytes as they come.
using ByteSink = std::function<void(std::string_view)>;

/// The same, for a file too large to build in memory first: `produce`
/// hands its bytes to the sink in pieces, in order.
void replaceFileDurably(const std::filesystem::path& path,
                        const std::function<void(const ByteSink&)>& produce);

/// Flushes a folder's entries (files created, renamed or removed in it) to
/// the drive. Throws FileSystemError.
void syncFolder(const std::filesystem::path& folder);

/// Creates `folder` and any missing parents; an existing folder is fine.
/// Throws FileSystemError.
void createDirectories(const std::filesystem::path& folder);

} // namespace DITKit
