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
    /// "Audio not found: <path>"
    static DiarizeError inputNotFound(const std::filesystem::path& path);
    /// "Diarization failed (<status>):" and the end of the script's log on the next line.
    static DiarizeError failed(std::int32_t status, const std::string& tail);
    /// "Diarization was ended by signal 9 (Killed)", and the end of the
    /// script's log on the next line when it wrote one.
    static DiarizeError endedBySignal(int signal, const std::string& tail);
    static DiarizeError pythonNotFound();
    /// Names the folder the two model files belong in.
    static DiarizeError modelsMissing();

private:
    using TypedError::TypedError;
};

} // namespace DITKit
