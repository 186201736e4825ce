#include "DITKit/Support/LineBuffer.h"

#include <memory>

namespace DITKit {

void LineBuffer::append(std::string_view bytes) {
    // Dropping the taken lines only now and then keeps a long stream linear.
    if (taken_ > 0 && taken_ >= bytes_.size() / 2) {
        bytes_.erase(0, taken_);
        taken_ = 0;
    }
    bytes_.append(bytes);
}

std::optional<std::string> LineBuffer::takeLine() {
    const auto end = bytes_.find('\n', taken_);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string line = bytes_.substr(taken_, end - taken_);
    taken_ = end + 1;
    return line;
}

std::function<void(std::string_view bytes)>
lineReader(std::function<void(std::string_view line)> onLine) {
    // The reader is copied into the drain's caller; the buffer must be one.
    auto buffer = std::make_shared<LineBuffer>();
    return [buffer, onLine = std::move(onLine)](std::string_view bytes) {
        buffer->append(bytes);
        while (const auto line = buffer->takeLine()) {
            onLine(*line);
        }
    };
}

} // namespace DITKit
