#pragma once

#include <filesystem>

namespace DITKit {

/// `path` when nothing exists there (a file, a folder or a link), else the
/// first free "stem 2.ext", "stem 3.ext", … in the same folder. Only the text
/// after the last "." is the extension. Nothing is created or reserved.
std::filesystem::path uniqueOutputURL(const std::filesystem::path& path);

} // namespace DITKit
