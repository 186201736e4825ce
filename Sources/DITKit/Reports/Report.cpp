#include "DITKit/Reports/Report.h"

#include "DITKit/Models/DITKitVersion.h"
#include "DITKit/Support/NumberText.h"

#include <algorithm>
#include <array>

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
    static constexpr std::array<const char*, 5> units{"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (unit + 1 < units.size() && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    return formatFixed(value, unit == 0 ? 0 : 2) + " " + units[unit];
}

} // namespace DITKit
