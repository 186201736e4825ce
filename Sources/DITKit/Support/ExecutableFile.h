#pragma once

#include <filesystem>

namespace DITKit {

/// True for a regular file (links followed) that this process may execute.
bool isExecutableFile(const std::filesystem::path& path);

} // namespace DITKit
