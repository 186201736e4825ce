/*
 * Pairs a day's camera clips with the sound files recorded at the same time of day. A scan walks
 * the folder, reads each media file by its extension into a clip with a start in seconds since
 * midnight, sorts both lists by start and hands them to match. There an OverlapIndex narrows the
 * sounds for each clip and the exact overlap decides. The order set by the scan carries through to
 * the result: groups, equal coverages and unmatched sounds all keep it.
 */
#include "DITKit/Sync/Synchronizer.h"

#include "DITKit/Models/CardSystemEntries.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Sync/BWFReader.h"
#include "DITKit/Sync/CountingRate.h"
#include "DITKit/Sync/OverlapIndex.h"
#include "DITKit/Transcode/Transcoder.h"
#include "DITKit/Transcribe/AudioExtractor.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace DITKit {
namespace {

/// The system's entries beside the media: what every card walk skips, and
/// the AppleDouble sidecars ("._A001.MOV") that macOS leaves beside every
/// file it copies, which would read as clips without timecode.
bool isSystemEntry(const std::filesystem::path& entry) {
    const auto name = entry.filename().string();
    return name.starts_with("._") || cardSystemEntryNames().contains(name);
}

/// Every entry below `folder`, folders included, depth first, each folder's
/// entries in code-point order of their names; system entries are passed
/// over, folders with their contents. Links are listed, not followed; a
/// folder that cannot be opened is listed without its contents.
void walk(const std::filesystem::path& folder, std::vector<std::filesystem::path>& entries) {
    std::error_code error;
    std::vector<std::filesystem::path> here;
    // An error while opening or advancing ends the loop without throwing; names gathered before it
    // are kept.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!isSystemEntry(it->path())) {
            here.push_back(it->path());
        }
    }
    // Directory iteration has no specified order, so sorting is what makes the walk repeatable.
    std::stable_sort(here.begin(), here.end(), [](const auto& a, const auto& b) {
        return codePointLess(a.filename().string(), b.filename().string());
    });
    // The descent starts only after the listing above is finished, so a deep tree does not hold a
    // directory open at each level.
    for (const auto& entry : here) {
        entries.push_back(entry);
        // symlink_status looks at the link itself, so a link back to a parent folder cannot make
        // the recursion endless.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, error))) {
            walk(entry, entries);
        }
    }
}

} // namespace

const std::set<std::string>& Synchronizer::videoExtensions() {
    static const std::set<std::string> extensions{"mov", "mp4", "mxf", "m4v",
                                                  "avi", "mts", "r3d", "braw"};
    return extensions;
}

const std::set<std::string>& Synchronizer::audioExtensions() {
    static const std::set<std::string> extensions{"wav", "bwf"};
    return extensions;
}

Synchronizer::Synchronizer(FFmpegLocator locator) : locator_(std::move(locator)) {}

SyncResult Synchronizer::scan(const std::filesystem::path& directory) const {
    std::error_code error;
    // A missing path or a plain file gives an empty result, not an exception.
    if (!std::filesystem::is_directory(directory, error)) {
        return {};
    }
    std::vector<std::filesystem::path> entries;
    walk(directory, entries);

    std::vector<VideoClip> videos;
    std::vector<AudioClip> audios;
    for (const auto& entry : entries) {
        const auto extension = lowercasedExtension(entry);
        try {
            if (videoExtensions().contains(extension)) {
                videos.push_back(readVideo(entry));
            } else if (audioExtensions().contains(extension)) {
                audios.push_back(readAudio(entry));
            }
        } catch (const std::exception&) {
            // Unreadable files are left out of the day, without a message.
        }
    }
    // Being stable, the sort leaves clips with equal starts in walk order, among them the untimed
    // ones, which all sit at 0.
    std::stable_sort(videos.begin(), videos.end(),
                     [](const auto& a, const auto& b) { return a.startSeconds < b.startSeconds; });
    std::stable_sort(audios.begin(), audios.end(),
                     [](const auto& a, const auto& b) { return a.startSeconds < b.startSeconds; });
    return match(videos, audios, minimumOverlap);
}

VideoClip Synchronizer::readVideo(const std::filesystem::path& clip) const {
    // Outside the try below on purpose of effect: a failure here reaches scan, which drops the
    // file, while a failed duration only sets the length to 0.
    const auto info = AudioExtractor(locator_).probe(clip);
    double duration = 0;
    try {
        duration = Transcoder(locator_, {}).probeDuration(clip);
    } catch (const std::exception&) {
        // No length: the clip can match nothing, but it is still listed.
    }
    // NaN, infinite and negative lengths become 0 too, so the end time stays usable in the overlap
    // arithmetic.
    if (!std::isfinite(duration) || duration < 0) {
        duration = 0;
    }
    const auto size = dimensions(clip);
    // The 0 is only a sorting place; match tests the timecode itself, so a clip that truly starts
    // at midnight can still match.
    const double start = info.startTimecode ? secondsOfDay(*info.startTimecode) : 0;
    return VideoClip{clip,       start,      duration, info.frameRate, info.startTimecode,
                     size.width, size.height};
}

AudioClip Synchronizer::readAudio(const std::filesystem::path& file) {
    return BWFReader().read(file);
}

Synchronizer::Dimensions Synchronizer::dimensions(const std::filesystem::path& clip) const {
    // Without ffprobe the clip keeps default dimensions and is still listed.
    const auto ffprobe = locator_.ffprobe();
    if (!ffprobe) {
        return {};
    }
    ProcessRequest request;
    request.executable = *ffprobe;
    // Asks for the first video stream only, printed without a section name and with "x" between
    // the values, as in "1920x1080", the form parseDimensions splits.
    request.arguments = {"-v",  "error",         "-select_streams",
                         "v:0", "-show_entries", "stream=width,height",
                         "-of", "csv=p=0:s=x",   clip.string()};
    request.standardOutput = ProcessOutput::capture();
    try {
        // The exit status is not looked at: only the answer counts.
        return parseDimensions(utf8TextOrEmpty(runProcess(request).standardOutput));
    } catch (const std::exception&) {
        return {};
    }
}

Synchronizer::Dimensions Synchronizer::parseDimensions(std::string_view output) {
    const auto text = trimmedWhitespace(output);
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // For "1920x1080" the first piece ends at 4 and the next starts at 5; with no further "x" the
    // end is clamped to 9, and start becomes 10, which ends the loop.
    while (start <= text.size()) {
        const auto separator = std::min(text.find('x', start), text.size());
        // Empty pieces are skipped, so a trailing "x" does no harm.
        if (separator > start) {
            if (const auto number = parseInt64(text.substr(start, separator - start))) {
                numbers.push_back(*number);
            }
        }
        start = separator + 1;
    }
    // One number, or three, is no picture size; a partial answer is never returned.
    if (numbers.size() != 2) {
        return {};
    }
    return {numbers[0], numbers[1]};
}

SyncResult Synchronizer::match(const std::vector<VideoClip>& videos,
                               const std::vector<AudioClip>& audios, double minOverlap) {
    std::vector<OverlapIndex::Span> spans;
    spans.reserve(audios.size());
    for (const auto& audio : audios) {
        // Spans are added in the order of audios, so the positions the index returns are valid in
        // audios and in matched alike.
        spans.push_back({audio.startSeconds, audio.endSeconds()});
    }
    const OverlapIndex index(spans);

    SyncResult result;
    // Flags, not removal from the list, because one long recording may match several clips.
    std::vector<bool> matched(audios.size(), false);
    for (const auto& video : videos) {
        const double start = video.startSeconds;
        const double end = video.endSeconds();
        SyncGroup group{video, {}};
        // A side without a time of day sits at midnight only for want of one.
        const auto candidates = video.startTimecode ? index.candidates(start, end, minOverlap)
                                                    : std::vector<std::size_t>{};
        for (const auto position : candidates) {
            const auto& audio = audios[position];
            // A sound without a time reference is passed over for every clip and so ends up among
            // the unmatched.
            if (!audio.hasTimeReference) {
                continue;
            }
            const double overlap =
                std::min(audio.endSeconds(), end) - std::max(start, audio.startSeconds);
            // The index returns a superset, so the test is made again exactly. Written as a
            // negation, it also rejects a NaN overlap.
            if (!(overlap >= minOverlap)) {
                continue;
            }
            // For a clip from 100 s to 160 s and a sound from 90 s to 130 s, the overlap is 130 −
            // 100 = 30 s, the coverage 30 / 60 = 0.5 and the offset 100 − 90 = 10 s. The cap at 1
            // absorbs rounding in the end times.
            double coverage = video.duration > 0 ? std::min(overlap / video.duration, 1.0) : 0.0;
            if (std::isnan(coverage)) {
                coverage = 0; // an infinite overlap of an infinite clip
            }
            group.audio.push_back({audio, start - audio.startSeconds, coverage});
            matched[position] = true;
        }
        // Candidates came in ascending position, so a stable sort leaves equal coverages in the
        // order of audios; best() relies on the front element being the highest.
        std::stable_sort(group.audio.begin(), group.audio.end(),
                         [](const SyncGroup::Match& a, const SyncGroup::Match& b) {
                             return a.coverage > b.coverage;
                         });
        // Added even when no sound matched, so the result has one group per clip.
        result.groups.push_back(std::move(group));
    }
    for (std::size_t position = 0; position < audios.size(); ++position) {
        if (!matched[position]) {
            result.unmatchedAudio.push_back(audios[position]);
        }
    }
    return result;
}

double Synchronizer::secondsOfDay(const Timecode& timecode) {
    // Divides by the real rate, not the nominal one: at 29.97, frame 108000 lies about 3603.6 s
    // after midnight, not 3600. Sound starts are compared with this value, so a nominal rate would
    // drift from them through the day.
    return static_cast<double>(timecode.frameNumber) / countingRate(timecode.rate).real();
}

} // namespace DITKit
