// The ffmpeg command line of a transcode: the filter graph and the arguments.
#include "DITKit/Transcode/Transcoder.h"

namespace DITKit {
namespace {

bool isWhiteSpace(char character) {
    return character == ' ' || character == '\n' || character == '\t' || character == '\r';
}

/// The option level: a backslash takes the next character as it is, and
/// white space at either end of a value is dropped unless escaped.
std::string escapeOptionValue(std::string_view text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        const bool atAnEnd = i == 0 || i + 1 == text.size();
        if (character == '\\' || character == '\'' || character == ':' ||
            (atAnEnd && isWhiteSpace(character))) {
            escaped += '\\';
        }
        escaped += character;
    }
    return escaped;
}

/// The graph level: everything between single quotes is taken as it is,
/// and a quote itself is written as '\'' (close, escaped quote, reopen).
std::string quoteForGraph(std::string_view text) {
    std::string quoted = "'";
    for (const char character : text) {
        if (character == '\'') {
            quoted += "'\\''";
        } else {
            quoted += character;
        }
    }
    return quoted + "'";
}

} // namespace

std::string Transcoder::filterQuote(std::string_view path) {
    return quoteForGraph(escapeOptionValue(path));
}

std::optional<std::string> Transcoder::filterChain(const std::optional<LUT>& lut,
                                                   std::optional<int> scaleLongEdge) {
    std::string chain;
    if (lut) {
        chain = "lut3d=file=" + filterQuote(lut->url.native());
    }
    if (scaleLongEdge) {
        if (!chain.empty()) {
            chain += ",";
        }
        // The same n for both sides fits the picture into an n by n box.
        const auto n = std::to_string(*scaleLongEdge);
        chain += "scale=w=" + n + ":h=" + n +
                 ":force_original_aspect_ratio=decrease:force_divisible_by=2:flags=lanczos";
    }
    if (chain.empty()) {
        return std::nullopt;
    }
    return chain;
}

std::vector<std::string> Transcoder::arguments(const TranscodeRequest& request,
                                               const std::optional<std::filesystem::path>& output) {
    // The first picture and every sound stream: cameras record a microphone
    // to a stream of its own, and ffmpeg alone would keep only the first.
    // Each sound stream gets the preset's audio codec; a clip without sound
    // stays without. The timecode comes with the picture's metadata.
    std::vector<std::string> arguments{"-y",   "-i",  request.input.native(), "-map", "0:v:0",
                                       "-map", "0:a?"};
    if (const auto chain = filterChain(request.lut, request.scaleLongEdge)) {
        arguments.insert(arguments.end(), {"-vf", *chain});
    }
    const auto& preset = request.preset;
    arguments.insert(arguments.end(), preset.videoArgs.begin(), preset.videoArgs.end());
    if (preset.pixelFormat) {
        arguments.insert(arguments.end(), {"-pix_fmt", *preset.pixelFormat});
    }
    arguments.insert(arguments.end(), preset.audioArgs.begin(), preset.audioArgs.end());
    // Progress as key=value blocks on standard output; only errors in the log.
    arguments.insert(arguments.end(), {"-progress", "pipe:1", "-nostats", "-v", "error"});
    arguments.push_back(output.value_or(request.outputURL()).native());
    return arguments;
}

} // namespace DITKit
