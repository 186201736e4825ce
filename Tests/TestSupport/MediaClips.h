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
    int frameRate = 24;
    bool audio = true;
    std::string videoCodec = "mpeg4";
    std::string audioCodec = "pcm_s16le";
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
