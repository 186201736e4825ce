// The readers that walk a file: the top-level box walk, the MXF walk, the
// WAVE header walk, the card image's clip walkers and the whole image scan
// end on any bytes, and what they report lies inside the file; the scan's
// regions follow one another without overlapping.
#include "DITKit/Recovery/CardCarver.h"
#include "DITKit/Recovery/CarverWalks.h"
#include "DITKit/Recovery/MP4Scan.h"
#include "DITKit/Recovery/MXFScan.h"
#include "DITKit/Recovery/WAVLayout.h"
#include "DITKit/Support/FileReader.h"
#include "MemoryFile.h"

#include <cstdlib>

// Puts the input into one reused file and hands it to each walker in turn, from single-format
// walks up to the whole scan; the closing signature search reads the same bytes from memory. An
// empty result passes, since finding nothing is a valid answer, while a broken check aborts and so
// counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    file.replace(data, size);

    const auto walk = DITKit::MP4Scan::topLevel(file.path());
    for (const auto& box : walk.boxes) {
        // The declared payload may run past the end of the file, so just its sign is checked. The
        // offset must leave room for an 8-byte header: 12 is the last one allowed in a 20-byte
        // file.
        if (box.offset < 0 || box.offset > walk.fileSize - 8 || box.declaredPayload < 0) {
            std::abort();
        }
    }
    const auto input = DITKit::FileReader::open(file.path());
    // From 0 a length and an end offset are the same number; the start in the middle tells them
    // apart.
    for (std::int64_t start : {std::int64_t{0}, std::int64_t(size / 2)}) {
        if (const auto mxf = DITKit::MXFScan::walk(input, start, input.size())) {
            if (mxf->length <= 0 || start + mxf->length > input.size() || mxf->klvCount < 3) {
                std::abort();
            }
        }
    }
    // BWFError is an accepted refusal; an exception of another type escapes and ends the run.
    try {
        const auto layout = DITKit::WAVLayout::read(file.path());
        if (layout.dataStart > input.size() || layout.audioBytes < 0 ||
            layout.dataStart + layout.audioBytes > input.size()) {
            std::abort();
        }
    } catch (const DITKit::BWFError&) {
    }

    namespace Walks = DITKit::CarverWalks;
    const std::int64_t total = input.size();
    for (const auto& found : {Walks::walkMovie(input, 0, total), Walks::walkWave(input, 0, total),
                              Walks::walkProResRun(input, 0, total)}) {
        if (found && (found->length < 0 || found->offset + found->length > total)) {
            std::abort();
        }
    }
    // With fewer than two bytes nothing lies after offset 1, so the result goes unchecked.
    const std::int64_t end = Walks::boundary(input, 1, total);
    if (total > 1 && (end < 1 || end > total)) {
        std::abort();
    }
    std::int64_t previousEnd = 0;
    const auto findings = total > 0 ? DITKit::CardCarver().scan(file.path(), {}, {})
                                    : std::vector<DITKit::CardCarver::Finding>{};
    for (const auto& found : findings) {
        // Regions may touch: after one at 0 of length 100, the next may start at 100 but not at
        // 99. Starting from 0, this also rules out negative offsets.
        if (found.offset < previousEnd || found.length <= 0 ||
            found.offset + found.length > total) {
            std::abort();
        }
        previousEnd = found.offset + found.length;
    }
    for (const auto& hit :
         DITKit::signatureHits(std::string_view(reinterpret_cast<const char*>(data), size))) {
        if (hit.offset < 0 || hit.offset >= std::int64_t(size)) {
            std::abort();
        }
    }
    return 0;
}
