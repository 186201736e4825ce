/*
 * Turns timecode labels into a plain count of frames and back, and maps ffprobe's rate text to a
 * FrameRate. A label goes through parse, which splits it, to fromComponents, which folds the four
 * fields into one count; components undoes that and formatted prints the result. Drop-frame
 * counting lives in those two conversions alone: the stored count has no gaps, so both must take
 * the skipped labels per minute from the same rate.
 */
#include "DITKit/Timecode/Timecode.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/NumberText.h"

#include <cmath>
#include <vector>

namespace DITKit {

FrameRate FrameRate::dropFrameVariant() const noexcept {
    switch (case_) {
    case Case::fps29_97:
        return fps29_97df;
    case Case::fps59_94:
        return fps59_94df;
    default:
        return *this;
    }
}

FrameRate FrameRate::fromFFmpeg(std::string_view text) {
    std::vector<double> numbers;
    std::size_t start = 0;
    // Without a further slash the end is clamped to the text's size, so start lands one past it
    // and the loop ends.
    while (start <= text.size()) {
        const std::size_t slash = std::min(text.find('/', start), text.size());
        const auto piece = text.substr(start, slash - start);
        if (!piece.empty()) {
            if (auto number = parseDouble(piece)) {
                numbers.push_back(*number);
            }
        }
        start = slash + 1;
    }

    double value = 24;
    // Anything but two numbers with a nonzero divisor is tried as one plain number, and failing
    // that the 24 set above stands.
    if (numbers.size() == 2 && numbers[1] != 0) {
        value = numbers[0] / numbers[1];
    } else if (auto whole = parseDouble(text)) {
        value = *whole;
    }
    // Below half a frame per second the nominal rate would round to 0 and
    // every label would divide by it; such a text is no usable rate.
    const auto nominal = roundedInt64(value);
    if (!std::isfinite(value) || value < 0.5 || !nominal) {
        return fps24;
    }

    // Thousandths absorb the endless fraction of the 1001 rates: 30000/1001 is 29.97002997…, which
    // becomes 29970 / 1000 and equals the literal 29.97.
    const double rounded = std::round(value * 1000) / 1000;
    if (rounded == 24) {
        return fps24;
    }
    if (rounded == 25) {
        return fps25;
    }
    if (rounded == 30) {
        return fps30;
    }
    // A true 60 is no 59.94: it counts real seconds at its own rate.
    if (rounded == 59.94) {
        return fps59_94;
    }
    if (rounded == 23.976) {
        return fps23_976;
    }
    if (rounded == 29.97) {
        return fps29_97;
    }
    // The unrounded value is kept as the real rate: 120000/1001 gives 120 labels per second but
    // about 119.88 real frames.
    return other(*nominal, value);
}

std::optional<Timecode> Timecode::fromComponents(std::int64_t hours, std::int64_t minutes,
                                                 std::int64_t seconds, std::int64_t frames,
                                                 FrameRate rate) {
    // Each step runs only if the one before it fitted into 64 bits, so one overflow empties all
    // the later results and ends in nullopt.
    const auto hourMinutes = checkedMultiply(hours, 60);
    const auto totalMinutes = hourMinutes ? checkedAdd(*hourMinutes, minutes) : std::nullopt;
    const auto minuteSeconds = totalMinutes ? checkedMultiply(*totalMinutes, 60) : std::nullopt;
    const auto totalSeconds = minuteSeconds ? checkedAdd(*minuteSeconds, seconds) : std::nullopt;
    const auto secondFrames =
        totalSeconds ? checkedMultiply(*totalSeconds, rate.nominal()) : std::nullopt;
    auto count = secondFrames ? checkedAdd(*secondFrames, frames) : std::nullopt;
    // Labels are skipped in every minute except each tenth, hence TM − TM / 10. At 29.97
    // drop-frame 00:01:00;02 is 1802 − 2 = frame 1800, and 00:10:00;00 is 18000 − 18 = frame
    // 17982.
    if (count && rate.isDrop()) {
        // TM − TM / 10 cannot overflow; only the product and the difference can.
        const auto skipped =
            checkedMultiply(*totalMinutes - *totalMinutes / 10, rate.dropFramesPerMinute());
        count = skipped ? checkedSubtract(*count, *skipped) : std::nullopt;
    }
    if (!count) {
        return std::nullopt;
    }
    return Timecode(*count, rate);
}

std::optional<Timecode> Timecode::parse(std::string_view text, FrameRate rate) {
    std::vector<std::int64_t> fields;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t separator = std::min(text.find_first_of(":;.", start), text.size());
        const auto piece = text.substr(start, separator - start);
        // Empty pieces are passed over, so a doubled or trailing separator adds no field; a piece
        // that is no integer rejects the whole text.
        if (!piece.empty()) {
            const auto field = parseInt64(piece);
            if (!field) {
                return std::nullopt;
            }
            fields.push_back(*field);
        }
        start = separator + 1;
    }
    if (fields.size() != 4) {
        return std::nullopt;
    }
    const auto countingRate =
        text.find(';') != std::string_view::npos ? rate.dropFrameVariant() : rate;
    return fromComponents(fields[0], fields[1], fields[2], fields[3], countingRate);
}

Timecode::Components Timecode::components() const noexcept {
    // 128-bit arithmetic: the drop-frame correction adds about 0.1 % to the
    // count, which must not overflow even for the largest frame numbers.
    __extension__ using Wide = __int128;
    const Wide nominal = rate.nominal();
    // A rate built with other() may have a nominal of 0, which would be a division by zero below.
    if (nominal < 1) {
        return {0, 0, 0, 0};
    }
    Wide frame = frameNumber;
    if (rate.isDrop()) {
        const Wide drop = rate.dropFramesPerMinute();
        // Real frames per block: at 29.97 drop-frame ten minutes hold 18000 − 18 = 17982 and a
        // dropping minute 1800 − 2 = 1798.
        const Wide perTenMinutes = nominal * 600 - 9 * drop;
        const Wide perMinute = nominal * 60 - drop;
        const Wide tens = frame / perTenMinutes;
        const Wide rest = frame - tens * perTenMinutes;
        frame += 9 * drop * tens;
        // The first minute of each ten drops nothing and is longer by `drop`, so that is taken off
        // before dividing. Frame 1799 gives 1797 / 1798 = 0 and stays 00:00:59;29; frame 1800
        // gives 1, becomes 1802 and reads 00:01:00;02.
        if (rest > drop) {
            frame += drop * ((rest - drop) / perMinute);
        }
    }
    const Wide totalSeconds = frame / nominal;
    return {static_cast<std::int64_t>(totalSeconds / 3600),
            static_cast<std::int64_t>((totalSeconds / 60) % 60),
            static_cast<std::int64_t>(totalSeconds % 60),
            static_cast<std::int64_t>(frame - totalSeconds * nominal)};
}

namespace {

// Pads to at least two digits; a negative value gets no zero, and 100 or more keeps all its
// digits.
void appendTwoDigits(std::string& text, std::int64_t value) {
    if (value >= 0 && value < 10) {
        text.push_back('0');
    }
    text += std::to_string(value);
}

} // namespace

std::string Timecode::formatted() const {
    const auto [h, m, s, f] = components();
    std::string text;
    appendTwoDigits(text, h);
    text.push_back(':');
    appendTwoDigits(text, m);
    text.push_back(':');
    appendTwoDigits(text, s);
    text.push_back(rate.isDrop() ? ';' : ':');
    appendTwoDigits(text, f);
    return text;
}

std::optional<Timecode> Timecode::adding(double seconds) const noexcept {
    // Elapsed time needs the real rate, not the nominal one: an hour at 23.976 is 86314 frames,
    // not 86400.
    const auto delta = roundedInt64(seconds * rate.real());
    const auto frame = delta ? checkedAdd(frameNumber, *delta) : std::nullopt;
    if (!frame) {
        return std::nullopt;
    }
    return Timecode(*frame, rate);
}

} // namespace DITKit
