/*
 * Reads a diagnosis back out of its variant. The label switches on the case, which is the index of
 * the alternative held, while the accessors ask for the alternative that carries their value and
 * otherwise give 0 or an empty string.
 */
#include "DITKit/Recovery/ClipDiagnosis.h"

namespace DITKit {

std::string ClipDiagnosis::label() const {
    switch (kind()) {
    case Case::missingIndex:
        return "Missing index (header never closed)";
    case Case::truncated:
        return "Truncated";
    case Case::staleWAVSizes:
        return "WAV sizes stale";
    case Case::unreadable:
        return "Unreadable \u2014 " + reason();
    case Case::healthy:
        return "Healthy";
    }
    return {};
}

std::int64_t ClipDiagnosis::mdatBytes() const noexcept {
    const auto* missing = std::get_if<MissingIndex>(&value_);
    return missing ? missing->mdatBytes : 0;
}

// Serves two cases: the size a cut container claims, or the data size field of a WAVE file. After
// truncated(1000, 600) this gives 1000 and actual() gives 600.
std::int64_t ClipDiagnosis::declared() const noexcept {
    if (const auto* cut = std::get_if<Truncated>(&value_)) {
        return cut->declared;
    }
    const auto* stale = std::get_if<StaleWAVSizes>(&value_);
    return stale ? stale->declaredData : 0;
}

std::int64_t ClipDiagnosis::actual() const noexcept {
    if (const auto* cut = std::get_if<Truncated>(&value_)) {
        return cut->actual;
    }
    const auto* stale = std::get_if<StaleWAVSizes>(&value_);
    return stale ? stale->actualData : 0;
}

std::string ClipDiagnosis::reason() const {
    const auto* unreadable = std::get_if<Unreadable>(&value_);
    return unreadable ? unreadable->reason : std::string();
}

} // namespace DITKit
