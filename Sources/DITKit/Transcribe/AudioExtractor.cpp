#include "DITKit/Transcribe/AudioExtractor.h"

#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/OutputTail.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Transcribe/TranscribeError.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {
namespace {

/// The tail of ffmpeg's standard error that an extraction error carries.
constexpr std::size_t errorTailCharacters = 500;

/// What ffprobe prints for `selection` about `file`, one answer to a line and
/// without keys; standard error is not read. The exit status is not looked
/// at: the probes judge by what was printed.
std::string ask(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                std::initializer_list<std::string> selection) {
    ProcessRequest request;
    request.executable = ffprobe;
    request.arguments = {"-v", "error"};
    request.arguments.insert(request.arguments.end(), selection);
    request.arguments.insert(request.arguments.end(), {"-of", "default=nk=1:nw=1", file.string()});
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

std::string channelSum(std::int64_t channels) {
    std::string sum;
    for (std::int64_t c = 0; c < channels; ++c) {
        if (c > 0) {
            sum += '+';
        }
        sum += 'c';
        sum += std::to_string(c);
    }
    return sum;
}

/// The filter graph that turns every channel of every stream into one mono
/// signal "[a]", each channel weighed alike: each stream averaged on its
/// own, then the streams mixed by their channel counts ("<" keeps a sum of
/// loud channels from clipping).
std::optional<std::string> mixdownGraph(const std::vector<std::int64_t>& streams) {
    const auto average = [&](std::size_t k, const std::string& label) {
        return "[0:a:" + std::to_string(k) + "]pan=mono|c0<" + channelSum(streams[k]) + label;
    };
    std::vector<std::size_t> sounding;
    for (std::size_t k = 0; k < streams.size(); ++k) {
        if (streams[k] >= 1) {
            sounding.push_back(k);
        }
    }
    if (sounding.empty()) {
        return std::nullopt;
    }
    if (sounding.size() == 1) {
        return average(sounding.front(), "[a]");
    }
    std::string graph;
    std::string inputs;
    std::string weights;
    for (const auto k : sounding) {
        const auto label = "[s" + std::to_string(k) + "]";
        graph += average(k, label) + ";";
        inputs += label;
        if (!weights.empty()) {
            weights += ' ';
        }
        weights += std::to_string(streams[k]);
    }
    return graph + inputs + "amix=inputs=" + std::to_string(sounding.size()) +
           ":weights=" + weights + ":normalize=1[a]";
}

/// The filter graph that takes channel `channel`, counted through the
/// streams in order, as the mono signal "[a]".
std::optional<std::string> channelGraph(const std::vector<std::int64_t>& streams,
                                        std::int64_t channel) {
    for (std::size_t k = 0; k < streams.size() && channel >= 0; ++k) {
        if (channel < streams[k]) {
            return "[0:a:" + std::to_string(k) + "]pan=mono|c0=c" + std::to_string(channel) + "[a]";
        }
        channel -= std::max<std::int64_t>(streams[k], 0);
    }
    return std::nullopt;
}

/// Writes the signal "[a]" of `graph` as a 16 kHz mono 16-bit WAV; without a
/// graph the source had no sound to take.
void writeMono(const std::filesystem::path& ffmpeg, const std::filesystem::path& source,
               const std::optional<std::string>& graph, const std::filesystem::path& output) {
    if (!graph) {
        throw TranscribeError::extractionFailed(source.filename().string() + " has no audio");
    }
    runCapturing(ffmpeg, {"-y", "-i", source.string(), "-filter_complex", *graph, "-map", "[a]",
                          "-ar", "16000", "-c:a", "pcm_s16le", output.string()});
}

std::int64_t sum(const std::vector<std::int64_t>& counts) {
    std::int64_t total = 0;
    for (const auto count : counts) {
        total += std::max<std::int64_t>(count, 0);
    }
    return total;
}

} // namespace

std::int64_t AudioExtractor::ClipInfo::audioChannels() const {
    return audioStreamChannels.empty() ? 0 : audioStreamChannels.front();
}

std::int64_t AudioExtractor::ClipInfo::audioStreams() const {
    return static_cast<std::int64_t>(audioStreamChannels.size());
}

std::int64_t AudioExtractor::ClipInfo::totalAudioChannels() const {
    return sum(audioStreamChannels);
}

AudioExtractor::AudioExtractor(FFmpegLocator locator) : ff_(std::move(locator)) {}

AudioExtractor::ClipInfo AudioExtractor::probe(const std::filesystem::path& clip) const {
    const auto ffprobe = ff_.ffprobe();
    if (!ffprobe) {
        throw TranscribeError::ffmpegNotFound();
    }
    const auto trimmed = [](const std::string& text) {
        return std::string(trimmedWhitespace(text));
    };

    ClipInfo info;
    auto rate = trimmed(
        ask(*ffprobe, clip, {"-select_streams", "v:0", "-show_entries", "stream=r_frame_rate"}));
    info.frameRate = FrameRate::fromFFmpeg(rate.empty() ? "24" : rate);

    auto timecode = trimmed(
        ask(*ffprobe, clip, {"-select_streams", "v:0", "-show_entries", "stream_tags=timecode"}));
    if (timecode.empty()) {
        timecode = trimmed(ask(*ffprobe, clip, {"-show_entries", "format_tags=timecode"}));
    }
    if (!timecode.empty()) {
        info.startTimecode = Timecode::parse(timecode, info.frameRate);
    }

    info.audioStreamChannels = streamChannels(clip);
    return info;
}

std::vector<std::int64_t> AudioExtractor::streamChannels(const std::filesystem::path& file) const {
    const auto ffprobe = ff_.ffprobe();
    if (!ffprobe) {
        throw TranscribeError::ffmpegNotFound();
    }
    // One line per audio stream, as ffprobe can read them.
    const auto output =
        ask(*ffprobe, file, {"-select_streams", "a", "-show_entries", "stream=channels"});
    std::vector<std::int64_t> channels;
    for (const auto line : nonEmptyLines(output)) {
        channels.push_back(parseInt64(trimmedWhitespace(line)).value_or(0));
    }
    return channels;
}

std::filesystem::path AudioExtractor::extract(const SpeakerTrack& track,
                                              const std::filesystem::path& clip,
                                              const std::filesystem::path& folder) const {
    const auto ffmpeg = ff_.ffmpeg();
    if (!ffmpeg) {
        throw TranscribeError::ffmpegNotFound();
    }
    std::string name = track.name;
    for (auto& character : name) {
        if (character == '/') {
            character = '_';
        }
    }
    const auto output = folder / ("spk_" + name + ".wav");
    const auto& source = track.fileURL ? *track.fileURL : clip;
    const auto streams = streamChannels(source);

    std::optional<std::string> graph;
    if (!track.fileURL && track.channelIndex) {
        graph = channelGraph(streams, *track.channelIndex);
        if (!graph) {
            throw TranscribeError::extractionFailed(
                source.filename().string() + " has no audio channel " +
                std::to_string(*track.channelIndex) + " (it has " + std::to_string(sum(streams)) +
                ")");
        }
    } else {
        graph = mixdownGraph(streams);
    }
    writeMono(*ffmpeg, source, graph, output);
    return output;
}

std::filesystem::path AudioExtractor::extractMix(const std::filesystem::path& clip,
                                                 const std::filesystem::path& folder) const {
    const auto ffmpeg = ff_.ffmpeg();
    if (!ffmpeg) {
        throw TranscribeError::ffmpegNotFound();
    }
    createDirectories(folder);
    const auto output = folder / "mix.wav";
    writeMono(*ffmpeg, clip, mixdownGraph(streamChannels(clip)), output);
    return output;
}

} // namespace DITKit
