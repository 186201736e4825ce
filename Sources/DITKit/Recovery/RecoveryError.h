#pragma once

#include "DITKit/Support/TypedError.h"

#include <filesystem>
#include <string>

namespace DITKit {

enum class RecoveryErrorCase {
    notFound,
    referenceRequired,
    referenceUnusable,
    referenceMismatch,
    ioFailed,
    unsupported,
    noRecoverableFrames
};

/// The recovery engine's errors. Each case carries its user-facing text as what().
class RecoveryError : public TypedError<RecoveryErrorCase> {
public:
    /// "Not found: <path>"
    static RecoveryError notFound(const std::filesystem::path& path);
    /// "A healthy reference clip from the same camera is required: <text>"
    static RecoveryError referenceRequired(const std::string& text);
    /// "Reference clip unusable: <text>"
    static RecoveryError referenceUnusable(const std::string& text);
    /// The reference was recorded with other settings than the damaged clip:
    /// "<what differs>: pick a reference from the same camera and settings."
    static RecoveryError referenceMismatch(const std::string& difference);
    /// "I/O failed: <text>"
    static RecoveryError ioFailed(const std::string& text);
    /// "Unsupported for native rebuild: <text>"
    static RecoveryError unsupported(const std::string& text);
    /// "No recoverable media frames found in the damaged file."
    static RecoveryError noRecoverableFrames();

private:
    using TypedError::TypedError;
};

} // namespace DITKit
