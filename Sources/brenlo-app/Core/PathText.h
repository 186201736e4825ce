#pragma once

#include <QString>

#include <filesystem>

// Paths as the screens show them, and back.
namespace brenlo_app {

/// A path as text for the screens. File names are bytes on Linux; names that
/// are not UTF-8 show replacement characters.
QString pathText(const std::filesystem::path& path);

/// The last component of a folder's path, also when the path ends in "/".
QString folderName(const std::filesystem::path& folder);

/// A path from the text a Qt service (a chooser) gives.
std::filesystem::path pathFromText(const QString& text);

} // namespace brenlo_app
