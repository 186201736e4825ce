#pragma once

#include "DITKit/Support/DateText.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>

// The size and reel-name texts of the screens.
namespace brenlo_app::Format {

/// A size in steps of 1024 ("B", "KB", "MB", "GB", "TB") with one decimal
/// (a point in every locale); whole bytes below 1024, negative counts included.
QString bytes(std::int64_t count);

/// The folder's name, "_" and the local date of `now` as "yyyy-MM-dd".
QString defaultReel(const std::filesystem::path& folder,
                    DITKit::Timestamp now = std::chrono::system_clock::now());

} // namespace brenlo_app::Format
