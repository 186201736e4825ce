#pragma once

#include "DITKit/Support/TypedError.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace DITKit {

enum class DiarizeErrorCase {
    sherpaNotInstalled,
    inputNotFound,
    failed,
    pythonNotFound,
    modelsMissing,
    endedBySignal
};

/// The speaker separation's errors. Each case carries its user-facing text as what().
class DiarizeError : public TypedError<DiarizeErrorCase> {
public:
    /// The interpreter lacks the speech package: its own words, then how to install it.
    static DiarizeError sherpaNotInstalled(const std::string& detail);
    static DiarizeError inputNotFound(const std::filesystem::path& path);
    /// The script ended with a failing exit status.
    static DiarizeError failed(std::int32_t status, const std::string& tail);
    /// A signal ended the script: a signal is no exit status.
    static DiarizeError endedBySignal(int signal, const std::string& tail);
    static DiarizeError pythonNotFound();
    /// Names the folder the two model files belong in.
    static DiarizeError modelsMissing();

private:
    using TypedError::TypedError;
};

} // namespace DITKit
