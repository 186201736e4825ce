/*
 * Picks the repairable or the healthy reports out of a scan. Both lists are copies, so they remain
 * usable after the scan is changed or destroyed, and changing them leaves the scan as it was.
 */
#include "DITKit/Recovery/ClipReport.h"

#include <algorithm>
#include <iterator>

namespace DITKit {

std::vector<ClipReport> RecoveryScan::damaged() const {
    std::vector<ClipReport> result;
    std::copy_if(reports.begin(), reports.end(), std::back_inserter(result),
                 [](const ClipReport& report) { return report.diagnosis.isRepairable(); });
    return result;
}

std::vector<ClipReport> RecoveryScan::healthy() const {
    std::vector<ClipReport> result;
    std::copy_if(reports.begin(), reports.end(), std::back_inserter(result),
                 [](const ClipReport& report) { return report.diagnosis.isHealthy(); });
    return result;
}

} // namespace DITKit
