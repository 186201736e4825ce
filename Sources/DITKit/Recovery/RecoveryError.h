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
    static RecoveryError notFound(const std::filesystem::path& path);
    static RecoveryError referenceRequired(const std::string& text);
    static RecoveryError referenceUnusable(const std::string& text);
    /// The reference was recorded with other settings than the damaged clip.
    static RecoveryError referenceMismatch(const std::string& difference);
    static RecoveryError ioFailed(const std::string& text);
    static RecoveryError unsupported(const std::string& text);
    static RecoveryError noRecoverableFrames();

private:
    using TypedError::TypedError;
};

} // namespace DITKit
