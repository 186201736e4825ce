#include "DITKit/Transcode/LUT.h"

#include "DITKit/Support/Unicode.h"
#include "DITKit/Transcode/TranscodeError.h"

namespace DITKit {

std::string LUT::name() const {
    return url.stem().string();
}

void LUT::validate() const {
    // A missing table is reported before a wrong type.
    std::error_code error;
    if (!std::filesystem::exists(url, error)) {
        throw TranscodeError::lutNotFound(url);
    }
    auto extension = url.extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    extension = lowercased(extension);
    if (extension != "cube" && extension != "3dl") {
        throw TranscodeError::unsupportedLUT(extension);
    }
}

} // namespace DITKit
