#pragma once

#include <filesystem>

namespace DITKit {

/// `path` when nothing exists there (a file, a folder or a link), else the
/// first free "stem 2.ext", "stem 3.ext", … in the same folder. Only the text
/// after the last "." is the extension. Nothing is created or reserved.
std::filesystem::path uniqueOutputURL(const std::filesystem::path& path);

/// Creates the free name that uniqueOutputURL gives, empty, there and then
/// (exclusively: O_EXCL), and returns it: no other writer, in this process
/// or another, can pick the same name before the caller fills it. A name
/// taken between the test and the creation is passed for the next free one.
/// Throws FileSystemError when the file cannot be created.
std::filesystem::path claimUniqueOutput(const std::filesystem::path& path);

} // namespace DITKit
