#pragma once

#include "DITKit/Support/TypedError.h"

#include <string>

namespace DITKit {

enum class BWFErrorCase { unreadable, notRIFF };

/// A WAV file that cannot be used, for the sound-file reader and the WAV
/// header repair alike. Each case carries its user-facing text as what().
class BWFError : public TypedError<BWFErrorCase> {
public:
    static BWFError unreadable(const std::string& reason);
    static BWFError notRIFF();

private:
    using TypedError::TypedError;
};

} // namespace DITKit
