/*
 * Turns the engine's offload records into the strings and badge lists that the view model puts in
 * its display structs. The functions keep no state and take all they need as arguments, so the
 * same record gives the same texts each time. Raw enum names pass through one UTF-8 conversion,
 * and sizes go through Format::bytes.
 */
#include "brenlo-app/Core/Offload/OffloadTexts.h"

#include "brenlo-app/Core/Format.h"

namespace brenlo_app::OffloadText {
namespace {

using Phase = DITKit::OffloadProgress::Phase;

// The length is passed along because a string_view need not end in a zero byte.
QString text(std::string_view raw) {
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// The unit is appended as it stands, so 1 with "files" gives "1 files".
QString count(std::size_t number, const char* unit) {
    return QString::number(number) + " " + unit;
}

} // namespace

QStringList algorithms() {
    QStringList names;
    for (const auto algorithm : DITKit::allCases<DITKit::HashAlgorithm>) {
        names << text(rawValue(algorithm));
    }
    return names;
}

QString phase(const std::optional<DITKit::OffloadProgress>& progress) {
    // A missing record is treated as done, so both leave the switch and reach the last return.
    // Without a default label, a compiler can warn when a new phase has no text.
    switch (progress ? progress->phase : Phase::done) {
    case Phase::scanning:
        return "Scanning source…";
    case Phase::copying:
        return "Copying to all drives…";
    case Phase::verifying:
        return "Verifying checksums…";
    case Phase::writingReport:
        return "Writing hash report…";
    case Phase::done:
        break;
    }
    return "Finishing…";
}

QStringList scanBadges(const DITKit::SourceScanner::ScanResult& scan) {
    return {text(rawValue(scan.cameraFormat)), QString::number(scan.fileCount()) + " files",
            Format::bytes(scan.totalBytes())};
}

QStringList progressBadges(const DITKit::OffloadProgress& progress, std::size_t drives) {
    return {QString::number(progress.filesCompleted) + "/" + QString::number(progress.totalFiles) +
                " files",
            Format::bytes(progress.bytesCompleted) + " / " + Format::bytes(progress.totalBytes),
            count(drives, "drives")};
}

QString failedFile(const DITKit::OffloadResult& result, const DITKit::FileVerification& file) {
    return QString::fromStdString(file.file.relativePath + " \u2014 " + result.problemOf(file));
}

QStringList resultBadges(const DITKit::OffloadResult& result) {
    return {count(result.files.size(), "files"), Format::bytes(result.totalBytes()),
            count(result.request.destinations.size(), "drives"),
            text(rawValue(result.request.algorithm))};
}

} // namespace brenlo_app::OffloadText
