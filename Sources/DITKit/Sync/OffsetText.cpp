/*
 * Takes the minus sign from the formatted number and adds only a missing plus.
 */
#include "DITKit/Sync/OffsetText.h"

#include "DITKit/Support/NumberText.h"

namespace DITKit {

std::string offsetText(double seconds) {
    const std::string number = formatFixed(seconds, 2);
    return (number.starts_with('-') ? "" : "+") + number + "s";
}

} // namespace DITKit
