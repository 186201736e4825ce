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

ProcessRequest durationRequest(const std::filesystem::path& ffprobe,
                               const std::filesystem::path& clip) {
    ProcessRequest request;
    request.executable = ffprobe;
    request.arguments = {"-v",
                         "error",
                         "-show_entries",
                         "format=duration",
                         "-of",
                         "default=nokey=1:noprint_wrappers=1",
                         clip.native()};
    request.standardOutput = ProcessOutput::capture();
    return request;
}

/// The duration in ffprobe's output; the exit status is not looked at.
double durationIn(const std::string& output, const std::filesystem::path& clip) {
    if (const auto seconds = parseDouble(trimmedWhitespace(utf8TextOrEmpty(output)))) {
        return *seconds;
    }
    throw TranscodeError::probeFailed("no duration for " + clip.filename().string());
}

/// The duration probe of a run, started beside ffmpeg: its answer is first
/// needed by the first progress report, and ffprobe's start-up then costs
/// the run no time. A probe that cannot run or gives no number is 0.
class DurationProbe {
public:
    DurationProbe(const std::optional<std::filesystem::path>& ffprobe,
                  const std::filesystem::path& clip)
        : clip_(clip) {
        if (!ffprobe) {
            seconds_ = 0;
            return;
        }
        try {
            probe_.emplace(durationRequest(*ffprobe, clip));
        } catch (const std::exception&) {
            seconds_ = 0;
        }
    }

    /// Waits for ffprobe the first time it is asked.
    double seconds() {
        if (!seconds_) {
            std::string output;
            try {
                probe_->drain([&](std::string_view bytes) { output.append(bytes); });
                probe_->wait();
                seconds_ = durationIn(output, clip_);
            } catch (const std::exception&) {
                seconds_ = 0;
            }
            probe_.reset();
        }
        return *seconds_;
    }

private:
    std::filesystem::path clip_;
    std::optional<ChildProcess> probe_;
    std::optional<double> seconds_;
};

/// The output name of one run, claimed before ffmpeg starts and removed
/// again unless the run keeps it: a failed or cancelled run leaves nothing
/// under a daily's name (the next run would write "clip 2.mov" beside it).
class ClaimedOutput {
public:
    explicit ClaimedOutput(const std::filesystem::path& planned)
        : path_(claimUniqueOutput(planned)) {}
    ~ClaimedOutput() {
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    ClaimedOutput(const ClaimedOutput&) = delete;
    ClaimedOutput& operator=(const ClaimedOutput&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    void keep() noexcept { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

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
    return durationIn(runProcess(durationRequest(*ffprobe, clip)).standardOutput, clip);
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
    DurationProbe duration(locator_.ffprobe(), request.input);

    // Claimed now, so that no other transcode (another window, another
    // program) writes under the same name; ffmpeg's "-y" then writes into
    // the claimed file, and never over anything else.
    ClaimedOutput output(request.outputURL());
    const auto log = ScratchFile::create("vudezo-dovoru-", ".log");
    ProcessRequest process;
    process.executable = *ffmpeg;
    process.arguments = arguments(request, output.path());
    process.standardOutput = ProcessOutput::capture();
    process.standardError = ProcessOutput::file(log.path());
    // Once a cancel is seen, what ffmpeg still writes is read and dropped.
    bool cancelSeen = false;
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
            progress(parseProgress(values, duration.seconds()));
        });
    });
    const auto exit = child.wait();
    if (exit.cancelled) {
        throw TranscodeError::cancelled();
    }
    if (!exit.succeeded()) {
        const auto tail = lastLines(logText(log.path()), 8);
        if (exit.endedBySignal) {
            throw TranscodeError::ffmpegEndedBySignal(exit.status, tail);
        }
        throw TranscodeError::ffmpegFailed(exit.status, tail);
    }
    output.keep();
    return TranscodeResult{request, output.path(), duration.seconds(), startedAt,
                           std::chrono::system_clock::now()};
}

} // namespace DITKit
