#include "DITKit/Offload/OffloadError.h"

namespace DITKit {

// Paths appear as plain file-system paths: no scheme, no escapes, no trailing "/".
namespace {

std::string plain(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace

OffloadError OffloadError::sourceNotFound(const std::filesystem::path& folder) {
    return OffloadError(Case::sourceNotFound,
                        "Source not found or not a directory: " + plain(folder));
}

OffloadError OffloadError::destinationNotWritable(const std::filesystem::path& folder) {
    return OffloadError(Case::destinationNotWritable,
                        "Destination is not writable: " + plain(folder));
}

OffloadError OffloadError::readFailed(const std::string& fileName, const std::string& underlying) {
    return OffloadError(Case::readFailed, "Failed reading " + fileName + ": " + underlying);
}

OffloadError OffloadError::writeFailed(const std::filesystem::path& file,
                                       const std::string& underlying) {
    return OffloadError(Case::writeFailed, "Failed writing to " + plain(file) + ": " + underlying);
}

OffloadError OffloadError::noDestinations() {
    return OffloadError(Case::noDestinations, "At least one destination is required.");
}

OffloadError OffloadError::cancelled() {
    return OffloadError(Case::cancelled, "Offload cancelled.");
}

} // namespace DITKit
