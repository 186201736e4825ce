#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Media files for tests, made at test time with the real ffmpeg.
namespace TestSupport {

/// A short clip: ffmpeg's moving test picture and, unless `audio` is off, a
/// 440 Hz tone. The container follows the file's extension.
struct ClipSpec {
    double seconds = 1;
    int width = 320;
    int height = 240;
    /// The rate is frameRate / frameRateDenominator frames per second
    /// (24000 / 1001 for 23.976).
    int frameRate = 24;
    int frameRateDenominator = 1;
    /// The start timecode written into the clip ("10:00:00:00", ";" before
    /// the frames for drop-frame); none when empty.
    std::string timecode = {};
    bool audio = true;
    std::string videoCodec = "mpeg4";
    std::string audioCodec = "pcm_s16le";
    /// With sound: how many mono tones, each a stream of its own (as cameras
    /// record each microphone).
    int audioStreams = 1;
};

/// Runs the test ffmpeg with "-v error -y", `arguments` and `output` (any
/// fixture ffmpeg can draw) and returns `output`; fails the test when ffmpeg fails.
std::filesystem::path makeMedia(const std::filesystem::path& output,
                                const std::vector<std::string>& arguments);

/// Writes the clip (replacing a file of that name); fails the test when ffmpeg fails.
void makeClip(const std::filesystem::path& path, const ClipSpec& spec = {});

/// The ffmpeg and ffprobe the tests use: the system's own, found like the engine finds them.
std::filesystem::path testFFmpeg();
std::filesystem::path testFFprobe();

/// ffprobe's "key=value" lines for the given entries ("stream=codec_name,profile:format=duration").
std::vector<std::string> probeEntries(const std::filesystem::path& file,
                                      const std::string& entries);

} // namespace TestSupport
