#pragma once

#include "DITKit/Transcribe/TranscriptSegment.h"
#include "DITKit/Transcribe/WhisperLocator.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// Runs whisper-cli on one 16 kHz mono WAV and turns the JSON it writes
/// beside the WAV into transcript lines.
class WhisperTranscriber {
public:
    /// One entry of the tool's "transcription" array, in seconds.
    struct Entry {
        double start = 0;
        double end = 0;
        std::string text;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit WhisperTranscriber(std::optional<std::filesystem::path> modelOverride = std::nullopt,
                                WhisperLocator locator = WhisperLocator());

    /// The locator's own answer; the override plays no part.
    bool isAvailable() const { return locator_.isAvailable(); }

    /// Blocks until the tool ends, asking `isCancelled` every 100 ms; every
    /// line carries `speaker`. Throws TranscribeError (whisperNotFound,
    /// modelNotFound, cancelled, whisperFailed, parseFailed), the file
    /// system's error when the JSON is missing, or the JSON reader's error.
    std::vector<TranscriptSegment> transcribe(const std::filesystem::path& wav,
                                              const std::string& speaker,
                                              const std::function<bool()>& isCancelled) const;

    /// -m MODEL -f AUDIO -l en|auto -oj -of BASE; "en" when the model's file
    /// name holds ".en".
    static std::vector<std::string> arguments(const std::filesystem::path& model,
                                              const std::filesystem::path& audio,
                                              const std::filesystem::path& outputBase);

    /// The entries of the tool's JSON whose text is not blank, in order.
    static std::vector<Entry> parseSegments(std::string_view json);

private:
    WhisperLocator locator_;
    std::optional<std::filesystem::path> modelOverride_;
};

} // namespace DITKit
