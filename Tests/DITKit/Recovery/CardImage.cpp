/*
 * Backs a test image with a real file: created empty, grown to its full size, then patched in
 * place.
 */
#include "CardImage.h"

#include <fstream>
#include <stdexcept>

CardImage::CardImage(std::filesystem::path path, std::int64_t size) : path_(std::move(path)) {
    std::ofstream(path_, std::ios::binary).close();
    std::filesystem::resize_file(path_, std::uintmax_t(size));
}

void CardImage::place(std::int64_t offset, const std::string& bytes) const {
    // Opening with both in and out keeps the bytes already there; out alone would truncate the
    // image.
    std::fstream image(path_, std::ios::binary | std::ios::in | std::ios::out);
    image.seekp(offset);
    image.write(bytes.data(), std::streamsize(bytes.size()));
    if (!image) {
        throw std::runtime_error("could not write into the card image");
    }
}
