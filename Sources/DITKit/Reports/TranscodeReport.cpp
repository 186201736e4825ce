/*
 * Builds the transcode batch report from the preset, the chosen options and the two result lists.
 * The summary counts are the sizes of those lists, and the table lists the rendered outputs before
 * the failures, each in the order given.
 */
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/UserIdentity.h"
#include "DITKit/Transcode/TranscodePreset.h"

#include <chrono>

namespace DITKit {

Report Report::transcode(const TranscodePreset& preset, const std::optional<std::string>& lut,
                         std::optional<int> scaleLongEdge,
                         const std::vector<std::filesystem::path>& outputs,
                         const std::vector<TranscodeFailure>& failures,
                         const std::optional<std::string>& operatorName) {
    // The same moment fills the "Generated" line and the report's own date, so they cannot differ.
    const auto now = std::chrono::system_clock::now();
    std::vector<Field> summary{
        {"Preset", preset.name},
        {"Edit system", preset.editor},
        {"Container", "." + preset.container},
        {"LUT", lut.value_or("none")},
        {"Resolution",
         scaleLongEdge ? "long edge " + std::to_string(*scaleLongEdge) + "px" : "source"},
        {"Rendered", std::to_string(outputs.size())},
        {"Failed", std::to_string(failures.size())},
        {"Generated", localDateTimeText(now)},
        {"Operator", operatorName ? *operatorName : UserIdentity::current().fullName},
    };

    Table table{{"Output", "Status"}, {}};
    for (const auto& output : outputs) {
        // The directory is dropped, so outputs of the same name in different folders look alike
        // here.
        table.rows.push_back({output.filename().string(), "RENDERED"});
    }
    for (const auto& failure : failures) {
        table.rows.push_back({failure.name, "FAILED — " + failure.message});
    }
    // The preset's name becomes the subtitle and so ends up in the report's file name.
    return Report("Transcode Report", preset.name, std::move(summary), std::move(table), now,
                  reportToolTag());
}

} // namespace DITKit
