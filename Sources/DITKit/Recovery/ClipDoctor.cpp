/*
 * Judges clips by container structure and writes repaired copies of the damaged ones. A scan
 * gathers media files recursively, sends each one through diagnosis and sorts the resulting
 * reports. Diagnosis picks the movie, wave or MXF check by file extension alone and turns
 * structural errors into an unreadable verdict. Repair then takes one of those reports and lets
 * its verdict select an index rebuild, a remux or a size fix. No state is kept between calls, so a
 * repair acts on the verdict stored in the report and does not diagnose the file again.
 */
#include "DITKit/Recovery/ClipDoctor.h"

#include "DITKit/Models/CardSystemEntries.h"
#include "DITKit/Models/UniqueOutputURL.h"
#include "DITKit/Recovery/MP4Scan.h"
#include "DITKit/Recovery/MXFScan.h"
#include "DITKit/Recovery/MoovRebuilder.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Recovery/Remux.h"
#include "DITKit/Recovery/WAVLayout.h"
#include "DITKit/Recovery/WAVRepairer.h"
#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/Unicode.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace DITKit {

namespace fs = std::filesystem;

namespace {

bool isMediaName(const fs::path& path) {
    const std::string extension = ClipDoctor::extensionOf(path);
    return ClipDoctor::movieExtensions().count(extension) > 0 ||
           ClipDoctor::waveExtensions().count(extension) > 0 ||
           ClipDoctor::mxfExtensions().count(extension) > 0;
}

ClipDiagnosis diagnoseMovie(const fs::path& file) {
    MP4Scan::TopLevel walk;
    try {
        walk = MP4Scan::topLevel(file);
    } catch (const std::exception&) {
        return ClipDiagnosis::unreadable("no QuickTime/MP4 structure");
    }
    // A file whose first header is malformed ends the walk without an exception, so an empty list
    // needs its own check.
    if (walk.boxes.empty()) {
        return ClipDiagnosis::unreadable("no QuickTime/MP4 structure");
    }
    const auto has = [&](const char* type) {
        return std::find_if(walk.boxes.begin(), walk.boxes.end(),
                            [&](const TopLevelBox& box) { return box.type == type; });
    };
    // With an index present, the boxes are measured against the file. For example, an mdat with
    // its payload at 48 that declares 2000 bytes ends at 2048; in a file of 1500 bytes that gives
    // truncated(2048, 1500). An index that would follow a cut-off mdat is not seen by the walk, so
    // such a clip is handled below as having none.
    if (has("moov") != walk.boxes.end()) {
        std::int64_t furthest = 0;
        for (const auto& box : walk.boxes) {
            // A corrupt 64-bit size whose end leaves the range lies beyond any file.
            const auto end = box.extendsToEOF
                                 ? std::optional(walk.fileSize)
                                 : checkedAdd(box.payloadOffset(), box.declaredPayload);
            furthest = std::max(furthest, end.value_or(std::numeric_limits<std::int64_t>::max()));
        }
        return furthest > walk.fileSize ? ClipDiagnosis::truncated(furthest, walk.fileSize)
                                        : ClipDiagnosis::healthy();
    }
    const auto mdat = has("mdat");
    if (mdat == walk.boxes.end()) {
        return ClipDiagnosis::unreadable("no moov and no mdat");
    }
    const std::int64_t available = walk.fileSize - mdat->payloadOffset();
    // The declared size is capped by what the file holds: with the payload at 48 in a file of 1000
    // bytes, a declared 5000 counts as 952. A declared size of 0 that does not mean "to the end of
    // the file" leaves nothing to recover.
    const std::int64_t bytes = std::max<std::int64_t>(
        mdat->extendsToEOF ? available : std::min(available, mdat->declaredPayload), 0);
    return bytes <= 0 ? ClipDiagnosis::unreadable("mdat empty")
                      : ClipDiagnosis::missingIndex(bytes);
}

ClipDiagnosis diagnoseWave(const fs::path& file, std::int64_t size) {
    WAVLayout layout;
    try {
        layout = WAVLayout::read(file);
    } catch (const std::exception&) {
        return ClipDiagnosis::unreadable("not a RIFF/WAVE");
    }
    const std::int64_t actual = layout.audioBytes;
    // An odd data chunk is followed by its pad byte, which is no sound.
    const bool sizeMatches =
        layout.dataSize == actual || (layout.dataSize % 2 == 1 && layout.dataSize + 1 == actual);
    // Both size fields must agree with the file. The RIFF size leaves out its own 8-byte header,
    // so a file of 1044 bytes must say 1036. A wrong RIFF size alone makes the file stale even
    // when the data size matches; a data size of 5 with 6 bytes present still matches because of
    // the pad byte.
    if (sizeMatches && layout.riffSize == size - 8) {
        return ClipDiagnosis::healthy();
    }
    return ClipDiagnosis::staleWAVSizes(layout.dataSize, actual);
}

ClipDiagnosis diagnoseMXF(const fs::path& file, std::int64_t size) {
    // Optional so that the reader can be opened inside the try block and still be used after it.
    std::optional<FileReader> input;
    try {
        input = FileReader::open(file);
    } catch (const std::exception&) {
        return ClipDiagnosis::unreadable("cannot open");
    }
    std::string key;
    try {
        key = input->read(0, 16);
    } catch (const std::exception&) {
        // A key that cannot be read is no key.
    }
    if (!MXFScan::isPartitionKey(key, 0)) {
        return ClipDiagnosis::unreadable("no MXF header partition");
    }
    const auto walk = MXFScan::walk(*input, 0, size);
    if (!walk) {
        return ClipDiagnosis::unreadable("MXF structure unwalkable");
    }
    // Both conditions are needed: a footer must have been seen, and the walked structure must
    // reach the end of the file.
    if (walk->sawFooter && walk->length >= size) {
        return ClipDiagnosis::healthy();
    }
    return ClipDiagnosis::truncated(size, walk->length);
}

RepairOutcome failure(const ClipReport& report, const std::string& method,
                      const std::string& detail) {
    return {report.url, std::nullopt, false, method, detail};
}

RepairOutcome success(const ClipReport& report, const fs::path& output, const std::string& method,
                      const std::string& detail) {
    return {report.url, output, true, method, detail};
}

/// A truncated clip is rebuilt with its own index. Where that index is cut
/// off too, its frames are indexed afresh from the reference, as for a clip
/// whose index was never written; only where no reference fits does ffmpeg
/// copy every stream it can read. A rebuild that would leave sound tracks
/// out gives way to the remux, which keeps them.
RepairOutcome repairTruncated(const ClipReport& report, const fs::path& name,
                              const std::optional<fs::path>& reference) {
    const fs::path output = uniqueOutputURL(name);
    std::optional<MoovRebuilder::Stats> rebuilt;
    try {
        rebuilt = MoovRebuilder().rebuild(report.url, report.url, output);
    } catch (const std::exception&) {
        // The clip's own index could not be used.
    }
    // A rebuild is final here only if it kept all the sound; one that lost tracks stays on disk as
    // the fallback for the remux below.
    if (rebuilt && rebuilt->soundTracksLeftOut == 0) {
        return success(report, output, "index rebuild", rebuilt->summary());
    }
    if (!rebuilt) {
        if (reference) {
            try {
                const auto stats = MoovRebuilder().rebuild(report.url, *reference, output);
                return success(report, output, "moov rebuild",
                               stats.summary() + " \u2014 its own index is cut off: rebuilt "
                                                 "from the reference clip");
            } catch (const std::exception&) {
                // No reference fits: the remux copies what it can read.
            }
        }
        // Not caught here: an exception from this last resort reaches the handler in repair, which
        // reports the failure.
        remux(report.url, output);
        return success(report, output, "remux", "container rebuilt from intact index");
    }
    // The remux gets a name of its own because the output already holds the usable rebuild. That
    // rebuild is replaced by the rename only after the remux has succeeded, so a failed remux
    // costs nothing.
    const fs::path copy = uniqueOutputURL(name);
    try {
        remux(report.url, copy);
        fs::rename(copy, output);
        return success(report, output, "remux", "container rebuilt from intact index");
    } catch (const std::exception&) {
        std::error_code ignored;
        // The error code overload keeps a failed removal from throwing, which would turn the
        // successful rebuild into a reported failure.
        fs::remove(copy, ignored);
        return success(report, output, "index rebuild", rebuilt->summary());
    }
}

/// The folder's entries, depth first, without following links; a folder
/// that cannot be read is passed over.
void collect(const fs::path& folder, std::vector<ClipReport>& reports) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // The error is tested before the iterator is used. A failure midway ends this folder only, and
    // the reports gathered so far are kept.
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        const fs::path& path = entry.path();
        // Tested before the recursion, so a matching folder is skipped with everything in it.
        if (cardSystemEntryNames().count(path.filename().string()) > 0) {
            continue;
        }
        std::error_code typeError;
        // is_directory follows links, so a link to a folder must be excluded separately; otherwise
        // a link to a parent folder would make the recursion circle.
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
            collect(path, reports);
        }
        if (!isMediaName(path)) {
            continue;
        }
        std::error_code sizeError;
        const auto size = entry.file_size(sizeError);
        // A file whose size cannot be read is still reported, with size 0, so that it does not
        // vanish from the list.
        reports.push_back({path, sizeError ? 0 : std::int64_t(size), ClipDoctor::diagnose(path)});
    }
}

} // namespace

// "A001.MOV" gives "mov". A name without an extension gives an empty string, which the test
// protects from substr(1); a bare ".mov" counts as having none, by the rules of std::filesystem.
std::string ClipDoctor::extensionOf(const fs::path& file) {
    const std::string extension = file.extension().string();
    return lowercased(extension.empty() ? extension : extension.substr(1));
}

// Entries must be lower case and without the dot, since they are compared with the result of
// extensionOf.
const std::set<std::string>& ClipDoctor::movieExtensions() {
    static const std::set<std::string> extensions{"mov", "mp4", "m4v"};
    return extensions;
}

const std::set<std::string>& ClipDoctor::waveExtensions() {
    static const std::set<std::string> extensions{"wav", "bwf"};
    return extensions;
}

const std::set<std::string>& ClipDoctor::mxfExtensions() {
    static const std::set<std::string> extensions{"mxf"};
    return extensions;
}

RecoveryScan ClipDoctor::scan(const fs::path& directory) {
    RecoveryScan scan;
    collect(directory, scan.reports);
    // Directory iteration has no guaranteed order, so sorting makes the result repeatable. The
    // full path text is compared, not one path element at a time.
    std::stable_sort(scan.reports.begin(), scan.reports.end(),
                     [](const ClipReport& a, const ClipReport& b) {
                         return codePointLess(a.url.string(), b.url.string());
                     });
    return scan;
}

ClipDiagnosis ClipDoctor::diagnose(const fs::path& file) {
    const std::string extension = ClipDoctor::extensionOf(file);
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // A missing or unreadable file shares the verdict of an empty one. The upper bound makes the
    // casts to a signed 64-bit size below lossless.
    if (error || size == 0 || size > std::uintmax_t(std::numeric_limits<std::int64_t>::max())) {
        return ClipDiagnosis::unreadable("empty file");
    }
    if (movieExtensions().count(extension) > 0) {
        return diagnoseMovie(file);
    }
    if (waveExtensions().count(extension) > 0) {
        return diagnoseWave(file, std::int64_t(size));
    }
    if (mxfExtensions().count(extension) > 0) {
        return diagnoseMXF(file, std::int64_t(size));
    }
    return ClipDiagnosis::unreadable("unsupported type ." + extension);
}

// Every failure comes back as an outcome with no output path. The folder is created first, in its
// own try block, and one that already exists is no error.
RepairOutcome ClipDoctor::repair(const ClipReport& report, const std::optional<fs::path>& reference,
                                 const fs::path& outputDir) {
    try {
        fs::create_directories(outputDir);
    } catch (const std::exception& error) {
        return failure(report, "repair", error.what());
    }
    const std::string stem = report.url.stem().string();
    try {
        switch (report.diagnosis.kind()) {
        case ClipDiagnosis::Case::missingIndex: {
            // Without an index of its own the clip cannot be rebuilt alone, so a missing reference
            // is refused before any output is named. The RecoveryError is built for its text and
            // is not thrown.
            if (!reference) {
                return failure(
                    report, "moov rebuild",
                    RecoveryError::referenceRequired("pick a healthy clip from the same camera")
                        .what());
            }
            const fs::path output = uniqueOutputURL(outputDir / (stem + "_recovered.mov"));
            const auto stats = MoovRebuilder().rebuild(report.url, *reference, output);
            return success(report, output, "moov rebuild", stats.summary());
        }
        case ClipDiagnosis::Case::truncated:
            // Here the reference is optional, because the clip's own index is tried first.
            return repairTruncated(report, outputDir / (stem + "_repaired.mov"), reference);
        case ClipDiagnosis::Case::staleWAVSizes: {
            const fs::path output = uniqueOutputURL(outputDir / (stem + "_repaired.wav"));
            const auto fixed = WAVRepairer::repair(report.url, output);
            return success(report, output, "WAV size fix",
                           formatFixed(fixed.seconds, 1) + "s of audio recovered");
        }
        // Both cases are listed instead of a default, so compilers that check switches over enums
        // can point out a newly added Case.
        case ClipDiagnosis::Case::unreadable:
        case ClipDiagnosis::Case::healthy:
            break;
        }
    } catch (const std::exception& error) {
        return failure(report, "repair", error.what());
    }
    return failure(report, "\u2014", "nothing to repair");
}

} // namespace DITKit
