/*
 * Serves reads at payload-relative offsets from either a file region or a memory buffer, cutting
 * each request at the payload's end before it reaches the source.
 */
#include "DITKit/Recovery/MdatBytes.h"

#include "DITKit/Support/FileReader.h"

#include <algorithm>
#include <cstring>

namespace DITKit {

std::size_t MdatBytes::read(std::int64_t offset, char* into, std::size_t count) const {
    if (offset < 0 || offset >= size_) {
        return 0;
    }
    const auto wanted = std::size_t(std::min<std::int64_t>(std::int64_t(count), size_ - offset));
    if (file_ != nullptr) {
        return file_->read(start_ + offset, into, wanted);
    }
    std::memcpy(into, bytes_.data() + offset, wanted);
    return wanted;
}

} // namespace DITKit
