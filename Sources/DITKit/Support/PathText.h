#pragma once

#include <filesystem>
#include <string>

namespace DITKit {

/// A path as the user's texts show it: the plain file-system path (no
/// scheme, no escapes) without a trailing "/"; the root stays "/".
std::string plainPathText(const std::filesystem::path& path);

/// The text after the file name's last ".", lower-cased: "mov" for
/// "A001.MOV"; empty without one (and for a name that only begins with a dot).
std::string lowercasedExtension(const std::filesystem::path& path);

} // namespace DITKit
