/*
 * Makes a file base name from a report's title and optional subtitle by replacing slashes and
 * spaces, and supplies the tool tag and byte counts as text with two decimals.
 */
#include "DITKit/Reports/Report.h"

#include "DITKit/Models/DITKitVersion.h"
#include "DITKit/Support/ByteSizeText.h"

#include <algorithm>

namespace DITKit {

std::string Report::fileBase() const {
    std::string base = title;
    if (subtitle) {
        base += "_" + *subtitle;
    }
    std::replace(base.begin(), base.end(), '/', '_');
    std::replace(base.begin(), base.end(), ' ', '_');
    return base;
}

std::string reportToolTag() {
    return "corvessa " + std::string(DITKitVersion);
}

std::string humanBytes(std::int64_t bytes) {
    return byteSizeText(bytes, 2);
}

} // namespace DITKit
