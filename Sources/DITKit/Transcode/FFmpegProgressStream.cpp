/*
 * Turns raw output chunks into key=value pairs and reports the accumulated map at each "progress"
 * line. A chunk may end mid-line: the line buffer keeps the rest for the next feed().
 */
#include "DITKit/Transcode/FFmpegProgressStream.h"

#include "DITKit/Support/Unicode.h"

namespace DITKit {
namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

} // namespace

void FFmpegProgressStream::feed(std::string_view chunk,
                                const std::function<void(const Values&)>& onBlock) {
    lines_.append(chunk);
    while (const auto line = lines_.takeLine()) {
        // The first "=" splits, so "speed= 1.53x" gives "speed" and "1.53x"; a value may contain
        // further "=" signs.
        const auto separator = line->find('=');
        if (separator == std::string::npos || !isValidUTF8(*line)) {
            continue;
        }
        auto key = trimmed(std::string_view(*line).substr(0, separator));
        auto value = trimmed(std::string_view(*line).substr(separator + 1));
        // Both flags must be computed before key and value are moved into the map.
        const bool endsBlock = key == "progress";
        const bool isLast = endsBlock && value == "end";
        values_[std::move(key)] = std::move(value);
        if (endsBlock) {
            onBlock(values_);
            if (isLast) {
                return;
            }
        }
    }
}

} // namespace DITKit
