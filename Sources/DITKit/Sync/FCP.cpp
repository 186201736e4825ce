/*
 * Turns seconds and frame counts into FCPXML time texts. Seconds are first divided by the frame's
 * duration to reach a whole frame count; the text is then built from that count in integer
 * arithmetic, so no floating-point error shows in it. The functions take their fraction from
 * frameDuration, directly or through one another, and keep no state.
 */
#include "DITKit/Sync/FCP.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Sync/CountingRate.h"

#include <cmath>

namespace DITKit {
namespace {

struct FrameDuration {
    std::int64_t numerator;
    std::int64_t denominator;

    double seconds() const {
        return static_cast<double>(numerator) / static_cast<double>(denominator);
    }
};

FrameDuration frameDuration(FrameRate rate) {
    // countingRate keeps the denominator at 1 or more, so no later division is by zero.
    switch (countingRate(rate).kind()) {
    case FrameRate::Case::fps23_976:
        return {1001, 24000};
    case FrameRate::Case::fps29_97:
    case FrameRate::Case::fps29_97df:
        return {1001, 30000};
    case FrameRate::Case::fps59_94:
    case FrameRate::Case::fps59_94df:
        return {1001, 60000};
    default:
        return {1, countingRate(rate).nominal()};
    }
}

/// A millionth of a frame: far below one sample at any recorder's rate,
/// far above the error of a division in doubles.
constexpr double frameTolerance = 1e-6;

} // namespace

std::string FCP::frameDurationString(FrameRate rate) {
    const auto [numerator, denominator] = frameDuration(rate);
    return std::to_string(numerator) + "/" + std::to_string(denominator) + "s";
}

std::optional<std::int64_t> FCP::nearestFrame(double seconds, FrameRate rate) {
    return roundedInt64(seconds / frameDuration(rate).seconds());
}

std::optional<std::int64_t> FCP::wholeFrames(double seconds, FrameRate rate) {
    // A quotient of 47.9999999 gains the tolerance and floors to 48, while 47.9 stays 47.
    const double frames = std::floor(seconds / frameDuration(rate).seconds() + frameTolerance);
    return roundedInt64(frames);
}

std::string FCP::framesText(std::int64_t frames, FrameRate rate) {
    const auto [numerator, denominator] = frameDuration(rate);
    const auto scaled = checkedMultiply(frames, numerator);
    if (!scaled) {
        return "0s";
    }
    // At 23.976, 24000 frames scale to 24024000 and give "1001s"; 30 frames stay "30030/24000s".
    if (*scaled % denominator == 0) {
        return std::to_string(*scaled / denominator) + "s";
    }
    return std::to_string(*scaled) + "/" + std::to_string(denominator) + "s";
}

std::string FCP::time(double seconds, FrameRate rate) {
    const auto frames = nearestFrame(seconds, rate);
    return frames ? framesText(*frames, rate) : "0s";
}

} // namespace DITKit
