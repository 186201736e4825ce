/*
 * Splits a moment into calendar fields and writes them zero-padded. A Timestamp first loses its
 * fraction in secondsOf; the local forms then go through localtime_r and the ISO forms through
 * gmtime_r, and both kinds share the append helpers below.
 */
#include "DITKit/Support/DateText.h"

#include <charconv>
#include <ctime>

namespace DITKit {
namespace {

/// Whole seconds, rounded toward the past so that a moment just before
/// midnight never prints as the next day.
std::time_t secondsOf(Timestamp moment) {
    // Half a second before 1970 gives -1, which is 23:59:59 in UTC; a plain cast would give 0, the
    // next day.
    return static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count());
}

// `width` counts digits without the sign, and longer values are not cut: -5 at width 4 gives
// "-0005", 12345 stays whole.
void appendPadded(std::string& text, long value, int width) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
    (void)error;
    if (value < 0) {
        text.push_back('-');
    }
    for (auto length = end - digits; length < width; ++length) {
        text.push_back('0');
    }
    text.append(digits, end);
}

void appendDate(std::string& text, const std::tm& parts) {
    // tm_year counts from 1900 and tm_mon from 0. The long literal makes the sum a long, so where
    // long is 64 bits a year near int's limit does not overflow.
    appendPadded(text, parts.tm_year + 1900L, 4);
    text.push_back('-');
    appendPadded(text, parts.tm_mon + 1, 2);
    text.push_back('-');
    appendPadded(text, parts.tm_mday, 2);
}

void appendTime(std::string& text, const std::tm& parts) {
    appendPadded(text, parts.tm_hour, 2);
    text.push_back(':');
    appendPadded(text, parts.tm_min, 2);
    text.push_back(':');
    appendPadded(text, parts.tm_sec, 2);
}

std::tm localParts(Timestamp moment) {
    const std::time_t seconds = secondsOf(moment);
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    return parts;
}

} // namespace

std::string localDateTimeText(Timestamp moment) {
    const auto parts = localParts(moment);
    std::string text;
    appendDate(text, parts);
    text.push_back(' ');
    appendTime(text, parts);
    return text;
}

std::string localDateText(Timestamp moment) {
    std::string text;
    appendDate(text, localParts(moment));
    return text;
}

std::string iso8601Text(Timestamp moment) {
    return iso8601Text(FileTime{secondsOf(moment), 0});
}

std::string iso8601Text(FileTime time) {
    const auto seconds = static_cast<std::time_t>(time.seconds);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    std::string text;
    appendDate(text, parts);
    text.push_back('T');
    appendTime(text, parts);
    text.push_back('Z');
    return text;
}

} // namespace DITKit
