#pragma once

// Clips for the transcode benchmarks, made with the system's ffmpeg.
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Tools/FFmpegLocator.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace BenchmarkClips {

inline void check(bool succeeded, const std::string& what) {
    if (!succeeded) {
        throw std::runtime_error(what);
    }
}

inline std::filesystem::path ffmpeg() {
    const auto found = DITKit::FFmpegLocator().ffmpeg();
    check(found.has_value(), "ffmpeg not found");
    return *found;
}

/// A camera-like clip of the given size and length: ffmpeg's moving test
/// picture as H.264 and a 48 kHz tone as PCM.
inline void makeClip(const std::filesystem::path& clip, const std::string& size, int seconds) {
    const auto length = std::to_string(seconds);
    DITKit::ProcessRequest request;
    request.executable = ffmpeg();
    request.arguments = {"-v",
                         "error",
                         "-y",
                         "-f",
                         "lavfi",
                         "-i",
                         "testsrc2=size=" + size + ":rate=24:duration=" + length,
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=frequency=440:sample_rate=48000:duration=" + length,
                         "-c:v",
                         "libx264",
                         "-preset",
                         "veryfast",
                         "-pix_fmt",
                         "yuv420p",
                         "-c:a",
                         "pcm_s16le",
                         clip.string()};
    check(DITKit::runProcess(request).succeeded(), "could not make " + clip.string());
}

} // namespace BenchmarkClips
