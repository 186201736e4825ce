#include "DITKit/Transcribe/SpeechClassifier.h"

#include "DITKit/Support/Unicode.h"

#include <array>

namespace DITKit {
namespace {

constexpr std::array<std::string_view, 3> musicSymbols{"\u266A", "\U0001F3B5", "\U0001F3B6"};

// Searched for as parts of the lowercased line, so entries must be lower case; "drum" also finds
// "[Drums]".
constexpr std::array<std::string_view, 9> musicKeywords{"music",        "guitar", "singing",
                                                        "song",         "piano",  "music playing",
                                                        "instrumental", "melody", "drum"};

/// The first and last characters (as the user sees them) are a matching pair
/// of round or square brackets; one bracket alone is not a pair.
bool isBracketed(std::string_view text) {
    const auto characters = graphemes(text);
    if (characters.size() < 2) {
        return false;
    }
    const auto first = characters.front();
    const auto last = characters.back();
    return (first == "(" && last == ")") || (first == "[" && last == "]");
}

} // namespace

const std::set<std::string>& SpeechClassifier::nonSpeechLabels() {
    static const std::set<std::string> labels{std::string(musicLabel), std::string(soundLabel)};
    return labels;
}

std::optional<std::string> SpeechClassifier::nonSpeechSpeaker(std::string_view text) {
    const auto trimmed = trimmedWhitespace(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    for (auto symbol : musicSymbols) {
        if (trimmed.find(symbol) != std::string_view::npos) {
            return std::string(musicLabel);
        }
    }
    if (!isBracketed(trimmed)) {
        return std::nullopt;
    }
    const auto lower = lowercased(trimmed);
    for (auto keyword : musicKeywords) {
        if (lower.find(keyword) != std::string::npos) {
            return std::string(musicLabel);
        }
    }
    // Bracketed without a music keyword, such as "[door slams]".
    return std::string(soundLabel);
}

std::vector<TranscriptSegment> SpeechClassifier::relabel(std::vector<TranscriptSegment> segments) {
    for (auto& segment : segments) {
        // Just the speaker is replaced; the text stays, and speech keeps its speaker.
        if (auto label = nonSpeechSpeaker(segment.text)) {
            segment.speaker = std::move(*label);
        }
    }
    return segments;
}

} // namespace DITKit
