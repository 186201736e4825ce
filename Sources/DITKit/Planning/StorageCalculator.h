#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The storage and card planner: pure arithmetic over built-in tables. All of
// its sizes are decimal: Mbps × 0.125 is MB/s, 1 GB = 1000 MB, 1 TB = 1000 GB.
namespace DITKit::StorageCalculator {

/// A frame size.
struct Resolution {
    std::string id;
    std::string name;
    std::int64_t width = 0;
    std::int64_t height = 0;

    static const Resolution& hd();
    static const Resolution& uhd();
    static const Resolution& dci4k();
    static const Resolution& uhd8k();
    /// hd, uhd, dci4k, uhd8k.
    static const std::vector<Resolution>& all();

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

/// The rate at 1920 × 1080 and 23.976 fps, scaled by pixels and frame rate.
struct ScaledRate {
    double baseMbpsAt1080p24;
    friend bool operator==(const ScaledRate&, const ScaledRate&) = default;
};

/// One rate up to 31 fps, another above.
struct TieredRate {
    double upTo30;
    double above30;
    friend bool operator==(const TieredRate&, const TieredRate&) = default;
};

/// The user's rate, or this default.
struct CustomRate {
    double defaultMbps;
    friend bool operator==(const CustomRate&, const CustomRate&) = default;
};

/// How a recording format's data rate (Mbps) follows from the frame size and rate.
using RateModel = std::variant<ScaledRate, TieredRate, CustomRate>;

/// A recording format.
struct Codec {
    std::string id;
    std::string name;
    RateModel model;
    /// The rate depends on the frame size.
    bool usesResolution = false;
    /// May be empty.
    std::string note;

    friend bool operator==(const Codec&, const Codec&) = default;
};

/// The twelve recording formats, in menu order.
const std::vector<Codec>& codecs();

/// A camera-card family and the sizes it is sold in.
struct CardType {
    std::string id;
    std::string name;
    std::vector<std::int64_t> capacitiesGB;

    friend bool operator==(const CardType&, const CardType&) = default;
};

/// The seven card families, in menu order.
const std::vector<CardType>& cardTypes();

/// The share of a card's capacity that holds footage.
inline constexpr double cardUsableFactor = 0.95;

/// The drive sizes considered, in TB, in the order they are tried.
inline constexpr std::array<std::int64_t, 9> driveSizesTB{1, 2, 4, 5, 8, 12, 16, 20, 24};

/// The planner's inputs.
struct Plan {
    std::string codecID;
    std::string resolutionID;
    double fps = 0;
    /// Used by the custom format only.
    std::optional<double> customMbps;
    double hoursPerDay = 0;
    std::int64_t cameras = 0;
    std::int64_t days = 0;
    /// Copies kept, the first included.
    std::int64_t copies = 0;
    std::int64_t audioChannels = 0;
    /// Headroom on the drives, in percent.
    double marginPercent = 0;

    friend bool operator==(const Plan&, const Plan&) = default;
};

/// How many drives of which size hold one copy.
struct DrivePlan {
    std::int64_t count = 0;
    std::int64_t sizeTB = 0;

    friend bool operator==(const DrivePlan&, const DrivePlan&) = default;
};

/// The storage a plan needs.
struct Estimate {
    /// The recording format's rate.
    double videoMbps = 0;
    /// Video of one camera per recorded hour.
    double gbPerHour = 0;
    /// All cameras plus sound per shooting day.
    double gbPerDay = 0;
    /// The whole shoot, one copy.
    double shootGB = 0;
    double perCopyWithMarginGB = 0;
    double totalAllCopiesGB = 0;
    DrivePlan drivesPerCopy;

    friend bool operator==(const Estimate&, const Estimate&) = default;
};

/// A card rotation that keeps footage on the cards until the backups are verified.
struct CardPlan {
    double usableGB = 0;
    /// Recording minutes of one camera that fit on one card.
    double minutesPerCard = 0;
    std::int64_t cardsPerCameraPerDay = 0;
    /// The hold actually planned: at least a day, never longer than the shoot.
    std::int64_t effectiveHoldDays = 0;
    /// Cards in rotation for all cameras.
    std::int64_t rotationCards = 0;
    /// One per camera.
    std::int64_t spares = 0;

    /// `cardPlan` only makes plans whose total is representable.
    std::int64_t totalToBuy() const { return rotationCards + spares; }

    friend bool operator==(const CardPlan&, const CardPlan&) = default;
};

/// The first codec with exactly this id.
std::optional<Codec> codec(std::string_view id);

/// The frame size of `Resolution::all()` with exactly this id.
std::optional<Resolution> resolution(std::string_view id);

/// The first card family with exactly this id.
std::optional<CardType> cardType(std::string_view id);

/// The recording format's data rate in Mbps.
double mbps(const Codec& codec, const Resolution& resolution, double fps,
            std::optional<double> customMbps);

/// Absent when the codec or the frame size is not in its table (the frame
/// size is needed even by a codec that ignores it), or when a count the plan
/// leads to cannot be represented (non-finite or absurdly large inputs).
std::optional<Estimate> estimate(const Plan& plan);

/// The fewest drives that hold `gigabytes`, then the least waste; absent
/// when the count cannot be represented.
std::optional<DrivePlan> drivePlan(double gigabytes);

/// Absent when the capacity is below 1 GB, the rate is not positive, or a
/// count cannot be represented.
std::optional<CardPlan> cardPlan(double gbPerHourPerCamera, double hoursPerDay,
                                 std::int64_t cameras, std::int64_t days, std::int64_t holdDays,
                                 std::int64_t cardCapacityGB);

} // namespace DITKit::StorageCalculator
