/*
 * Cuts the end off a long text, by lines or by visible characters. lastLines first walks backwards
 * to find where the wanted lines begin, then copies forwards from there.
 */
#include "DITKit/Support/OutputTail.h"

#include "DITKit/Support/Unicode.h"

#include <algorithm>

namespace DITKit {

std::string lastLines(std::string_view text, std::size_t count) {
    // Walk back from the end: a long log is not split whole for a few lines.
    std::size_t start = text.size();
    std::size_t kept = 0;
    std::size_t end = text.size();
    while (kept < count && end > 0) {
        const auto feed = text.rfind('\n', end - 1);
        const std::size_t lineStart = feed == std::string_view::npos ? 0 : feed + 1;
        // Empty lines are not counted: in "a\n" the first step finds nothing after the feed, and
        // the second keeps "a".
        if (lineStart < end) {
            start = lineStart;
            ++kept;
        }
        if (feed == std::string_view::npos) {
            break;
        }
        end = feed;
    }

    std::string tail;
    for (std::size_t at = start; at < text.size();) {
        const auto feed = std::min(text.find('\n', at), text.size());
        // Blank lines between the kept ones are still in the range, so they are dropped here.
        if (feed > at) {
            if (!tail.empty()) {
                tail += '\n';
            }
            tail.append(text.substr(at, feed - at));
        }
        at = feed + 1;
    }
    return tail;
}

std::string lastCharacters(std::string_view text, std::size_t count) {
    return std::string(lastGraphemes(text, count));
}

} // namespace DITKit
