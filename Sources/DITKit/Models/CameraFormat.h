#pragma once

#include "DITKit/Support/EnumTexts.h"

#include <string>
#include <vector>

namespace DITKit {

/// The camera family of a card, recognised from its top-level names.
enum class CameraFormat { red, arri, sony, blackmagic, canon, panasonic, generic };

/// The display names, which are also the stored texts.
template <>
struct EnumTexts<CameraFormat> {
    static constexpr std::array<CaseText, 7> texts{"RED",   "ARRI",      "Sony",   "Blackmagic",
                                                   "Canon", "Panasonic", "Generic"};
};

/// The family from the names (not paths) of the entries directly inside the
/// card folder, upper-cased, by the first rule that holds.
CameraFormat detectCameraFormat(const std::vector<std::string>& topLevelNames);

} // namespace DITKit
