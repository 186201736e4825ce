#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DITKit {

/// A frame rate as timecode counts it: `nominal` labels per second, `real`
/// frames per second for turning seconds into frames, and SMPTE drop-frame
/// counting for the two drop-frame rates.
class FrameRate {
public:
    enum class Case {
        other,
        fps24,
        fps25,
        fps30,
        fps23_976,
        fps29_97,
        fps29_97df,
        fps59_94,
        fps59_94df
    };

    static const FrameRate fps24;
    static const FrameRate fps25;
    static const FrameRate fps30;
    static const FrameRate fps23_976;
    static const FrameRate fps29_97;
    static const FrameRate fps29_97df;
    static const FrameRate fps59_94;
    static const FrameRate fps59_94df;

    static constexpr FrameRate other(std::int64_t nominal, double real) noexcept {
        return FrameRate(Case::other, nominal, real);
    }

    /// The rate of ffprobe's frame-rate text ("30000/1001", "25/1", "29.97").
    /// A true 60 ("60/1") is `other(60, 60)`: labelled as 59.94 is, but
    /// counting real seconds at 60. Never fails: a text that is no usable
    /// rate (malformed, "0/0", "N/A", not finite, below half a frame per
    /// second, beyond 64-bit counts) is 24.
    static FrameRate fromFFmpeg(std::string_view text);

    constexpr Case kind() const noexcept { return case_; }
    constexpr std::int64_t nominal() const noexcept { return nominal_; }
    constexpr double real() const noexcept { return real_; }
    constexpr bool isDrop() const noexcept {
        return case_ == Case::fps29_97df || case_ == Case::fps59_94df;
    }
    /// Labels skipped at the start of every minute not divisible by ten.
    constexpr std::int64_t dropFramesPerMinute() const noexcept {
        return case_ == Case::fps29_97df ? 2 : case_ == Case::fps59_94df ? 4 : 0;
    }
    /// The drop-frame rate that counts the same frames (itself when none).
    FrameRate dropFrameVariant() const noexcept;

    friend constexpr bool operator==(const FrameRate& a, const FrameRate& b) noexcept {
        return a.case_ == b.case_ &&
               (a.case_ != Case::other || (a.nominal_ == b.nominal_ && a.real_ == b.real_));
    }

private:
    constexpr FrameRate(Case kind, std::int64_t nominal, double real) noexcept
        : case_(kind), nominal_(nominal), real_(real) {}

    Case case_;
    std::int64_t nominal_;
    double real_;
};

inline constexpr FrameRate FrameRate::fps24{Case::fps24, 24, 24.0};
inline constexpr FrameRate FrameRate::fps25{Case::fps25, 25, 25.0};
inline constexpr FrameRate FrameRate::fps30{Case::fps30, 30, 30.0};
inline constexpr FrameRate FrameRate::fps23_976{Case::fps23_976, 24, 24000.0 / 1001.0};
inline constexpr FrameRate FrameRate::fps29_97{Case::fps29_97, 30, 30000.0 / 1001.0};
inline constexpr FrameRate FrameRate::fps29_97df{Case::fps29_97df, 30, 30000.0 / 1001.0};
inline constexpr FrameRate FrameRate::fps59_94{Case::fps59_94, 60, 60000.0 / 1001.0};
inline constexpr FrameRate FrameRate::fps59_94df{Case::fps59_94df, 60, 60000.0 / 1001.0};

/// SMPTE timecode: a count of frames from 00:00:00:00 at a frame rate. For
/// drop-frame rates the count skips no frames; only the labels skip.
struct Timecode {
    struct Components {
        std::int64_t h, m, s, f;
        friend bool operator==(const Components&, const Components&) = default;
    };

    std::int64_t frameNumber = 0;
    FrameRate rate = FrameRate::fps24;

    constexpr Timecode(std::int64_t frames, FrameRate frameRate) noexcept
        : frameNumber(frames), rate(frameRate) {}

    /// The frame of a label. Fields are counted as they are (minutes above 59,
    /// negative values); absent when the count leaves the signed 64-bit range.
    static std::optional<Timecode> fromComponents(std::int64_t hours, std::int64_t minutes,
                                                  std::int64_t seconds, std::int64_t frames,
                                                  FrameRate rate);

    /// Parses "HH:MM:SS:FF" (any of ":", ";", "." between the fields). A ";"
    /// anywhere turns 29.97 and 59.94 into their drop-frame variants.
    static std::optional<Timecode> parse(std::string_view text, FrameRate rate);

    constexpr std::int64_t frames() const noexcept { return frameNumber; }

    /// The label of `frameNumber`; hours are not wrapped at 24.
    Components components() const noexcept;

    /// "HH:MM:SS:FF", with ";" before the frames at drop-frame rates.
    std::string formatted() const;

    /// This timecode moved by `seconds` (rounded half away from zero to a
    /// frame); absent when not finite or beyond the signed 64-bit range.
    std::optional<Timecode> adding(double seconds) const noexcept;

    friend bool operator==(const Timecode&, const Timecode&) = default;
};

} // namespace DITKit
