#pragma once

#include <stdexcept>
#include <string>

namespace DITKit {

/// A WAV file that cannot be used, for the sound-file reader and the WAV
/// header repair alike. Each case carries its user-facing text as what().
class BWFError : public std::runtime_error {
public:
    enum class Case { unreadable, notRIFF };

    /// "Could not read WAV: <reason>"
    static BWFError unreadable(const std::string& reason);
    /// "Not a RIFF/WAVE file."
    static BWFError notRIFF();

    Case kind() const noexcept { return case_; }

private:
    BWFError(Case kind, const std::string& description)
        : std::runtime_error(description), case_(kind) {}
    Case case_;
};

} // namespace DITKit
