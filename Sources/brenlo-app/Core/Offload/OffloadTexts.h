#pragma once

#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/OffloadRecords/OffloadProgress.h"
#include "DITKit/OffloadRecords/OffloadResult.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

// The Offload mode's texts of the engine's records, as its pages show them.
namespace brenlo_app::OffloadText {

/// The checksums' names, in the order of `allCases<HashAlgorithm>`.
QStringList algorithms();

/// "Copying to all drives…" and the like; "Finishing…" once done and before
/// the first record.
QString phase(const std::optional<DITKit::OffloadProgress>& progress);

/// The camera format, "12 files" (no singular) and the size.
QStringList scanBadges(const DITKit::SourceScanner::ScanResult& scan);

/// "1/3 files", "999 B / 1000 B" and "2 drives".
QStringList progressBadges(const DITKit::OffloadProgress& progress, std::size_t drives);

/// A failed file's line: "CLIPS/A.mov — Shuttle B: could not open".
QString failedFile(const DITKit::OffloadResult& result, const DITKit::FileVerification& file);

/// "3 files", the size, "2 drives" and the checksum's name.
QStringList resultBadges(const DITKit::OffloadResult& result);

} // namespace brenlo_app::OffloadText
