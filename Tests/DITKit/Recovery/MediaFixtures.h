#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Clips of the recovery tests, made with ffmpeg at test time (the camera
// recipes TestSupport::makeClip has no knobs for: ProRes with several PCM
// tracks, MXF), and the ways the tests damage them.
namespace MediaFixtures {

/// Runs ffmpeg quietly with `arguments`; fails the test when it fails.
void ffmpeg(const std::vector<std::string>& arguments);

/// The clips' folders are created when missing.

/// ProRes 422 Proxy at 25 fps, 320×240, with `soundTracks` stereo 16-bit PCM
/// tracks at 48 kHz; `pattern` picks the test picture so two clips of the
/// same settings differ in their bytes.
void proResClip(const std::filesystem::path& path, double seconds, int soundTracks = 1,
                const std::string& pattern = "testsrc");
/// H.264 with AAC sound in an MP4 file.
void h264Clip(const std::filesystem::path& path, double seconds);
/// MPEG-2 picture in an MXF file (header, body and footer partitions).
void mxfClip(const std::filesystem::path& path, double seconds);

/// The file's bytes up to `size` (a card that lost power there).
void copyPrefix(const std::filesystem::path& from, const std::filesystem::path& to,
                std::int64_t size);
/// Offset of the first top-level box of `type`, found by a plain walk of the file.
std::int64_t topLevelOffset(const std::filesystem::path& file, const std::string& type);

/// The picture frames ffprobe counts by decoding the first video stream; -1 when it fails.
std::int64_t decodedFrames(const std::filesystem::path& file);
/// What ffmpeg reports (standard error) when it decodes the whole file to nothing.
std::string decodeErrors(const std::filesystem::path& file);
/// Where the last picture packet ends in the file (its position plus its size).
std::int64_t lastVideoPacketEnd(const std::filesystem::path& file);
/// ffprobe's codec_type list of the streams, e.g. "video,audio".
std::string streamTypes(const std::filesystem::path& file);

} // namespace MediaFixtures
