/*
 * Pins down the exact ffmpeg command line that a transcode request turns into, without running
 * ffmpeg. Whole argument lists are compared, so the order counts as much as the values. The other
 * tests cover the parts that may be missing or replaced, namely the pixel format, the filter chain
 * and the output path, and the quoting of paths inside a filter.
 */
#include "DITKit/Transcode/Transcoder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DITKit;
using Arguments = std::vector<std::string>;

namespace {

// Input and output folder are fixed, so the preset's container alone decides the planned name,
// such as /out/A001.mov or /out/A001.mp4.
TranscodeRequest request(const TranscodePreset& preset, std::optional<LUT> lut,
                         std::optional<int> scale) {
    return {"/cards/A001.mxf", "/out", preset, std::move(lut), scale};
}

// Width and height name the same box and the picture shrinks or grows to fit it with its shape
// kept, so the number limits the longer edge. 3840x2160 becomes 1920x1080, and an upright
// 2160x3840 becomes 1080x1920. Even sides are needed by subsampled pixel formats.
const std::string scale1920 =
    "scale=w=1920:h=1920:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=lanczos";

} // namespace

TEST(TranscodeCommand, ArgumentsPerPresetLookAndSize) {
    struct Case {
        const char* label;
        TranscodeRequest request;
        Arguments expected;
    };
    // The question mark in 0:a? makes the audio optional, so a silent clip does not fail. The LUT
    // comes before the scaling in the chain, and -vf is left out altogether when there is neither.
    // The output path stays last, because ffmpeg applies options to the file that follows them.
    const Case cases[]{
        {"ProRes HQ, nothing to filter",
         request(TranscodePreset::proRes422HQ, std::nullopt, std::nullopt),
         {"-y",          "-i",    "/cards/A001.mxf", "-map",       "0:v:0",  "-map",
          "0:a?",        "-c:v",  "prores_ks",       "-profile:v", "3",      "-pix_fmt",
          "yuv422p10le", "-c:a",  "pcm_s16le",       "-progress",  "pipe:1", "-nostats",
          "-v",          "error", "/out/A001.mov"}},
        {"ProRes HQ, LUT and HD",
         request(TranscodePreset::proRes422HQ, LUT("/luts/show.cube"), 1920),
         {"-y",     "-i",           "/cards/A001.mxf",
          "-map",   "0:v:0",        "-map",
          "0:a?",   "-vf",          "lut3d=file='/luts/show.cube'," + scale1920,
          "-c:v",   "prores_ks",    "-profile:v",
          "3",      "-pix_fmt",     "yuv422p10le",
          "-c:a",   "pcm_s16le",    "-progress",
          "pipe:1", "-nostats",     "-v",
          "error",  "/out/A001.mov"}},
        {"Proxy, LUT only",
         request(TranscodePreset::proResProxy, LUT("/luts/show.cube"), std::nullopt),
         {"-y",     "-i",           "/cards/A001.mxf",
          "-map",   "0:v:0",        "-map",
          "0:a?",   "-vf",          "lut3d=file='/luts/show.cube'",
          "-c:v",   "prores_ks",    "-profile:v",
          "0",      "-pix_fmt",     "yuv422p10le",
          "-c:a",   "pcm_s16le",    "-progress",
          "pipe:1", "-nostats",     "-v",
          "error",  "/out/A001.mov"}},
        {"DNxHR LB, scale only",
         request(TranscodePreset::dnxhrLB, std::nullopt, 1280),
         {"-y",
          "-i",
          "/cards/A001.mxf",
          "-map",
          "0:v:0",
          "-map",
          "0:a?",
          "-vf",
          "scale=w=1280:h=1280:force_original_aspect_ratio=decrease:force_divisible_by=2:"
          "flags=lanczos",
          "-c:v",
          "dnxhd",
          "-profile:v",
          "dnxhr_lb",
          "-pix_fmt",
          "yuv422p",
          "-c:a",
          "pcm_s16le",
          "-progress",
          "pipe:1",
          "-nostats",
          "-v",
          "error",
          "/out/A001.mov"}},
        {"H.264: the pixel format between the video and the audio arguments",
         request(TranscodePreset::h264Review, std::nullopt, 3840),
         {"-y",
          "-i",
          "/cards/A001.mxf",
          "-map",
          "0:v:0",
          "-map",
          "0:a?",
          "-vf",
          "scale=w=3840:h=3840:force_original_aspect_ratio=decrease:force_divisible_by=2:"
          "flags=lanczos",
          "-c:v",
          "libx264",
          "-crf",
          "23",
          "-preset",
          "medium",
          "-pix_fmt",
          "yuv420p",
          "-c:a",
          "aac",
          "-b:a",
          "192k",
          "-progress",
          "pipe:1",
          "-nostats",
          "-v",
          "error",
          "/out/A001.mp4"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Transcoder::arguments(c.request), c.expected) << c.label;
    }
}

TEST(TranscodeCommand, APresetWithoutPixelFormatHasNoPixelFormatArgument) {
    // A copy, so that resetting the pixel format leaves the shared preset untouched for other
    // tests.
    auto preset = TranscodePreset::dnxhrHQ;
    preset.pixelFormat.reset();
    const auto arguments = Transcoder::arguments(request(preset, std::nullopt, std::nullopt));
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-pix_fmt"), 0);
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-vf"), 0);
}

TEST(TranscodeCommand, AGivenOutputReplacesThePlannedOne) {
    // The name actually written can differ from the planned one when that is taken, so the caller
    // can pass it in.
    const auto arguments = Transcoder::arguments(
        request(TranscodePreset::proRes422, std::nullopt, std::nullopt), "/out/A001 2.mov");
    EXPECT_EQ(arguments.back(), "/out/A001 2.mov");
}

TEST(TranscodeCommand, FilterChainIsAbsentWithNothingToFilter) {
    EXPECT_EQ(Transcoder::filterChain(std::nullopt, std::nullopt), std::nullopt);
}

// Each path comes out of ffmpeg's two unquoting levels (the graph, then the
// option value) as itself; the real round trip is in TranscoderTests.
TEST(TranscodeCommand, FilterQuoteSurvivesBothLevels) {
    // Outer quotes protect commas, brackets, semicolons and inner spaces from the graph level;
    // backslashes, colons, apostrophes and spaces at either end need a backslash for the option
    // level too. An apostrophe cannot stand inside quotes, so the quoted part ends after a
    // backslash, an escaped apostrophe follows and a new quoted part begins. The graph level then
    // leaves a backslash and an apostrophe, which the option level turns into the apostrophe.
    const std::pair<std::string, std::string> cases[]{
        {"/luts/show.cube", "'/luts/show.cube'"},
        {"/luts/My Look.cube", "'/luts/My Look.cube'"},
        {"/luts/Director's Cut.cube", "'/luts/Director\\'\\''s Cut.cube'"},
        {"/luts/a\\b.cube", "'/luts/a\\\\b.cube'"},
        {"/luts/10:30.cube", "'/luts/10\\:30.cube'"},
        {"/luts/a,b[c];d.cube", "'/luts/a,b[c];d.cube'"},
        {" lead and trail ", "'\\ lead and trail\\ '"},
    };
    for (const auto& [path, quoted] : cases) {
        EXPECT_EQ(Transcoder::filterQuote(path), quoted) << path;
    }
}
