#pragma once

#include "DITKit/OffloadRecords/OffloadResult.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// The regular files in a reel folder that are none of the card's copies:
/// left by an interrupted offload of another card under the same reel name.
struct FilesNotOnCard {
    std::size_t count = 0;
    /// The first few, by relative path, in the order the folder lists them.
    std::vector<std::string> first;

    static constexpr std::size_t named = 3;
};

/// Walks `reelFolder` (names only, as the card scan skips its system
/// entries) for regular files that are not copies of `files` and not the
/// hash list `hashListName` at its top. A folder that cannot be read is
/// passed over: this only tells, it guards nothing.
FilesNotOnCard filesNotOnCard(const std::filesystem::path& reelFolder,
                              const std::vector<FileVerification>& files,
                              std::string_view hashListName);

} // namespace DITKit
