/*
 * Runs ffmpeg for one request and turns its progress output into callbacks. run() checks the
 * request, probes the duration, picks a free output name, then starts the child and drains its
 * standard output through FFmpegProgressStream into parseProgress(). Errors go to a scratch log,
 * which is read back only when ffmpeg fails. Cancellation is polled through isCancelled, and the
 * callbacks run inside the drain.
 */
#include "DITKit/Transcode/Transcoder.h"

#include "DITKit/Models/UniqueOutputURL.h"
#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/OutputTail.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Transcode/FFmpegProgressStream.h"
#include "DITKit/Transcode/TranscodeError.h"

#include <algorithm>
#include <unistd.h>

namespace DITKit {
namespace {

// A missing key gives no value, just as text that does not parse does, so callers handle both
// alike.
std::optional<double> number(const std::map<std::string, std::string>& values,
                             const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return parseDouble(found->second);
}

/// ffmpeg's log, whole; empty when it cannot be read or is not UTF-8.
std::string logText(const std::filesystem::path& log) {
    try {
        const auto file = FileReader::open(log);
        return utf8TextOrEmpty(file.read(0, static_cast<std::size_t>(file.size())));
    } catch (const std::exception&) {
        return {};
    }
}

// A folder that already exists is no error for create_directories.
void createOutputFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw FileSystemError(error.value(), folder);
    }
}

} // namespace

Transcoder::Transcoder(std::function<bool()> check)
    : Transcoder(FFmpegLocator(), std::move(check)) {}

// An empty check is replaced by one that returns false, so run() can call isCancelled without
// testing it first.
Transcoder::Transcoder(FFmpegLocator locator, std::function<bool()> check)
    : isCancelled(check ? std::move(check) : [] { return false; }), locator_(std::move(locator)) {}

double Transcoder::probeDuration(const std::filesystem::path& clip) const {
    const auto ffprobe = locator_.ffprobe();
    if (!ffprobe) {
        throw TranscodeError::ffmpegNotFound();
    }
    ProcessRequest request;
    request.executable = *ffprobe;
    request.arguments = {"-v",
                         "error",
                         "-show_entries",
                         "format=duration",
                         "-of",
                         "default=nokey=1:noprint_wrappers=1",
                         clip.native()};
    request.standardOutput = ProcessOutput::capture();
    // The exit status is not looked at: the output alone decides.
    const auto output = utf8TextOrEmpty(runProcess(request).standardOutput);
    if (const auto seconds = parseDouble(trimmedWhitespace(output))) {
        return *seconds;
    }
    throw TranscodeError::probeFailed("no duration for " + clip.filename().string());
}

// With out_time_us=5000000 and a total of 20, the position is 5 s and the fraction 0.25.
TranscodeProgress Transcoder::parseProgress(const std::map<std::string, std::string>& values,
                                            double totalSeconds) {
    TranscodeProgress progress;
    // "out_time_ms" is in microseconds too, despite its name.
    const auto microseconds = values.contains("out_time_us") ? number(values, "out_time_us")
                                                             : number(values, "out_time_ms");
    progress.currentSeconds = microseconds.value_or(0) / 1'000'000;
    if (totalSeconds > 0) {
        // ffmpeg's position can pass the probed duration, hence the cap. A total of 0 skips the
        // division.
        progress.fractionComplete = std::min(progress.currentSeconds / totalSeconds, 1.0);
    }
    progress.totalSeconds = totalSeconds;
    progress.fps = number(values, "fps");
    if (const auto speed = values.find("speed"); speed != values.end() && speed->second != "N/A") {
        progress.speed = speed->second;
    }
    return progress;
}

// The checks come before the folder is made, so a request refused for a missing tool, input or LUT
// leaves nothing on disk.
TranscodeResult Transcoder::run(const TranscodeRequest& request, const ProgressCallback& progress) {
    const auto ffmpeg = locator_.ffmpeg();
    if (!ffmpeg) {
        throw TranscodeError::ffmpegNotFound();
    }
    std::error_code error;
    if (!std::filesystem::exists(request.input, error)) {
        throw TranscodeError::inputNotFound(request.input);
    }
    if (request.lut) {
        request.lut->validate();
    }
    createOutputFolder(request.outputDirectory);
    const auto startedAt = std::chrono::system_clock::now();

    double duration = 0;
    try {
        duration = probeDuration(request.input);
    } catch (const std::exception&) {
        // Without a duration the run goes on; its fractions stay at 0.
    }

    // Free now; ffmpeg's "-y" then never meets an existing file.
    const auto output = uniqueOutputURL(request.outputURL());
    const auto log = ScratchFile::create("vudezo-dovoru-", ".log");
    ProcessRequest process;
    process.executable = *ffmpeg;
    process.arguments = arguments(request, output);
    process.standardOutput = ProcessOutput::capture();
    // With the errors in a file, standard output is the only pipe to drain, and ffmpeg cannot
    // stall on a full error pipe.
    process.standardError = ProcessOutput::file(log.path());
    // Once a cancel is seen, what ffmpeg still writes is read and dropped.
    bool cancelSeen = false;
    // Latches: after the first true, isCancelled is not asked again, so a check that turns back to
    // false cannot revive the run.
    process.isCancelled = [&] {
        return cancelSeen = cancelSeen || isCancelled();
    };

    FFmpegProgressStream stream;
    ChildProcess child(process);
    child.drain([&](std::string_view bytes) {
        if (cancelSeen) {
            return;
        }
        stream.feed(bytes, [&](const FFmpegProgressStream::Values& values) {
            // One chunk can complete several blocks, each giving its own call. `progress` must
            // hold a function, since calling an empty std::function throws.
            progress(parseProgress(values, duration));
        });
    });
    // Waiting comes after the drain; the other way round, ffmpeg could block on a full pipe and
    // never exit.
    const auto exit = child.wait();
    // Tested before success, so a cancelled run is reported as cancelled whatever status ffmpeg
    // ended with.
    if (exit.cancelled) {
        // The name was free when the run began: what stands there is ffmpeg's
        // unfinished file, which must not pass for a daily.
        ::unlink(output.c_str());
        throw TranscodeError::cancelled();
    }
    if (!exit.succeeded()) {
        // Only the log's last 8 lines go into the message.
        throw TranscodeError::ffmpegFailed(exit.status, lastLines(logText(log.path()), 8));
    }
    return TranscodeResult{request, output, duration, startedAt, std::chrono::system_clock::now()};
}

} // namespace DITKit
