#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace DITKit {

/// What the clip doctor found wrong with one file, judged from its container
/// structure alone. The first three cases can be repaired.
class ClipDiagnosis {
public:
    enum class Case { missingIndex, truncated, staleWAVSizes, unreadable, healthy };

    /// A movie with media data but no index; the media-data bytes found.
    static ClipDiagnosis missingIndex(std::int64_t mdatBytes) {
        return ClipDiagnosis(MissingIndex{mdatBytes});
    }
    /// The container declares `declared` bytes; the file holds `actual`.
    static ClipDiagnosis truncated(std::int64_t declared, std::int64_t actual) {
        return ClipDiagnosis(Truncated{declared, actual});
    }
    /// The data size field says `declaredData`; `actualData` bytes follow the data header.
    static ClipDiagnosis staleWAVSizes(std::int64_t declaredData, std::int64_t actualData) {
        return ClipDiagnosis(StaleWAVSizes{declaredData, actualData});
    }
    /// Not diagnosable, or nothing to do; the reason is shown to the user.
    static ClipDiagnosis unreadable(std::string reason) {
        return ClipDiagnosis(Unreadable{std::move(reason)});
    }
    static ClipDiagnosis healthy() { return ClipDiagnosis(Healthy{}); }

    Case kind() const noexcept { return static_cast<Case>(value_.index()); }
    bool isRepairable() const noexcept { return kind() <= Case::staleWAVSizes; }
    bool isHealthy() const noexcept { return kind() == Case::healthy; }

    /// "Missing index (header never closed)", "Truncated", "WAV sizes stale",
    /// "Unreadable — <reason>" or "Healthy"; the sizes are not shown.
    std::string label() const;

    /// The payloads; 0 or empty for the cases that do not carry them.
    std::int64_t mdatBytes() const noexcept;
    std::int64_t declared() const noexcept;
    std::int64_t actual() const noexcept;
    std::string reason() const;

    friend bool operator==(const ClipDiagnosis&, const ClipDiagnosis&) = default;

private:
    struct MissingIndex {
        std::int64_t mdatBytes;
        friend bool operator==(const MissingIndex&, const MissingIndex&) = default;
    };
    struct Truncated {
        std::int64_t declared;
        std::int64_t actual;
        friend bool operator==(const Truncated&, const Truncated&) = default;
    };
    struct StaleWAVSizes {
        std::int64_t declaredData;
        std::int64_t actualData;
        friend bool operator==(const StaleWAVSizes&, const StaleWAVSizes&) = default;
    };
    struct Unreadable {
        std::string reason;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    struct Healthy {
        friend bool operator==(const Healthy&, const Healthy&) = default;
    };
    // The alternatives stand in the order of Case.
    using Value = std::variant<MissingIndex, Truncated, StaleWAVSizes, Unreadable, Healthy>;

    explicit ClipDiagnosis(Value value) : value_(std::move(value)) {}
    Value value_;
};

} // namespace DITKit
