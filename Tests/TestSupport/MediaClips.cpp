/*
 * Builds ffmpeg command lines from a clip description, runs them to make media fixtures, and reads
 * facts back with ffprobe. Clips go through makeMedia, which adds the common options and the
 * output path around the caller's arguments. Both tools are looked up afresh for each call and run
 * through runTool, so a failing tool is recorded as a test failure.
 */
#include "TestSupport/MediaClips.h"

#include "DITKit/Support/NumberText.h"
#include "DITKit/Tools/FFmpegLocator.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace TestSupport {
namespace {

// A missing tool is a non-fatal failure: the bare name is returned so that the caller still has a
// path to go on with.
std::filesystem::path located(const std::optional<std::filesystem::path>& tool, const char* name) {
    if (!tool) {
        ADD_FAILURE() << name << " is missing: scripts/install-packages installs it";
        return name;
    }
    return *tool;
}

} // namespace

std::filesystem::path testFFmpeg() {
    return located(DITKit::FFmpegLocator().ffmpeg(), "ffmpeg");
}

std::filesystem::path testFFprobe() {
    return located(DITKit::FFmpegLocator().ffprobe(), "ffprobe");
}

std::filesystem::path makeMedia(const std::filesystem::path& output,
                                const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The output goes last because ffmpeg applies options to the file that follows them.
    all.push_back(output.string());
    std::filesystem::create_directories(output.parent_path());
    runTool(testFFmpeg(), all);
    return output;
}

void makeClip(const std::filesystem::path& path, const ClipSpec& spec) {
    const auto seconds = DITKit::formatShortest(spec.seconds);
    std::vector<std::string> arguments{
        "-f", "lavfi", "-i",
        "testsrc=size=" + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
            ":rate=" + std::to_string(spec.frameRate) + "/" +
            std::to_string(spec.frameRateDenominator) + ":duration=" + seconds};
    if (spec.audio) {
        // Each tone is an input of its own, 110 Hz above the one before: three streams give 440,
        // 550 and 660 Hz.
        for (int stream = 0; stream < spec.audioStreams; ++stream) {
            arguments.insert(arguments.end(),
                             {"-f", "lavfi", "-i",
                              "sine=frequency=" + std::to_string(440 + 110 * stream) +
                                  ":sample_rate=48000:duration=" + seconds});
        }
        // Left to itself, ffmpeg picks one audio stream for the output, so several need explicit
        // maps. The first -map turns automatic selection off, hence the video is mapped too. Input
        // 0 is the picture and the tones start at input 1: two streams give "-map 0:v -map 1:a
        // -map 2:a".
        if (spec.audioStreams > 1) {
            arguments.insert(arguments.end(), {"-map", "0:v"});
            for (int stream = 1; stream <= spec.audioStreams; ++stream) {
                arguments.insert(arguments.end(), {"-map", std::to_string(stream) + ":a"});
            }
        }
        arguments.insert(arguments.end(), {"-c:a", spec.audioCodec});
    }
    arguments.insert(arguments.end(), {"-c:v", spec.videoCodec});
    if (!spec.timecode.empty()) {
        arguments.insert(arguments.end(), {"-timecode", spec.timecode});
    }
    makeMedia(path, arguments);
}

std::vector<std::string> probeEntries(const std::filesystem::path& file,
                                      const std::string& entries) {
    const auto output = runTool(testFFprobe(), {"-v", "error", "-show_entries", entries, "-of",
                                                "default=noprint_wrappers=1", file.string()});
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace TestSupport
