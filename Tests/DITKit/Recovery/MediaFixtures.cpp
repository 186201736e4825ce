/*
 * Makes test clips with ffmpeg, cuts them short, and measures files with ffprobe and ffmpeg. Both
 * tools are started through run(), which captures their output and leaves the exit status to its
 * caller. The clip makers go through ffmpeg(), which turns a failed run into an exception, while
 * the measuring functions call run() themselves and return plain values for a test to compare.
 */
#include "MediaFixtures.h"

#include "DITKit/Support/ProcessRunner.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace MediaFixtures {

namespace fs = std::filesystem;

namespace {

DITKit::ProcessResult run(bool probe, std::vector<std::string> arguments) {
    DITKit::ProcessRequest request;
    request.executable = probe ? TestSupport::testFFprobe() : TestSupport::testFFmpeg();
    request.arguments = std::move(arguments);
    request.standardOutput = DITKit::ProcessOutput::capture();
    request.standardError = DITKit::ProcessOutput::capture();
    return DITKit::runProcess(request);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

} // namespace

void ffmpeg(const std::vector<std::string>& arguments) {
    // -nostdin keeps ffmpeg from waiting for terminal input, and -y lets it replace an existing
    // file without asking.
    std::vector<std::string> all{"-nostdin", "-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = run(false, all);
    if (!result.succeeded()) {
        throw std::runtime_error("ffmpeg failed: " + result.standardError);
    }
}

void proResClip(const fs::path& path, double seconds, int soundTracks, const std::string& pattern) {
    fs::create_directories(path.parent_path());
    const std::string duration = std::to_string(seconds);
    // The lavfi sources have no end of their own, so -t, placed after the inputs, limits the
    // output: 2 seconds at 25 fps give 50 frames.
    std::vector<std::string> arguments{
        "-f", "lavfi",  "-i",   pattern + "=size=320x240:rate=25",
        "-f", "lavfi",  "-i",   "sine=frequency=440:sample_rate=48000",
        "-t", duration, "-map", "0:v"};
    // Each -map 1:a adds another output track fed by the same sine input. With explicit maps
    // ffmpeg picks no streams itself, so a count of 0 gives picture without sound.
    for (int track = 0; track < soundTracks; ++track) {
        arguments.insert(arguments.end(), {"-map", "1:a"});
    }
    arguments.insert(arguments.end(), {"-c:v", "prores_ks", "-profile:v", "0", "-c:a", "pcm_s16le",
                                       "-ac", "2", path.string()});
    ffmpeg(arguments);
}

void h264Clip(const fs::path& path, double seconds) {
    fs::create_directories(path.parent_path());
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-t", std::to_string(seconds), "-c:v",
            "libx264", "-preset", "ultrafast", "-c:a", "aac", path.string()});
}

void mxfClip(const fs::path& path, double seconds) {
    fs::create_directories(path.parent_path());
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", std::to_string(seconds),
            "-c:v", "mpeg2video", "-f", "mxf", path.string()});
}

void copyPrefix(const fs::path& from, const fs::path& to, std::int64_t size) {
    const std::string bytes = TestSupport::readFile(from);
    // substr stops at the end of the data, so a size beyond the file's length copies the whole
    // file.
    TestSupport::writeFile(to, std::string_view(bytes).substr(0, std::size_t(size)));
}

std::int64_t topLevelOffset(const fs::path& file, const std::string& type) {
    const std::string bytes = TestSupport::readFile(file);
    std::size_t position = 0;
    while (position + 8 <= bytes.size()) {
        const auto byte = [&](std::size_t index) {
            // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
            // otherwise fill the upper bits with ones and spoil the combined size.
            return std::uint32_t(std::uint8_t(bytes[index]));
        };
        const std::uint32_t size = byte(position) << 24 | byte(position + 1) << 16 |
                                   byte(position + 2) << 8 | byte(position + 3);
        // The type is compared before the size is judged, so a box whose size field is 1 (a 64-bit
        // size follows) or 0 (it runs to the file's end) is still found; the walk just cannot step
        // past it.
        if (bytes.compare(position + 4, 4, type) == 0) {
            return std::int64_t(position);
        }
        if (size < 8) {
            break;
        }
        position += size;
    }
    throw std::runtime_error("no top-level " + type + " in " + file.string());
}

std::int64_t decodedFrames(const fs::path& file) {
    const auto result =
        run(true, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                   "stream=nb_read_frames", "-of", "csv=p=0", file.string()});
    if (!result.succeeded()) {
        return -1;
    }
    // stoll throws when ffprobe printed nothing or something other than a number; that counts as a
    // failure too.
    try {
        return std::stoll(result.standardOutput);
    } catch (const std::exception&) {
        return -1;
    }
}

std::string decodeErrors(const fs::path& file) {
    const auto result =
        run(false, {"-nostdin", "-v", "error", "-i", file.string(), "-f", "null", "-"});
    // The suffix keeps a failed run that printed nothing from looking like a faultless decode,
    // which gives an empty string.
    return trimmed(result.standardError) + (result.succeeded() ? "" : " (exit failed)");
}

std::int64_t lastVideoPacketEnd(const fs::path& file) {
    const auto result = run(true, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                   "packet=pos,size", "-of", "csv=p=0", file.string()});
    std::int64_t end = -1;
    std::istringstream lines(result.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma != std::string::npos) {
            // ffprobe prints the fields in its own order: size, then pos.
            const std::int64_t size = std::stoll(line.substr(0, comma));
            const std::int64_t pos = std::stoll(line.substr(comma + 1));
            // The largest end wins, whatever order the packets are listed in: "500,1000" ends at
            // 1500. Without packets the result stays -1.
            end = std::max(end, pos + size);
        }
    }
    return end;
}

std::string streamTypes(const fs::path& file) {
    const auto result = run(true, {"-v", "error", "-show_entries", "stream=codec_type", "-of",
                                   "default=nw=1:nk=1", file.string()});
    std::string joined;
    std::istringstream lines(result.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            joined += (joined.empty() ? "" : ",") + line;
        }
    }
    return joined;
}

} // namespace MediaFixtures
