/*
 * Pairs each recovery failure's case, for code to branch on, with the finished English text that
 * `what()` carries; callers supply just the part that varies.
 */
#include "DITKit/Recovery/RecoveryError.h"

#include "DITKit/Support/PathText.h"

namespace DITKit {

RecoveryError RecoveryError::notFound(const std::filesystem::path& path) {
    return RecoveryError(Case::notFound, "Not found: " + plainPathText(path));
}

RecoveryError RecoveryError::referenceRequired(const std::string& text) {
    return RecoveryError(Case::referenceRequired,
                         "A healthy reference clip from the same camera is required: " + text);
}

RecoveryError RecoveryError::referenceUnusable(const std::string& text) {
    return RecoveryError(Case::referenceUnusable, "Reference clip unusable: " + text);
}

// `difference` opens the message and a colon follows it, so callers pass a phrase that starts with
// a capital and has no closing full stop. `checkReferenceFits` passes "The reference clip is ...,
// the damaged clip ...".
RecoveryError RecoveryError::referenceMismatch(const std::string& difference) {
    return RecoveryError(Case::referenceMismatch,
                         difference + ": pick a reference from the same camera and settings.");
}

RecoveryError RecoveryError::ioFailed(const std::string& text) {
    return RecoveryError(Case::ioFailed, "I/O failed: " + text);
}

RecoveryError RecoveryError::unsupported(const std::string& text) {
    return RecoveryError(Case::unsupported, "Unsupported for native rebuild: " + text);
}

RecoveryError RecoveryError::noRecoverableFrames() {
    return RecoveryError(Case::noRecoverableFrames,
                         "No recoverable media frames found in the damaged file.");
}

} // namespace DITKit
