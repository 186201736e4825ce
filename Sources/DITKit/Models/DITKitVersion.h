#pragma once

#include <string_view>

namespace DITKit {

/// The engine's version: written into hash lists and the reports' tool tag.
inline constexpr std::string_view DITKitVersion = "0.1.0";

} // namespace DITKit
