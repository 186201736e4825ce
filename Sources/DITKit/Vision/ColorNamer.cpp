/*
 * Names a colour by brightness and saturation first and by hue last, so that near-black and
 * near-grey colours do not reach the hue bands, where their hue would mean little. The order of
 * the tests matters, since the later ones rely on the earlier ones having returned.
 */
#include "DITKit/Vision/ColorNamer.h"

#include <algorithm>
#include <cmath>

namespace DITKit {
namespace {

/// Degrees 0 to 360; 0 for a grey.
double hueDegrees(double r, double g, double b, double max, double delta) {
    if (delta == 0) {
        return 0;
    }
    double hue;
    if (max == r) {
        // fmod keeps the sign, so a red with more blue than green comes out negative: (1, 0, 0.5)
        // gives -0.5, then -30, and the last line lifts it to 330, a pink.
        hue = std::fmod((g - b) / delta, 6.0);
    } else if (max == g) {
        hue = (b - r) / delta + 2;
    } else {
        hue = (r - g) / delta + 4;
    }
    hue *= 60;
    return hue < 0 ? hue + 360 : hue;
}

const char* hueName(double hue) {
    if (hue < 15 || hue >= 345) {
        return "red";
    }
    if (hue < 45) {
        return "orange";
    }
    if (hue < 70) {
        return "yellow";
    }
    if (hue < 160) {
        return "green";
    }
    if (hue < 200) {
        return "teal";
    }
    if (hue < 255) {
        return "blue";
    }
    if (hue < 290) {
        return "purple";
    }
    return "pink";
}

} // namespace

std::string ColorNamer::name(double r, double g, double b) {
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    const double value = max;
    const double saturation = max > 0 ? delta / max : 0;

    // (0.1, 0, 0) has saturation 1 and is still black, so brightness is tested before saturation.
    if (value < 0.18) {
        return "black";
    }
    if (saturation < 0.12) {
        return value > 0.82 ? "white" : "grey";
    }
    if (value < 0.32 && saturation < 0.5) {
        return "dark grey";
    }
    const std::string band = hueName(hueDegrees(r, g, b, max, delta));
    if (value > 0.85 && saturation < 0.45) {
        return "light " + band;
    }
    if (value < 0.45) {
        return "dark " + band;
    }
    return band;
}

} // namespace DITKit
