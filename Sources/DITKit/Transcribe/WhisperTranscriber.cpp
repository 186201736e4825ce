/*
 * Runs the speech-to-text tool as a child process and reads its answer back from a JSON file named
 * after the WAV. transcribe() settles the tool and the model first, so that nothing is launched
 * when either is absent, then builds the command line with arguments() and hands the finished file
 * to parseSegments(). The tool's error output goes to a scratch log that is read only when the run
 * failed.
 */
#include "DITKit/Transcribe/WhisperTranscriber.h"

#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/OutputTail.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Transcribe/TranscribeError.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

namespace DITKit {
namespace {

/// The log lines a failure quotes.
constexpr std::size_t errorTailLines = 8;

// An absent key and a value of another type, such as the string "12", both give the fallback, so a
// damaged number never throws.
double numberOr(const nlohmann::json& object, const char* key, double fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

} // namespace

WhisperTranscriber::WhisperTranscriber(std::optional<std::filesystem::path> modelOverride,
                                       WhisperLocator locator)
    : locator_(std::move(locator)), modelOverride_(std::move(modelOverride)) {}

std::vector<std::string> WhisperTranscriber::arguments(const std::filesystem::path& model,
                                                       const std::filesystem::path& audio,
                                                       const std::filesystem::path& outputBase) {
    // The file name alone decides: "ggml-base.en.bin" gives "en" and "ggml-base.bin" gives "auto",
    // while a ".en" in a folder name has no effect.
    const bool english = model.filename().string().find(".en") != std::string::npos;
    return {"-m",  model.string(),     "-f", audio.string(), "-l", english ? "en" : "auto", "-oj",
            "-of", outputBase.string()};
}

// Strict about the outer shape and lenient inside an entry: a wrong document, array or element
// throws, but absent offsets count as 0 and an absent text drops the entry.
std::vector<WhisperTranscriber::Entry> WhisperTranscriber::parseSegments(std::string_view json) {
    // A syntax error (or text that is not UTF-8) leaves as the reader's own error.
    const auto document = nlohmann::json::parse(json.begin(), json.end());
    const auto missing = [] {
        return TranscribeError::parseFailed("missing 'transcription' array");
    };
    if (!document.is_object()) {
        throw missing();
    }
    const auto transcription = document.find("transcription");
    if (transcription == document.end() || !transcription->is_array()) {
        throw missing();
    }
    std::vector<Entry> entries;
    for (const auto& element : *transcription) {
        if (!element.is_object()) {
            throw missing();
        }
        double from = 0;
        double to = 0;
        if (const auto offsets = element.find("offsets");
            offsets != element.end() && offsets->is_object()) {
            from = numberOr(*offsets, "from", 0);
            // Without "to" the entry ends where it starts, so a lone "from" of 1500 gives 1.5 to
            // 1.5 seconds and not an end before the start.
            to = numberOr(*offsets, "to", from);
        }
        std::string text;
        if (const auto found = element.find("text"); found != element.end() && found->is_string()) {
            text = trimmedWhitespace(found->get_ref<const std::string&>());
        }
        // The text is already trimmed here, so an entry of blanks alone is dropped too. Offsets
        // are divided from milliseconds: 1500 and 2750 become 1.5 and 2.75.
        if (!text.empty()) {
            entries.push_back({from / 1000, to / 1000, std::move(text)});
        }
    }
    return entries;
}

std::vector<TranscriptSegment>
WhisperTranscriber::transcribe(const std::filesystem::path& wav, const std::string& speaker,
                               const std::function<bool()>& isCancelled) const {
    const auto tool = locator_.whisperCLI();
    if (!tool) {
        throw TranscribeError::whisperNotFound();
    }
    const auto model = modelOverride_ ? modelOverride_ : locator_.model();
    if (!model) {
        throw TranscribeError::modelNotFound();
    }
    auto outputBase = wav;
    outputBase.replace_extension();
    auto json = outputBase;
    // Appended, not set with replace_extension: for "a.b.wav" the base is "a.b", and replacing
    // would give "a.json" where "a.b.json" is wanted.
    json += ".json";

    const auto log = ScratchFile::create("reruru-devodez-", ".log");
    ProcessRequest request;
    request.executable = *tool;
    request.arguments = arguments(*model, wav, outputBase);
    request.standardError = ProcessOutput::file(log.path());
    // An empty std::function throws when called, so the request gets one that answers false.
    request.isCancelled = isCancelled ? isCancelled : [] {
        return false;
    };
    const auto result = runProcess(request);
    // Tested before the exit status, so that a cancelled run is reported as cancelled and not as a
    // failure of the tool.
    if (result.cancelled) {
        throw TranscribeError::cancelled();
    }
    if (!result.succeeded()) {
        // An unreadable log only leaves the quoted tail empty; the tool's own failure is still
        // what gets thrown.
        const auto text = utf8TextOrEmpty(readWholeFileIfPossible(log.path()).value_or(""));
        const auto tail = lastLines(text, errorTailLines);
        if (result.endedBySignal) {
            throw TranscribeError::whisperEndedBySignal(result.status, tail);
        }
        throw TranscribeError::whisperFailed(result.status, tail);
    }

    // The bytes are in memory before the file is removed and are parsed afterwards, so no JSON
    // stays beside the WAV even when parsing throws.
    const auto bytes = readWholeFile(json);
    ::unlink(json.c_str());
    std::vector<TranscriptSegment> segments;
    for (auto& entry : parseSegments(bytes)) {
        segments.push_back({speaker, entry.start, entry.end, std::move(entry.text)});
    }
    return segments;
}

} // namespace DITKit
