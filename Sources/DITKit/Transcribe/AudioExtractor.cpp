/*
 * Builds ffprobe and ffmpeg command lines, runs them as child processes and turns the outcome into
 * facts about a clip or into WAV files. Probing asks one question per process and reads what was
 * printed, so a failed question looks the same as an empty answer. Extraction goes by the exit
 * status instead and throws with the end of standard error. Both extraction methods produce 16 kHz
 * mono 16-bit PCM and return the path they wrote. The tool is looked up through `ff_` at the start
 * of each call.
 */
#include "DITKit/Transcribe/AudioExtractor.h"

#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/OutputTail.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Transcribe/TranscribeError.h"

#include <string>
#include <string_view>
#include <vector>

namespace DITKit {
namespace {

/// The tail of ffmpeg's standard error that an extraction error carries.
constexpr std::size_t errorTailCharacters = 500;

/// Standard output as text; standard error is not read. The exit status is
/// not looked at: the probes judge by what was printed.
std::string run(const std::filesystem::path& tool, std::vector<std::string> arguments) {
    ProcessRequest request;
    request.executable = tool;
    request.arguments = std::move(arguments);
    request.standardOutput = ProcessOutput::capture();
    return utf8TextOrEmpty(runProcess(request).standardOutput);
}

/// Runs an extraction; a failure carries the end of ffmpeg's standard error.
void runCapturing(const std::filesystem::path& tool, std::vector<std::string> arguments) {
    ProcessRequest request;
    request.executable = tool;
    request.arguments = std::move(arguments);
    request.standardError = ProcessOutput::capture();
    auto result = runProcess(request);
    if (!result.succeeded()) {
        throw TranscribeError::extractionFailed(
            lastCharacters(utf8TextOrEmpty(std::move(result.standardError)), errorTailCharacters));
    }
}

} // namespace

AudioExtractor::AudioExtractor(FFmpegLocator locator) : ff_(std::move(locator)) {}

AudioExtractor::ClipInfo AudioExtractor::probe(const std::filesystem::path& clip) const {
    const auto ffprobe = ff_.ffprobe();
    if (!ffprobe) {
        throw TranscribeError::ffmpegNotFound();
    }
    // The output format drops keys and section wrappers, so ffprobe prints bare values, one to a
    // line. With keys left in, the parsing below would meet "channels=2" instead of "2".
    const auto ask = [&](std::vector<std::string> selection) {
        std::vector<std::string> arguments{"-v", "error"};
        arguments.insert(arguments.end(), selection.begin(), selection.end());
        arguments.insert(arguments.end(), {"-of", "default=nk=1:nw=1", clip.string()});
        return run(*ffprobe, std::move(arguments));
    };
    // Returns an owned string, so the result outlives the temporary that `ask` hands in.
    const auto trimmed = [](const std::string& text) {
        return std::string(trimmedWhitespace(text));
    };

    ClipInfo info;
    // Asked before the timecode, which is parsed with this rate. ffprobe prints a fraction here,
    // such as "30000/1001".
    auto rate = trimmed(ask({"-select_streams", "v:0", "-show_entries", "stream=r_frame_rate"}));
    info.frameRate = FrameRate::fromFFmpeg(rate.empty() ? "24" : rate);

    auto timecode =
        trimmed(ask({"-select_streams", "v:0", "-show_entries", "stream_tags=timecode"}));
    if (timecode.empty()) {
        timecode = trimmed(ask({"-show_entries", "format_tags=timecode"}));
    }
    if (!timecode.empty()) {
        // A tag that does not parse leaves the start absent, just like no tag. A ";" in the tag
        // makes this timecode drop-frame, but `info.frameRate` keeps its non-drop rate.
        info.startTimecode = Timecode::parse(timecode, info.frameRate);
    }

    const auto channels =
        trimmed(ask({"-select_streams", "a:0", "-show_entries", "stream=channels"}));
    info.audioChannels = parseInt64(channels).value_or(0);

    const auto streams = ask({"-select_streams", "a", "-show_entries", "stream=index"});
    // ffprobe prints one index per audio stream, so the lines are counted and their values
    // ignored: indexes 1 and 2 mean two streams.
    info.audioStreams = static_cast<std::int64_t>(nonEmptyLines(streams).size());
    return info;
}

std::filesystem::path AudioExtractor::extract(const SpeakerTrack& track,
                                              const std::filesystem::path& clip,
                                              const std::filesystem::path& folder) const {
    const auto ffmpeg = ff_.ffmpeg();
    if (!ffmpeg) {
        throw TranscribeError::ffmpegNotFound();
    }
    // A "/" left in the name would make the output path point into a subfolder.
    std::string name = track.name;
    for (auto& character : name) {
        if (character == '/') {
            character = '_';
        }
    }
    const auto output = folder / ("spk_" + name + ".wav");
    const auto& source = track.fileURL ? *track.fileURL : clip;

    std::vector<std::string> arguments{"-y", "-i", source.string()};
    // Channel 1 gives the filter "[0:a]pan=mono|c0=c1[a]": the single output channel is a copy of
    // that input channel, and `-map` sends just this result to the file.
    if (!track.fileURL && track.channelIndex) {
        arguments.insert(arguments.end(),
                         {"-filter_complex",
                          "[0:a]pan=mono|c0=c" + std::to_string(*track.channelIndex) + "[a]",
                          "-map", "[a]"});
    } else {
        arguments.insert(arguments.end(), {"-ac", "1"});
    }
    arguments.insert(arguments.end(), {"-ar", "16000", "-c:a", "pcm_s16le", output.string()});
    runCapturing(*ffmpeg, std::move(arguments));
    return output;
}

std::filesystem::path AudioExtractor::extractMix(const std::filesystem::path& clip,
                                                 const std::filesystem::path& folder) const {
    const auto ffmpeg = ff_.ffmpeg();
    if (!ffmpeg) {
        throw TranscribeError::ffmpegNotFound();
    }
    // ffmpeg does not create missing folders itself.
    createDirectories(folder);
    const auto output = folder / "mix.wav";
    runCapturing(*ffmpeg, {"-y", "-i", clip.string(), "-vn", "-ac", "1", "-ar", "16000", "-c:a",
                           "pcm_s16le", output.string()});
    return output;
}

} // namespace DITKit
