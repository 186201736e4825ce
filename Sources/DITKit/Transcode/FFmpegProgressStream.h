#pragma once

#include "DITKit/Support/LineBuffer.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace DITKit {

/// ffmpeg's "-progress" output, taken chunk by chunk as it arrives: blocks
/// of key=value lines, each ending with a "progress" line whose value is
/// "end" on the last block. Holds back only an unfinished line.
class FFmpegProgressStream {
public:
    using Values = std::map<std::string, std::string>;

    /// Splits what has arrived into lines and keeps every key's latest value
    /// (never cleared between blocks); calls `onBlock` with them at each
    /// "progress" line. Lines after "progress=end" wait for the next chunk.
    void feed(std::string_view chunk, const std::function<void(const Values&)>& onBlock);

    const Values& values() const noexcept { return values_; }

private:
    LineBuffer lines_;
    Values values_;
};

} // namespace DITKit
