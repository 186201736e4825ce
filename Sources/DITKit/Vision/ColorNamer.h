#pragma once

#include <string>

namespace DITKit {

/// Plain English colour words for an average colour.
struct ColorNamer {
    /// "black", "white", "grey", "dark grey", or a hue's name ("red", "teal",
    /// …) with "light " or "dark " before it where it fits. Components 0 to 1.
    static std::string name(double r, double g, double b);
};

} // namespace DITKit
