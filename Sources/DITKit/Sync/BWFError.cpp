/*
 * Pairs each WAV error case with its user-facing text; the unreadable case adds the caller's
 * reason.
 */
#include "DITKit/Sync/BWFError.h"

namespace DITKit {

BWFError BWFError::unreadable(const std::string& reason) {
    return BWFError(Case::unreadable, "Could not read WAV: " + reason);
}

BWFError BWFError::notRIFF() {
    return BWFError(Case::notRIFF, "Not a RIFF/WAVE file.");
}

} // namespace DITKit
