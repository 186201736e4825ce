#pragma once

#include <string>

namespace DITKit {

/// One speaker turn found by the speaker separation.
struct DiarizedTurn {
    double startSeconds = 0;
    double endSeconds = 0;
    /// "Speaker " and a number from 1, numbered by first appearance.
    std::string speaker;

    friend bool operator==(const DiarizedTurn&, const DiarizedTurn&) = default;
};

} // namespace DITKit
