// The readers that walk a file: the top-level box walk and the MXF walk
// end on any bytes, and what they report lies inside the file.
#include "DITKit/Recovery/MP4Scan.h"
#include "DITKit/Recovery/MXFScan.h"
#include "DITKit/Support/FileReader.h"
#include "MemoryFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    file.replace(data, size);

    const auto walk = DITKit::MP4Scan::topLevel(file.path());
    for (const auto& box : walk.boxes) {
        if (box.offset < 0 || box.offset > walk.fileSize - 8 || box.declaredPayload < 0) {
            std::abort();
        }
    }
    const auto input = DITKit::FileReader::open(file.path());
    for (std::int64_t start : {std::int64_t{0}, std::int64_t(size / 2)}) {
        if (const auto mxf = DITKit::MXFScan::walk(input, start, input.size())) {
            if (mxf->length <= 0 || start + mxf->length > input.size() || mxf->klvCount < 3) {
                std::abort();
            }
        }
    }
    return 0;
}
