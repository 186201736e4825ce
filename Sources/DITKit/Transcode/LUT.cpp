#include "DITKit/Transcode/LUT.h"

#include "DITKit/Support/PathText.h"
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
    const auto extension = lowercasedExtension(url);
    if (extension != "cube" && extension != "3dl") {
        throw TranscodeError::unsupportedLUT(extension);
    }
}

} // namespace DITKit
