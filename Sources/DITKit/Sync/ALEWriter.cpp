/*
 * Turns a sync result into ALE text: a heading with the frame rate, the column names, then one row
 * per group. Each row pairs the group's camera clip with its best sound match, and moments are
 * turned into frame counts before they are formatted as timecode. The text is built in memory and
 * handed over whole for writing.
 */
#include "DITKit/Sync/ALEWriter.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/TextJoin.h"
#include "DITKit/Sync/CountingRate.h"

#include <algorithm>
#include <array>
#include <optional>

namespace DITKit {
namespace {

// The order must match that of `values` in `ale`, which fills the cells by position.
constexpr std::array<const char*, 9> columns{"Name",  "Tracks", "Start",      "End",     "Tape",
                                             "Scene", "Take",   "Sound Roll", "Sound TC"};

// Replaces one character by one space, so a CR LF becomes two.
std::string field(std::string_view value) {
    std::string text(value);
    for (auto& character : text) {
        if (character == '\t' || character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return text;
}

/// The label of a frame count; empty for a count beyond the 64-bit range.
std::string label(std::optional<std::int64_t> frame, FrameRate rate) {
    return frame ? Timecode(*frame, rate).formatted() : std::string();
}

std::optional<std::int64_t> frameAt(double seconds, FrameRate rate) {
    // At 25 frames per second, 3600 seconds give frame 90000. The result is empty when the count
    // does not fit, and `label` then leaves the cell blank.
    return roundedInt64(seconds * rate.real());
}

} // namespace

std::string ALEWriter::ale(const SyncResult& result) const {
    const FrameRate rate = documentRate(result);

    std::string out = "Heading\nFIELD_DELIM\tTABS\nVIDEO_FORMAT\t1080\nAUDIO_FORMAT\t48kHz\nFPS\t" +
                      formatFixed(rate.real(), 2) + "\n\nColumn\n" + joined(columns, "\t") +
                      "\n\nData\n";

    for (const auto& group : result.groups) {
        const auto& clip = group.video;
        std::string start;
        std::string end;
        if (clip.startTimecode) {
            // A clip with its own start timecode is counted from that frame at its own counting
            // rate; one without is placed by its seconds at the document's rate.
            const FrameRate clipRate = countingRate(clip.startTimecode->rate);
            const auto first = clip.startTimecode->frameNumber;
            const auto length = frameAt(clip.duration, clipRate);
            start = label(first, clipRate);
            // The end is the frame after the last one: a first frame of 100 and a length of 50
            // give 150.
            end = label(length ? checkedAdd(first, *length) : std::nullopt, clipRate);
        } else {
            start = label(frameAt(clip.startSeconds, rate), rate);
            end = label(frameAt(clip.startSeconds + clip.duration, rate), rate);
        }

        // Null when the group has no match; the five sound cells are then empty, but the row keeps
        // its nine columns.
        const auto* best = group.best();
        const auto text = [](const std::optional<std::string>& value) {
            return value.value_or(std::string());
        };
        const std::array<std::string, 9> values{
            clip.name(),
            "V",
            start,
            end,
            best ? text(best->clip.tape) : "",
            best ? text(best->clip.scene) : "",
            best ? text(best->clip.take) : "",
            best ? best->clip.name() : "",
            best ? label(frameAt(best->clip.startSeconds, rate), rate) : "",
        };
        std::array<std::string, 9> fields;
        std::transform(values.begin(), values.end(), fields.begin(), field);
        out += joined(fields, "\t") + "\n";
    }
    return out;
}

std::filesystem::path ALEWriter::write(const SyncResult& result,
                                       const std::filesystem::path& file) const {
    // `ale` finishes before the file is touched, so an exception while building the text leaves an
    // existing file as it was.
    replaceFileDurably(file, ale(result));
    return file;
}

} // namespace DITKit
