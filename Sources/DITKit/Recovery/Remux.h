#pragma once

#include <filesystem>

namespace DITKit {

/// Lets ffmpeg copy every stream it can read into a new container, ignoring
/// decoding errors and leaving out a packet cut off by the end of the data. Throws
/// TranscribeError::ffmpegNotFound when ffmpeg is missing, the launch error when it cannot be
/// started, and RecoveryError::ioFailed "remux failed: " with its last lines when it fails; a
/// failed run leaves no output file.
void remux(const std::filesystem::path& input, const std::filesystem::path& output);

} // namespace DITKit
