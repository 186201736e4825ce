#pragma once

#include "DITKit/Recovery/ClipDiagnosis.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DITKit {

/// One scanned file and what its structure says.
struct ClipReport {
    std::filesystem::path url;
    /// 0 when the scan got no size.
    std::int64_t size = 0;
    ClipDiagnosis diagnosis = ClipDiagnosis::healthy();

    std::string name() const { return url.filename().string(); }

    friend bool operator==(const ClipReport&, const ClipReport&) = default;
};

/// A folder scan: every media file found, sorted by path.
struct RecoveryScan {
    std::vector<ClipReport> reports;

    /// The repairable reports, in report order.
    std::vector<ClipReport> damaged() const;
    /// The reports diagnosed healthy, in report order. Unreadable reports
    /// are in neither list.
    std::vector<ClipReport> healthy() const;

    friend bool operator==(const RecoveryScan&, const RecoveryScan&) = default;
};

} // namespace DITKit
