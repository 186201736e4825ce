#include "DITKit/Sync/FCPXMLWriter.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/XMLText.h"
#include "DITKit/Sync/CountingRate.h"
#include "DITKit/Sync/FCP.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace DITKit {
namespace {

/// An attribute value: "&", "<", ">" and the double quote escaped; a name
/// XML cannot carry (a file name may hold any byte) in its percent form.
std::string escaped(std::string_view text) {
    return xmlEscaped(text, {.quote = true});
}

/// The file URL of a path as the desktop writes it: "file://" and the
/// absolute path with every byte a URL path may not hold percent-encoded.
std::string fileURL(const std::filesystem::path& path) {
    // The percent sign is not in this set, so a literal one becomes "%25". The ampersand and the
    // apostrophe are, which leaves "&" in the URL for escaped() to handle.
    static constexpr std::string_view unreserved = "-._~!$&'()*+,;=:@/";
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char character : std::filesystem::absolute(path).string()) {
        // A plain char may be signed. Without the cast, a byte above 127 could turn negative and
        // index outside `digits`.
        const auto byte = static_cast<unsigned char>(character);
        const bool alphanumeric = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                  (byte >= '0' && byte <= '9');
        if (alphanumeric || unreserved.find(character) != std::string_view::npos) {
            url += character;
        } else {
            url += '%';
            // High half first, then low: a space, 0x20, becomes "%20", and the two UTF-8 bytes of
            // "é" become "%C3%A9".
            url += digits[byte >> 4];
            url += digits[byte & 0xF];
        }
    }
    return url;
}

/// One XML attribute: a space, the name and the value in double quotes.
std::string attribute(std::string_view name, std::string_view value) {
    // The value goes in as given, so text from file names or callers must pass through escaped()
    // first.
    std::string text = " ";
    text += name;
    text += "=\"";
    text += value;
    text += '"';
    return text;
}

void appendLine(std::string& out, int indent, std::string_view line) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += line;
    out += '\n';
}

/// Identifiers "r2", "r3", … in the order each media file is first met;
/// "r1" is the format.
class Assets {
public:
    /// The file's identifier, and whether it is new (its asset lines are due).
    std::pair<std::string, bool> identify(const std::filesystem::path& file) {
        std::string id = "r";
        id += std::to_string(next_);
        // try_emplace leaves the map as it was for a known path, and the number advances only for
        // a new one, so identifiers have no gaps. Paths are compared as written: "a/b" and "a/./b"
        // count as two files.
        const auto [entry, isNew] = ids_.try_emplace(file, std::move(id));
        if (isNew) {
            ++next_;
        }
        return {entry->second, isNew};
    }

private:
    // Lives for one document, so numbering starts afresh with each call of fcpxml.
    std::map<std::filesystem::path, std::string> ids_;
    int next_ = 2;
};

// `duration` and `kindAttributes` are inserted unchanged. The latter must bring its own leading
// space, as the text from attribute() does.
void appendAsset(std::string& out, const std::string& id, const std::filesystem::path& file,
                 const std::string& duration, std::string_view kindAttributes) {
    appendLine(out, 8,
               "<asset" + attribute("id", id) +
                   attribute("name", escaped(file.filename().string())) + attribute("start", "0s") +
                   attribute("duration", duration) + attribute("format", "r1") +
                   std::string(kindAttributes) + ">");
    // The order matters: fileURL encodes the raw path bytes first, then escaped() makes the
    // finished URL fit for an attribute.
    appendLine(out, 12,
               "<media-rep" + attribute("kind", "original-media") +
                   attribute("src", escaped(fileURL(file))) + "/>");
    appendLine(out, 8, "</asset>");
}

/// A sound asset's own layout, as its fmt chunk gives it.
std::string soundAttributes(const AudioClip& sound) {
    std::string text = attribute("hasAudio", "1") + attribute("audioSources", "1");
    if (sound.channels >= 1) {
        text += attribute("audioChannels", std::to_string(sound.channels));
    }
    return text + attribute("audioRate", formatShortest(sound.sampleRate));
}

/// Where a connected sound lies, in frames of the document rate: from
/// `offset` in the clip, reading the file from `start`, for `duration`.
struct Connection {
    std::int64_t offset = 0;
    std::int64_t start = 0;
    std::int64_t duration = 0;
};

/// The stretch of the clip that the sound covers: a sound that started
/// first is read from the point under the clip's first frame; one that
/// started later is connected at its delay and read from its beginning.
/// Either runs to the clip's end or the file's, whichever comes first.
/// Absent when no whole frame of it lies under the clip.
std::optional<Connection> connection(const SyncGroup::Match& match, std::int64_t clipFrames,
                                     FrameRate rate) {
    Connection placed;
    if (match.audioOffset >= 0) {
        placed.start = FCP::nearestFrame(match.audioOffset, rate).value_or(0);
    } else {
        placed.offset = FCP::nearestFrame(-match.audioOffset, rate).value_or(0);
    }
    const auto inFile = FCP::wholeFrames(match.clip.duration, rate).value_or(0);
    placed.duration = std::min(clipFrames - placed.offset, inFile - placed.start);
    if (placed.duration <= 0) {
        return std::nullopt;
    }
    return placed;
}

} // namespace

std::string FCPXMLWriter::fcpxml(const SyncResult& result, std::string_view project,
                                 std::string_view event) const {
    const VideoClip* first = documentClip(result);
    const FrameRate rate = documentRate(result);
    const std::int64_t width = first ? first->width : 1920;
    const std::int64_t height = first ? first->height : 1080;
    const std::string tcFormat = rate.isDrop() ? "DF" : "NDF";

    Assets assets;
    std::string assetText;
    std::string spineText;
    // In whole frames, so that every clip starts where the one before ends.
    std::int64_t position = 0;
    for (const auto& group : result.groups) {
        const auto& clip = group.video;
        const std::int64_t clipFrames = FCP::nearestFrame(clip.duration, rate).value_or(0);
        const std::string duration = FCP::framesText(clipFrames, rate);
        const auto [clipId, clipIsNew] = assets.identify(clip.url);
        if (clipIsNew) {
            appendAsset(assetText, clipId, clip.url, duration, attribute("hasVideo", "1"));
        }
        const auto* best = group.best();
        std::string soundId;
        if (best) {
            bool soundIsNew = false;
            std::tie(soundId, soundIsNew) = assets.identify(best->clip.url);
            if (soundIsNew) {
                appendAsset(assetText, soundId, best->clip.url,
                            FCP::time(best->clip.duration, rate), soundAttributes(best->clip));
            }
        }

        const std::string clipAttributes =
            attribute("ref", clipId) + attribute("offset", FCP::framesText(position, rate)) +
            attribute("name", escaped(clip.name())) + attribute("duration", duration) +
            attribute("format", "r1") + attribute("tcFormat", tcFormat);
        const auto sound = best ? connection(*best, clipFrames, rate) : std::nullopt;
        if (sound) {
            appendLine(spineText, 12, "<asset-clip" + clipAttributes + ">");
            appendLine(spineText, 16,
                       "<audio" + attribute("ref", soundId) + attribute("lane", "-1") +
                           attribute("offset", FCP::framesText(sound->offset, rate)) +
                           attribute("duration", FCP::framesText(sound->duration, rate)) +
                           attribute("start", FCP::framesText(sound->start, rate)) +
                           attribute("role", "dialogue") + "/>");
            appendLine(spineText, 12, "</asset-clip>");
        } else {
            appendLine(spineText, 16, "<asset-clip" + clipAttributes + "/>");
        }
        position = checkedAdd(position, clipFrames).value_or(position);
    }

    std::string out;
    appendLine(out, 0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
    appendLine(out, 0, "<!DOCTYPE fcpxml>");
    appendLine(out, 0, R"(<fcpxml version="1.9">)");
    appendLine(out, 4, "<resources>");
    appendLine(out, 8,
               "<format" + attribute("id", "r1") + attribute("name", "FFVideoFormat") +
                   attribute("frameDuration", FCP::frameDurationString(rate)) +
                   attribute("width", std::to_string(width)) +
                   attribute("height", std::to_string(height)) + "/>");
    out += assetText;
    appendLine(out, 4, "</resources>");
    appendLine(out, 4, "<library>");
    appendLine(out, 8, "<event" + attribute("name", escaped(event)) + ">");
    appendLine(out, 12, "<project" + attribute("name", escaped(project)) + ">");
    appendLine(out, 16,
               "<sequence" + attribute("format", "r1") +
                   attribute("duration", FCP::framesText(position, rate)) +
                   attribute("tcStart", "0s") + attribute("tcFormat", tcFormat) +
                   attribute("audioLayout", "stereo") + attribute("audioRate", "48k") + ">");
    appendLine(out, 20, "<spine>");
    out += spineText;
    appendLine(out, 16, "</spine>");
    appendLine(out, 16, "</sequence>");
    appendLine(out, 12, "</project>");
    appendLine(out, 8, "</event>");
    appendLine(out, 4, "</library>");
    out += "</fcpxml>";
    return out;
}

std::filesystem::path FCPXMLWriter::write(const SyncResult& result,
                                          const std::filesystem::path& file,
                                          std::string_view project) const {
    // The text is complete before replaceFileDurably is called, so a failure while building it
    // leaves the file untouched.
    replaceFileDurably(file, fcpxml(result, project, "corvessa"));
    return file;
}

} // namespace DITKit
