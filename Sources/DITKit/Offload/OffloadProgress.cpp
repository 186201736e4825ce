/*
 * Turns a phase into its text and back; the way back compares against rawValue, so the switch
 * alone fixes the spelling.
 */
#include "DITKit/Offload/OffloadProgress.h"

#include <array>

namespace DITKit {
namespace {

using Phase = OffloadProgress::Phase;
// A phase missing here would still have a text, but that text would no longer lead back to it.
constexpr std::array<Phase, 5> allPhases{Phase::scanning, Phase::copying, Phase::verifying,
                                         Phase::writingReport, Phase::done};

} // namespace

std::string_view rawValue(OffloadProgress::Phase phase) {
    switch (phase) {
    case Phase::scanning:
        return "scanning";
    case Phase::copying:
        return "copying";
    case Phase::verifying:
        return "verifying";
    case Phase::writingReport:
        return "writingReport";
    case Phase::done:
        return "done";
    }
    return {};
}

std::optional<OffloadProgress::Phase> offloadPhaseFromRawValue(std::string_view text) {
    for (auto phase : allPhases) {
        if (rawValue(phase) == text) {
            return phase;
        }
    }
    // The match is exact: "Copying" or an empty text gives no phase.
    return std::nullopt;
}

} // namespace DITKit
