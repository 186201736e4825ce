#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// The camera family of a card, recognised from its top-level names.
enum class CameraFormat { red, arri, sony, blackmagic, canon, panasonic, generic };

inline constexpr std::array<CameraFormat, 7> allCameraFormats{
    CameraFormat::red,   CameraFormat::arri,      CameraFormat::sony,   CameraFormat::blackmagic,
    CameraFormat::canon, CameraFormat::panasonic, CameraFormat::generic};

/// The display name: "RED", "ARRI", "Sony", "Blackmagic", "Canon", "Panasonic", "Generic".
std::string_view rawValue(CameraFormat format);

/// Exactly one of the display names, else absent.
std::optional<CameraFormat> cameraFormatFromRawValue(std::string_view text);

/// The family from the names (not paths) of the entries directly inside the
/// card folder, upper-cased, by the first rule that holds.
CameraFormat detectCameraFormat(const std::vector<std::string>& topLevelNames);

} // namespace DITKit
