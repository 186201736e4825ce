#pragma once

#include "DITKit/Sync/SyncResult.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace DITKit {

/// The sync as an FCPXML 1.9 document for editing systems: every camera
/// clip on one timeline, one after another on the frame grid, each with its
/// best sound file connected below it where that sound was recorded: read
/// from the point under the clip's first frame, or, for a sound that
/// started later, connected at its delay. The whole document uses the rate
/// and picture size of the first clip with a timecode (the first clip when
/// none has one).
class FCPXMLWriter {
public:
    /// The document text, with one asset per media file however many clips
    /// use it.
    std::string fcpxml(const SyncResult& result, std::string_view project,
                       std::string_view event) const;

    /// Writes the document (event "corvessa") to `file`, replacing a file of
    /// that name, and returns `file`. Throws FileSystemError.
    std::filesystem::path write(const SyncResult& result, const std::filesystem::path& file,
                                std::string_view project) const;
};

} // namespace DITKit
