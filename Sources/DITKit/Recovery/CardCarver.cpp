#include "DITKit/Recovery/CardCarver.h"

#include "DITKit/Recovery/BigEndianBytes.h"
#include "DITKit/Recovery/CarverWalks.h"
#include "DITKit/Recovery/ClipDoctor.h"
#include "DITKit/Recovery/MXFScan.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Recovery/RecoveryFiles.h"
#include "DITKit/Support/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace DITKit {

namespace {

constexpr std::int64_t blockSize = 32 << 20;
// Blocks overlap by 64 KiB, so a signature across the end of one is seen
// whole in the next.
constexpr std::int64_t blockStep = blockSize - (64 << 10);

std::optional<CardCarver::Finding> walk(const FileReader& image, const SignatureHit& hit,
                                        std::int64_t at, std::int64_t total) {
    switch (hit.kind) {
    case FindingKind::movie:
        return CarverWalks::walkMovie(image, at, total);
    case FindingKind::mxf:
        if (const auto mxf = MXFScan::walk(image, at, total)) {
            return CardCarver::Finding{FindingKind::mxf, at, mxf->length, mxf->sawFooter};
        }
        return std::nullopt;
    case FindingKind::orphanProRes:
        return CarverWalks::walkProResRun(image, at, total);
    case FindingKind::wave:
        return CarverWalks::walkWave(image, at, total);
    }
    return std::nullopt;
}

// A block is read in small pieces, each searched while it is still in the
// processor's cache; the last bytes of a piece are searched again with the
// next one, so a signature across a piece's end is seen whole.
constexpr std::int64_t readPiece = 256 << 10;
constexpr std::int64_t carried = 16; // the longest signature test spans 16 bytes

/// The signature hits of the block at `position`, offsets from its start, as
/// one search over the whole block gives them; absent when nothing could be
/// read. Throws FileSystemError when a read fails.
std::optional<std::vector<SignatureHit>> blockHits(const FileReader& file, std::int64_t position,
                                                   std::string& piece) {
    std::vector<SignatureHit> hits;
    std::int64_t done = 0;
    std::size_t kept = 0; // bytes carried over at the front of `piece`
    while (done < blockSize) {
        const auto want = std::size_t(std::min(readPiece, blockSize - done));
        const std::size_t got = file.read(position + done, piece.data() + kept, want);
        if (got == 0) {
            break;
        }
        const std::int64_t viewStart = done - std::int64_t(kept);
        for (const auto& hit : signatureHits(std::string_view(piece).substr(0, kept + got))) {
            hits.push_back({viewStart + hit.offset, hit.kind});
        }
        done += std::int64_t(got);
        if (got < want) {
            break;
        }
        const std::size_t end = kept + got;
        kept = std::size_t(std::min<std::int64_t>(carried, std::int64_t(end)));
        std::memmove(piece.data(), piece.data() + end - kept, kept);
    }
    if (done == 0) {
        return std::nullopt;
    }
    std::stable_sort(hits.begin(), hits.end(), [](const SignatureHit& a, const SignatureHit& b) {
        return a.offset < b.offset;
    });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    return hits;
}

std::string carvedName(int index, FindingKind kind) {
    char number[32];
    std::snprintf(number, sizeof number, "carved_%03d", index);
    return std::string(number) + "." + CardCarver::kindExtension(kind);
}

/// Writes the region as `name`, or the next free name when that is taken,
/// and returns where; a read that fails or comes back short is a failure of
/// this file, never a shorter file.
std::filesystem::path copyRegion(const FileReader& image, const CardCarver::Finding& finding,
                                 const std::filesystem::path& name) {
    OutputFile out(name);
    if (finding.kind == FindingKind::orphanProRes) {
        // Frames without a container become the payload of a media-data box.
        out.write(largeMdatHeader(std::uint64_t(finding.length)));
    }
    out.copy(image, finding.offset, finding.length);
    return out.finishAtFreeName();
}

} // namespace

std::string CardCarver::kindExtension(FindingKind kind) {
    switch (kind) {
    case FindingKind::movie:
    case FindingKind::orphanProRes:
        return "mov";
    case FindingKind::mxf:
        return "mxf";
    case FindingKind::wave:
        return "wav";
    }
    return {};
}

std::string CardCarver::Finding::label() const {
    return std::string(rawValue(kind)) + " @ " + formatFixed(double(offset) / 1048576, 1) +
           " MB into image (" + formatFixed(double(length) / 1048576, 1) + " MB)" +
           (complete ? "" : " \u2014 incomplete");
}

std::vector<CardCarver::Finding>
CardCarver::scan(const std::filesystem::path& image, const std::function<bool()>& isCancelled,
                 const std::function<void(const CarveProgress&)>& progress) const {
    const FileReader file = openOrNotFound(image);
    const std::int64_t total = file.size();
    if (total <= 0) {
        throw RecoveryError::ioFailed("image is empty");
    }
    std::vector<Finding> findings;
    std::string piece(std::size_t(carried + readPiece), '\0');
    std::int64_t position = 0;
    std::int64_t covered = 0; // the end of the last finding
    std::int64_t unseen = 0;  // hits before this were walked in the block before
    while (position < total) {
        if (isCancelled && isCancelled()) {
            break;
        }
        const auto hits = blockHits(file, position, piece);
        if (!hits) {
            break;
        }
        for (const auto& hit : *hits) {
            const std::int64_t at = position + hit.offset;
            if (at < unseen) {
                continue;
            }
            unseen = at + 1;
            const bool inside = at < covered;
            if (inside && hit.kind == FindingKind::orphanProRes) {
                continue; // a frame of the clip found
            }
            const auto found = walk(file, hit, at, total);
            if (!found) {
                continue;
            }
            if (inside) {
                // A region that ran over another clip ends where that clip
                // begins: a wrong box size or a fragmented file never hides it.
                if (!CarverWalks::startsClip(file, *found, total)) {
                    continue;
                }
                Finding& outer = findings.back();
                outer.length = at - outer.offset;
                outer.complete = false;
            }
            findings.push_back(*found);
            covered = found->offset + found->length;
        }
        position += blockStep;
        if (progress) {
            progress({std::min(position, total), total, int(findings.size())});
        }
    }
    return findings;
}

RepairOutcome CardCarver::extract(const Finding& finding, const std::filesystem::path& image,
                                  const std::filesystem::path& outputDir,
                                  const std::optional<std::filesystem::path>& reference,
                                  int index) const {
    RepairOutcome failed{image, std::nullopt, false, "carve", ""};
    std::filesystem::path carved;
    try {
        std::filesystem::create_directories(outputDir);
        const FileReader file = openOrNotFound(image);
        carved = copyRegion(file, finding, outputDir / carvedName(index, finding.kind));
    } catch (const std::exception& error) {
        failed.detail = error.what();
        return failed;
    }

    const ClipDiagnosis diagnosis = ClipDoctor::diagnose(carved);
    if (diagnosis.isHealthy()) {
        return {image, carved, true, "carve", finding.label() + " \u2014 intact"};
    }
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(carved, sizeError);
    const ClipReport report{carved, sizeError ? 0 : std::int64_t(size), diagnosis};
    const RepairOutcome repaired = ClipDoctor::repair(report, reference, outputDir);
    if (repaired.succeeded) {
        std::error_code ignored;
        std::filesystem::remove(carved, ignored);
    }
    return {image, repaired.output ? repaired.output : std::optional(carved), repaired.succeeded,
            "carve + " + repaired.method, finding.label() + " \u2014 " + repaired.detail};
}

} // namespace DITKit
