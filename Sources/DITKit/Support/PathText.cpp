/*
 * Turns paths into display text and bare lower-case extensions.
 */
#include "DITKit/Support/PathText.h"

#include "DITKit/Support/Unicode.h"

namespace DITKit {

std::string plainPathText(const std::filesystem::path& path) {
    std::string text = path.string();
    // The size test keeps the root: "/a//" becomes "/a", but "/" stays.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string lowercasedExtension(const std::filesystem::path& path) {
    const auto extension = path.extension().string();
    // substr(1) drops the dot and would throw on an empty text.
    return extension.empty() ? std::string() : lowercased(std::string_view(extension).substr(1));
}

} // namespace DITKit
