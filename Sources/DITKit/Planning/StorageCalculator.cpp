/*
 * Turns a shooting plan into data rates, storage totals, a drive choice and a card rotation,
 * working from fixed tables. estimate finds the codec and frame size by id, takes the rate from
 * mbps, multiplies it up through hour, day, shoot, margin and copies, and has drivePlan choose
 * drives for one copy. cardPlan stands apart and takes gigabytes per hour as an argument, the unit
 * of gbPerHour in an Estimate. The tables are built on first use, and nothing else is kept between
 * calls. A count that cannot be represented yields an empty optional instead of a partial result.
 */
#include "DITKit/Planning/StorageCalculator.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/Overloaded.h"

#include <algorithm>

namespace DITKit::StorageCalculator {
namespace {

/// Pixels × frames per second of 1920 × 1080 at 23.976 (not 24), the
/// reference of the scaled rates.
constexpr double referencePixelRate = 49716633.6;

/// 24-bit, 48 kHz audio, per channel.
constexpr double soundMbpsPerChannel = 1.152;

/// Mbps to GB per hour.
double gigabytesPerHour(double megabitsPerSecond) {
    // Bits become bytes, seconds an hour, and MB become GB: 100 Mbps is 12.5 MB/s, or 45 GB per
    // hour.
    return megabitsPerSecond * 0.125 * 3600 / 1000;
}

// Searches in table order and returns a copy of the match, so callers hold no reference into the
// table.
template <class Entry>
std::optional<Entry> firstWithID(const std::vector<Entry>& table, std::string_view id) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Entry& entry) { return entry.id == id; });
    return found == table.end() ? std::nullopt : std::optional<Entry>(*found);
}

} // namespace

// The four named sizes are read from all() by position, so reordering its rows changes what they
// return.
const Resolution& Resolution::hd() {
    return all()[0];
}
const Resolution& Resolution::uhd() {
    return all()[1];
}
const Resolution& Resolution::dci4k() {
    return all()[2];
}
const Resolution& Resolution::uhd8k() {
    return all()[3];
}

const std::vector<Resolution>& Resolution::all() {
    static const std::vector<Resolution> table{
        {"hd", "HD 1920×1080", 1920, 1080},
        {"uhd", "UHD 3840×2160", 3840, 2160},
        {"4kdci", "4K DCI 4096×2160", 4096, 2160},
        {"8k", "8K 7680×4320", 7680, 4320},
    };
    return table;
}

const std::vector<Codec>& codecs() {
    // The alternative held in each model picks the formula in mbps. The flag after it is true for
    // the ScaledRate rows alone, because the other two models ignore the frame size.
    static const std::vector<Codec> table{
        {"prores_proxy", "ProRes 422 Proxy", ScaledRate{36}, true, ""},
        {"prores_lt", "ProRes 422 LT", ScaledRate{82}, true, ""},
        {"prores_422", "ProRes 422", ScaledRate{117}, true, ""},
        {"prores_hq", "ProRes 422 HQ", ScaledRate{176}, true, ""},
        {"prores_4444", "ProRes 4444", ScaledRate{264}, true, ""},
        {"dnxhr_lb", "DNxHR LB", ScaledRate{36}, true, "approx"},
        {"dnxhr_sq", "DNxHR SQ", ScaledRate{115}, true, "approx"},
        {"dnxhr_hq", "DNxHR HQ", ScaledRate{175}, true, "approx"},
        {"xavci_4k", "XAVC-I 4K (FX9/FX6)", TieredRate{300, 600}, false,
         "Class 300; 600 Mbps at 50/59.94p"},
        {"xavci_hd", "XAVC-I HD", TieredRate{111, 222}, false, ""},
        {"xavcl_4k", "XAVC-L 4K", TieredRate{100, 150}, false, ""},
        {"custom", "Custom bitrate…", CustomRate{100}, false,
         "enter the camera-spec Mbps (H.264/HEVC/RAW)"},
    };
    return table;
}

const std::vector<CardType>& cardTypes() {
    static const std::vector<CardType> table{
        {"cfexpress_a", "CFexpress Type A", {80, 160, 320, 640, 960}},
        {"cfexpress_b", "CFexpress Type B", {128, 256, 512, 1024, 2048}},
        {"xqd", "XQD", {64, 120, 160, 240, 512}},
        {"sxs", "SxS", {32, 64, 128, 256}},
        {"axs", "AXS", {256, 512, 1024}},
        {"sd", "SD (UHS-II)", {64, 128, 256, 512, 1024}},
        {"microsd", "microSD", {64, 128, 256, 512, 1024}},
    };
    return table;
}

std::optional<Codec> codec(std::string_view id) {
    return firstWithID(codecs(), id);
}

std::optional<Resolution> resolution(std::string_view id) {
    return firstWithID(Resolution::all(), id);
}

std::optional<CardType> cardType(std::string_view id) {
    return firstWithID(cardTypes(), id);
}

double mbps(const Codec& codec, const Resolution& resolution, double fps,
            std::optional<double> customMbps) {
    return std::visit(
        Overloaded{
            [&](const ScaledRate& rate) {
                const double pixels =
                    static_cast<double>(resolution.width) * static_cast<double>(resolution.height);
                // Scales linearly with pixels and frame rate. ProRes 422 in UHD at 25 fps has 4
                // times the pixels and about 1.043 times the frame rate, so 117 becomes about 488
                // Mbps.
                return rate.baseMbpsAt1080p24 * fps * pixels / referencePixelRate;
            },
            // 29.97 and 30 fps record at the lower rate: the step is above 31.
            [&](const TieredRate& rate) { return fps <= 31 ? rate.upTo30 : rate.above30; },
            [&](const CustomRate& rate) { return customMbps.value_or(rate.defaultMbps); },
        },
        codec.model);
}

std::optional<Estimate> estimate(const Plan& plan) {
    const auto format = codec(plan.codecID);
    const auto frameSize = resolution(plan.resolutionID);
    if (!format || !frameSize) {
        return std::nullopt;
    }

    Estimate result;
    result.videoMbps = mbps(*format, *frameSize, plan.fps, plan.customMbps);
    result.gbPerHour = gigabytesPerHour(result.videoMbps);
    // One sound recorder, whatever the number of cameras.
    const double soundGBPerHour =
        static_cast<double>(plan.audioChannels) * soundMbpsPerChannel * 0.125 * 3600 / 1000;
    // Cameras, and likewise days and copies below, count as at least one, so a zero in the plan
    // does not wipe out the totals.
    const double cameras = static_cast<double>(std::max<std::int64_t>(plan.cameras, 1));
    // Sound is added outside the camera factor. Two channels make 2.304 Mbps, about 1.04 GB per
    // hour, however many cameras run.
    result.gbPerDay =
        cameras * result.gbPerHour * plan.hoursPerDay + soundGBPerHour * plan.hoursPerDay;
    result.shootGB = result.gbPerDay * static_cast<double>(std::max<std::int64_t>(plan.days, 1));
    // The margin is a percentage on top: 20 turns 1000 GB into 1200 GB.
    result.perCopyWithMarginGB = result.shootGB * (1 + plan.marginPercent / 100);
    result.totalAllCopiesGB =
        result.perCopyWithMarginGB * static_cast<double>(std::max<std::int64_t>(plan.copies, 1));

    // Drives are chosen for a single copy with its margin, so that no copy shares a drive with
    // another.
    const auto drives = drivePlan(result.perCopyWithMarginGB);
    // The drives to buy for all copies are a count too (the report lists them).
    if (!drives || !checkedMultiply(plan.copies, drives->count)) {
        return std::nullopt;
    }
    result.drivesPerCopy = *drives;
    return result;
}

// Tries each size and keeps the lowest count, then the least unused space. For 30 TB, 12 TB drives
// need three, while 16, 20 and 24 TB drives need two; 16 TB wins with 2 TB to spare. A need of
// zero still gives one 1 TB drive.
std::optional<DrivePlan> drivePlan(double gigabytes) {
    const double terabytes = gigabytes / 1000;
    std::optional<DrivePlan> best;
    double bestWaste = 0;
    for (const std::int64_t size : driveSizesTB) {
        // A size whose count does not fit needs more drives than a larger size
        // whose count does, so it can never be the answer.
        const auto needed = ceilingInt64(terabytes / static_cast<double>(size));
        if (!needed) {
            continue;
        }
        const std::int64_t count = std::max<std::int64_t>(*needed, 1);
        const double waste = static_cast<double>(count) * static_cast<double>(size) - terabytes;
        if (!best || count < best->count || (count == best->count && waste < bestWaste)) {
            best = DrivePlan{count, size};
            bestWaste = waste;
        }
    }
    return best;
}

std::optional<CardPlan> cardPlan(double gbPerHourPerCamera, double hoursPerDay,
                                 std::int64_t cameras, std::int64_t days, std::int64_t holdDays,
                                 std::int64_t cardCapacityGB) {
    // The negated comparison also turns away a NaN rate, which a test for <= 0 would let through
    // to the divisions below.
    if (cardCapacityGB < 1 || !(gbPerHourPerCamera > 0)) {
        return std::nullopt;
    }
    CardPlan plan;
    plan.usableGB = static_cast<double>(cardCapacityGB) * cardUsableFactor;
    // A 120 GB card has 114 GB usable. At 45 GB per hour for 10 hours, 450 / 114 is 3.95, so four
    // cards per camera and day.
    const auto perDay = ceilingInt64(gbPerHourPerCamera * hoursPerDay / plan.usableGB);
    if (!perDay) {
        return std::nullopt;
    }
    plan.cardsPerCameraPerDay = std::max<std::int64_t>(*perDay, 1);
    // Cards are never held longer than the shoot lasts.
    plan.effectiveHoldDays = holdDays < 1 ? 1 : std::min(holdDays, std::max<std::int64_t>(days, 1));
    const std::int64_t cameraCount = std::max<std::int64_t>(cameras, 1);
    plan.spares = cameraCount; // one per camera

    // Each product is checked before the next one uses it: 4 cards for 2 cameras held 3 days make
    // 24 in rotation. The sum with the spares is tested and discarded, because totalToBuy later
    // adds the same two numbers unchecked.
    const auto perDayAllCameras = checkedMultiply(plan.cardsPerCameraPerDay, cameraCount);
    const auto rotation = perDayAllCameras
                              ? checkedMultiply(*perDayAllCameras, plan.effectiveHoldDays)
                              : std::nullopt;
    if (!rotation || !checkedAdd(*rotation, plan.spares)) {
        return std::nullopt;
    }
    plan.rotationCards = *rotation;
    plan.minutesPerCard = plan.usableGB / gbPerHourPerCamera * 60;
    return plan;
}

} // namespace DITKit::StorageCalculator
