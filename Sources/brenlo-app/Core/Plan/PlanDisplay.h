#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the Plan screen shows besides the inputs' own values, made from the
// inputs and the planner's catalogues: the screen lays the texts out and
// shows or hides by the flags, and reads no planner record itself.
namespace brenlo_app {

/// One entry of a Plan picker: its text and the input's stored id.
struct PlanChoice {
    QString text;
    QString id;

    friend bool operator==(const PlanChoice&, const PlanChoice&) = default;
};

/// One entry of the card-size picker: its text and the size it stands for
/// (0: "Custom…").
struct CapacityChoice {
    QString text;
    std::int64_t gigabytes = 0;

    friend bool operator==(const CapacityChoice&, const CapacityChoice&) = default;
};

/// The card rotation's figures.
struct CardFigures {
    /// "≈ 34 min  (114 GB usable)".
    QString runtimePerCard;
    /// "2   (4/day total)".
    QString cardsPerCameraPerDay;
    /// The calculated total with its derivation, or the manual count.
    QString cardsToOwn;
    /// The count was set by hand: it is shown as a warning.
    bool manualCount = false;

    friend bool operator==(const CardFigures&, const CardFigures&) = default;
};

/// The "You Need" panel's figures.
struct StorageFigures {
    QString rateBadge;
    QString dayBadge;
    QString shootSize;
    QString perCopySize;
    QString drivesPerCopy;
    QString totalToPurchase;

    friend bool operator==(const StorageFigures&, const StorageFigures&) = default;
};

/// Everything the screen derives from the inputs.
struct PlanDisplay {
    /// The codec is recorded at a chosen frame size: its picker is shown.
    bool showsResolution = false;
    /// The "custom" codec: the bitrate row is shown.
    bool showsBitrate = false;
    /// The codec's note; absent when it has none.
    std::optional<QString> codecNote;
    /// Absent without a card plan.
    std::optional<CardFigures> cards;
    /// Absent without an estimate.
    std::optional<StorageFigures> storage;

    friend bool operator==(const PlanDisplay&, const PlanDisplay&) = default;
};

} // namespace brenlo_app
