#include "DITKit/Support/PathText.h"

namespace DITKit {

std::string plainPathText(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace DITKit
