#pragma once

#include <string>

namespace DITKit {

/// A sound file's offset as the screens and the sync report show it: the
/// sign always written, two decimals, "s" ("+1.23s", "-0.50s").
std::string offsetText(double seconds);

} // namespace DITKit
