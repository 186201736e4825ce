// The box tree of a movie index: parsing any bytes ends, and what it keeps
// serialises to a fixed point.
#include "DITKit/Recovery/MP4Box.h"
#include "DITKit/Recovery/MoovRebuilder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto tree =
        DITKit::MP4Box::parse("moov", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string once = tree->serialize();
    const auto again = DITKit::MP4Box::parse("moov", std::string_view(once).substr(8));
    if (again->serialize() != once || once.size() > size + 8) {
        std::abort();
    }
    DITKit::MoovRebuilder::describe(*tree);
    return 0;
}
