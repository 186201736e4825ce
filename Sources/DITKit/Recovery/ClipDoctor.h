#pragma once

#include "DITKit/Recovery/ClipReport.h"
#include "DITKit/Recovery/RepairOutcome.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace DITKit {

/// Diagnoses the clips of a card or folder from their container structure
/// and repairs the damaged ones into new files elsewhere. The scanned files
/// are only ever read; nothing here throws to its caller.
class ClipDoctor {
public:
    static const std::set<std::string>& movieExtensions();
    static const std::set<std::string>& waveExtensions();
    static const std::set<std::string>& mxfExtensions();
    /// The extension the sets are compared with: after the last ".", lower-cased.
    static std::string extensionOf(const std::filesystem::path& file);

    /// Every movie, WAVE and MXF file under `directory`, hidden ones
    /// included and the system entries skipped with their contents, sorted
    /// by path. A folder that cannot be walked gives no reports.
    static RecoveryScan scan(const std::filesystem::path& directory);

    static ClipDiagnosis diagnose(const std::filesystem::path& file);

    /// Repairs one report into `outputDir` under a name that is still free.
    static RepairOutcome repair(const ClipReport& report,
                                const std::optional<std::filesystem::path>& reference,
                                const std::filesystem::path& outputDir);
};

} // namespace DITKit
