#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace DITKit {

/// Output that arrives in pieces, taken out line by line as soon as each
/// line is whole. A line ends at a line feed, which is not part of it; bytes
/// after the last line feed wait for the next piece.
class LineBuffer {
public:
    void append(std::string_view bytes);

    /// The next whole line; absent until its line feed has arrived.
    std::optional<std::string> takeLine();

    /// What has not been taken out as a line yet.
    std::string_view pending() const noexcept { return std::string_view(bytes_).substr(taken_); }

private:
    std::string bytes_;
    /// Bytes at the front of `bytes_` already taken out.
    std::size_t taken_ = 0;
};

/// A reader of a child's output (ChildProcess::drain) that hands `onLine`
/// every whole line as soon as its line feed has arrived. An unfinished last
/// line is never handed on.
std::function<void(std::string_view bytes)>
lineReader(std::function<void(std::string_view line)> onLine);

} // namespace DITKit
