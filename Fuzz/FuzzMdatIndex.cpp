// The media-data indexer: entries stay inside the payload, ascend without
// overlapping, and the referenced end is the end of the last one.
#include "DITKit/Recovery/MoovRebuilder.h"

#include <algorithm>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::int64_t bytesPerFrame = data[0] % 9; // 0: no sound
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto index =
        DITKit::MoovRebuilder::indexMdat(DITKit::MdatBytes(payload), bytesPerFrame, 0);

    std::vector<DITKit::MoovRebuilder::Sample> entries = index.videoSamples;
    for (const auto& chunk : index.audioChunks) {
        check(bytesPerFrame > 0 && chunk.size % bytesPerFrame == 0);
        entries.push_back(chunk);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.offset < b.offset; });
    std::int64_t end = 0;
    for (const auto& entry : entries) {
        check(entry.offset >= end && entry.size > 0);
        end = entry.offset + entry.size;
    }
    check(end == index.referencedEnd && end <= std::int64_t(payload.size()));
    return 0;
}
