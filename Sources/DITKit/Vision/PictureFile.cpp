/*
 * Decodes a picture file with OpenCV and repacks it as tight rows of red, green and blue, turning
 * both an unreadable file and an OpenCV exception into an absent result.
 */
#include "DITKit/Vision/PictureFile.h"

#include <exception>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace DITKit {

std::optional<Image> decodePictureFile(const std::filesystem::path& path) {
    try {
        // IMREAD_COLOR gives three 8-bit channels for grey files too, which the sizes below rely
        // on.
        const cv::Mat decoded = cv::imread(path.string(), cv::IMREAD_COLOR);
        if (decoded.empty()) {
            return std::nullopt;
        }
        // OpenCV decodes to blue, green, red; every caller reads red first.
        cv::Mat rgb;
        cv::cvtColor(decoded, rgb, cv::COLOR_BGR2RGB);
        Image image;
        image.width = rgb.cols;
        image.height = rgb.rows;
        image.rgb.resize(static_cast<std::size_t>(rgb.cols) * static_cast<std::size_t>(rgb.rows) *
                         3);
        // A Mat may pad its rows while Image has no padding, so the copy goes row by row.
        for (int row = 0; row < rgb.rows; ++row) {
            const auto* source = rgb.ptr<std::uint8_t>(row);
            std::copy(source, source + rgb.cols * 3,
                      image.rgb.begin() + static_cast<std::ptrdiff_t>(row) * rgb.cols * 3);
        }
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace DITKit
