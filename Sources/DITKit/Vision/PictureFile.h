#pragma once

#include "DITKit/Vision/Image.h"

#include <filesystem>
#include <optional>

namespace DITKit {

/// The first picture of a file (JPEG, PNG, …) as RGB; absent when the file
/// cannot be opened or decoded. Part of the Linux picture layer (OpenCV).
std::optional<Image> decodePictureFile(const std::filesystem::path& path);

} // namespace DITKit
