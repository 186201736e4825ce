/*
 * Guesses a card's camera family from the names at its top level. The names are upper-cased into a
 * set, then tested against rules in a fixed order, so an earlier rule wins when several hold.
 */
#include "DITKit/Models/CameraFormat.h"

#include "DITKit/Support/Unicode.h"

#include <algorithm>
#include <set>

namespace DITKit {

CameraFormat detectCameraFormat(const std::vector<std::string>& topLevelNames) {
    std::set<std::string> names;
    for (const auto& name : topLevelNames) {
        names.insert(uppercased(name));
    }
    const auto has = [&](const char* name) {
        return names.count(name) > 0;
    };
    const auto someEndsWith = [&](std::string_view suffix) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            // The size test keeps the subtraction below from wrapping on names shorter than the
            // suffix.
            return name.size() >= suffix.size() &&
                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
    };

    if (someEndsWith(".RDC") || has("RDC")) {
        return CameraFormat::red;
    }
    if (has("AVID_MEDIAFILES") || someEndsWith(".ARI")) {
        return CameraFormat::arri;
    }
    if ((has("PRIVATE") && has("AVF_INFO")) || has("XDROOT") || (has("CLIP") && has("SUB"))) {
        return CameraFormat::sony;
    }
    // Must stay ahead of the DCIM and MISC rule: a card with DCIM, CLIPS001 and MISC counts as
    // Blackmagic, not Canon.
    if (has("DCIM") && has("CLIPS001")) {
        return CameraFormat::blackmagic;
    }
    if (has("CONTENTS") && has("AVCHD")) {
        return CameraFormat::panasonic;
    }
    if (has("DCIM") && has("MISC")) {
        return CameraFormat::canon;
    }
    return CameraFormat::generic;
}

} // namespace DITKit
