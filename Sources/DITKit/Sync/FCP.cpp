/*
 * Turns a frame rate into an exact fraction of a second and places times on that grid. The frame
 * count is found in floating point, but the result is built from whole numbers, so its text
 * carries no decimal rounding.
 */
#include "DITKit/Sync/FCP.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Sync/CountingRate.h"

#include <cstdint>

namespace DITKit {
namespace {

struct FrameDuration {
    std::int64_t numerator;
    std::int64_t denominator;
};

FrameDuration frameDuration(FrameRate rate) {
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
        // countingRate keeps the nominal value at 1 or more, so the denominator that time divides
        // by is not zero.
        return {1, countingRate(rate).nominal()};
    }
}

} // namespace

std::string FCP::frameDurationString(FrameRate rate) {
    const auto [numerator, denominator] = frameDuration(rate);
    return std::to_string(numerator) + "/" + std::to_string(denominator) + "s";
}

std::string FCP::time(double seconds, FrameRate rate) {
    const auto [numerator, denominator] = frameDuration(rate);
    // One second at 29.97 is 29.97 frames, rounded to 30, and 30 × 1001 gives "30030/30000s".
    const auto frames =
        roundedInt64(seconds / (static_cast<double>(numerator) / static_cast<double>(denominator)));
    const auto scaled = frames ? checkedMultiply(*frames, numerator) : std::nullopt;
    if (!scaled) {
        return "0s";
    }
    if (*scaled % denominator == 0) {
        return std::to_string(*scaled / denominator) + "s";
    }
    return std::to_string(*scaled) + "/" + std::to_string(denominator) + "s";
}

} // namespace DITKit
