#pragma once

#include "DITKit/Planning/StorageCalculator.h"
#include "DITKit/Support/DateText.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DITKit {

struct OffloadResult;
struct SyncResult;
struct TranscodePreset;

/// One report of the system (offload, storage plan, transcode, sync), as the
/// renderer writes it to PDF and CSV. Every date a builder writes into it is
/// `localDateTimeText` ("yyyy-MM-dd HH:mm:ss", the user's time zone).
struct Report {
    /// One label/value line of the summary.
    struct Field {
        std::string label;
        std::string value;

        Field(std::string fieldLabel, std::string fieldValue)
            : label(std::move(fieldLabel)), value(std::move(fieldValue)) {}

        friend bool operator==(const Field&, const Field&) = default;
    };

    /// The detail rows; every builder gives each row one cell per column.
    struct Table {
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
        /// The positions of the columns whose cells the PDF shows whole
        /// (digests, derivations), where it cuts a long cell of any other
        /// column; the CSV holds every cell whole.
        std::set<std::size_t> wholeColumns = {};

        friend bool operator==(const Table&, const Table&) = default;
    };

    /// The camera cards of a storage plan: the family's display name, the
    /// capacity in use, the rotation, and the count the user set by hand.
    struct CardPart {
        std::string familyName;
        std::int64_t capacityGB = 0;
        StorageCalculator::CardPlan plan;
        std::optional<std::int64_t> overrideCount;

        friend bool operator==(const CardPart&, const CardPart&) = default;
    };

    std::string title;
    /// What the report is about; an empty text still counts as a subtitle.
    std::optional<std::string> subtitle;
    std::vector<Field> summary;
    std::optional<Table> table;
    Timestamp generatedAt;
    /// The producing tool's tag, "corvessa 0.1.0" from every builder.
    std::string tool;

    Report(std::string reportTitle, std::optional<std::string> reportSubtitle,
           std::vector<Field> reportSummary, std::optional<Table> reportTable, Timestamp generated,
           std::string producingTool)
        : title(std::move(reportTitle)), subtitle(std::move(reportSubtitle)),
          summary(std::move(reportSummary)), table(std::move(reportTable)), generatedAt(generated),
          tool(std::move(producingTool)) {}

    /// The base name of the report's files: the title, "_" and the subtitle
    /// when there is one, with every "/" and then every space made "_".
    std::string fileBase() const;

    /// The offload report of a finished run, made now. The operator defaults
    /// to the full name of the user running the program. Never fails.
    static Report offload(const OffloadResult& result, const std::optional<std::string>& project,
                          const std::optional<std::string>& operatorName);

    /// The storage plan with its derivation, made now and prepared by the
    /// user running the program. `production` is used as given (the caller
    /// passes an empty title as absent). Never fails.
    static Report storagePlan(const std::optional<std::string>& production,
                              const StorageCalculator::Plan& plan,
                              const StorageCalculator::Estimate& estimate,
                              const std::optional<CardPart>& card);

    /// A clip of a transcode batch that failed: its file name and the error's text.
    struct TranscodeFailure {
        std::string name;
        std::string message;
    };

    /// The transcode batch, made now: the preset, the look (the LUT file's
    /// name, "none" without one), the long edge ("source" without one), and
    /// one row per rendered output, then one per failure. The operator
    /// defaults to the full name of the user running the program.
    static Report transcode(const TranscodePreset& preset, const std::optional<std::string>& lut,
                            std::optional<int> scaleLongEdge,
                            const std::vector<std::filesystem::path>& outputs,
                            const std::vector<TranscodeFailure>& failures,
                            const std::optional<std::string>& operatorName);

    /// The sound-sync scan, made now: one row per camera clip with its best
    /// sound file, then the sound files that matched nothing. `day` is the
    /// scanned folder's name; without one "Day" holds the report's date.
    static Report sync(const SyncResult& result, const std::optional<std::string>& day);

    friend bool operator==(const Report&, const Report&) = default;
};

/// The tag every builder writes into `Report::tool`.
std::string reportToolTag();

/// A byte count in steps of 1024: "512 B", "1.50 KB", "3.20 GB", up to TB
/// ("2048.00 TB"); a negative count stays in B.
std::string humanBytes(std::int64_t bytes);

} // namespace DITKit
