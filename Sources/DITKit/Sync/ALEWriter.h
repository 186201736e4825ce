#pragma once

#include "DITKit/Sync/SyncResult.h"

#include <filesystem>
#include <string>

namespace DITKit {

/// The sync as an Avid Log Exchange file: one tab-separated row per camera
/// clip with the scene, take, sound roll, sound file and sound start of its
/// best match, all timecodes at the first clip's rate.
class ALEWriter {
public:
    /// The ALE text. Values are written as they are, except that a tab or a
    /// line break inside one (a scene typed over two lines, a file name)
    /// becomes a space, since either would split the row.
    std::string ale(const SyncResult& result) const;

    /// Writes `ale` to `file`, replacing a file of that name, and returns
    /// `file`. Throws FileSystemError.
    std::filesystem::path write(const SyncResult& result, const std::filesystem::path& file) const;
};

} // namespace DITKit
