/*
 * Answers questions about one decoded image by asking the shared detector and reducing what it
 * reports to counts, a colour name and ordered text lines. People and faces come through detect,
 * text through the detector's own call, and both turn a standard exception into an empty result.
 * For the clothing colour, the tallest person's box leads to a crop, the crop to a mean colour and
 * the mean to a name.
 */
#include "DITKit/Vision/VisionAnalyzer.h"

#include "DITKit/Vision/ColorNamer.h"
#include "DITKit/Vision/OpenCVTesseractDetector.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace DITKit {

VisionAnalyzer::VisionAnalyzer() : VisionAnalyzer(std::make_shared<OpenCVTesseractDetector>()) {}

VisionAnalyzer::VisionAnalyzer(std::shared_ptr<PictureDetector> detector)
    : detector_(std::move(detector)) {}

PictureDetector::PeopleAndFaces VisionAnalyzer::detect(const Image& image) const {
    try {
        return detector_->detectPeopleAndFaces(image);
    } catch (const std::exception&) {
        return {};
    }
}

std::int64_t VisionAnalyzer::peopleInFrame(const Image& image) const {
    const auto found = detect(image);
    // Boxes and faces may show the same people, so they are not added: 2 boxes and 3 faces give 3.
    return std::max(static_cast<std::int64_t>(found.people.size()), found.faceCount);
}

std::int64_t VisionAnalyzer::faceCount(const Image& image) const {
    return detect(image).faceCount;
}

VisionAnalyzer::PersonAnalysis VisionAnalyzer::analyzePeople(const Image& image) const {
    const auto found = detect(image);
    PersonAnalysis analysis;
    // Set ahead of the early return, so faces found without any person box are still reported.
    analysis.faceCount = found.faceCount;
    if (found.people.empty()) {
        return analysis;
    }
    // The first of equally tall boxes wins.
    const auto tallest = std::max_element(
        found.people.begin(), found.people.end(),
        [](const NormalizedRect& a, const NormalizedRect& b) { return a.height < b.height; });
    analysis.count = static_cast<std::int64_t>(found.people.size());
    analysis.clothingColor = torsoColor(image, *tallest);
    return analysis;
}

std::optional<std::string> VisionAnalyzer::torsoColor(const Image& image,
                                                      const NormalizedRect& person) {
    // The middle half of the box's width, from 45 % to 70 % of its height
    // measured up from its bottom edge, in pixels with the origin top-left.
    const double width = image.width;
    const double height = image.height;
    // Box coordinates are fractions with y counted upwards. In a 1000 by 1000 image, a box at x
    // 0.4, y 0.2, 0.2 wide and 0.6 high gives left 450, right 550, top 380 and bottom 530.
    const double left = (person.x + 0.25 * person.width) * width;
    const double right = left + 0.5 * person.width * width;
    const double top = (1 - (person.y + 0.70 * person.height)) * height;
    const double bottom = top + 0.25 * person.height * height;
    // The smallest whole-pixel rectangle holding it; the bounds keep the
    // conversions defined for any box a detector may report.
    const auto pixel = [](double value) {
        return std::clamp(value, -1e9, 1e9);
    };
    const int x0 = static_cast<int>(std::floor(pixel(left)));
    const int y0 = static_cast<int>(std::floor(pixel(top)));
    const int x1 = static_cast<int>(std::ceil(pixel(right)));
    const int y1 = static_cast<int>(std::ceil(pixel(bottom)));
    // A box lying outside the picture can pass this test; the crop after it may still come back
    // empty.
    if (!(x1 - x0 >= 2 && y1 - y0 >= 2)) {
        return std::nullopt;
    }
    const auto torso = image.cropped(x0, y0, x1 - x0, y1 - y0);
    if (!torso) {
        return std::nullopt;
    }
    const auto average = averageColor(*torso);
    if (!average) {
        return std::nullopt;
    }
    return ColorNamer::name((*average)[0], (*average)[1], (*average)[2]);
}

std::optional<std::array<double, 3>> VisionAnalyzer::averageColor(const Image& image) {
    const std::size_t pixels = image.rgb.size() / 3;
    if (pixels == 0) {
        return std::nullopt;
    }
    // 64-bit sums, because 32 bits could overflow after some 16.8 million pixels at 255.
    std::array<std::uint64_t, 3> sums{};
    for (std::size_t i = 0; i < pixels * 3; i += 3) {
        sums[0] += image.rgb[i];
        sums[1] += image.rgb[i + 1];
        sums[2] += image.rgb[i + 2];
    }
    std::array<double, 3> average;
    for (std::size_t c = 0; c < 3; ++c) {
        // Dividing by 255 maps a byte to the 0 to 1 scale: a mean of 51 becomes 0.2.
        average[c] = static_cast<double>(sums[c]) / static_cast<double>(pixels) / 255.0;
    }
    return average;
}

std::vector<std::string> VisionAnalyzer::recognizeText(const Image& image) const {
    std::vector<PictureDetector::TextObservation> observations;
    try {
        observations = detector_->recognizeText(image);
    } catch (const std::exception&) {
        return {};
    }
    // The top edge is y plus height, and the larger one is higher in the picture. A box at y 0.7,
    // 0.1 high, comes before one at y 0.5, 0.2 high. Equal edges keep the detector's order.
    std::stable_sort(observations.begin(), observations.end(), [](const auto& a, const auto& b) {
        return a.box.y + a.box.height > b.box.y + b.box.height;
    });
    std::vector<std::string> lines;
    for (const auto& observation : observations) {
        // An observation without a candidate adds no line, so there can be fewer lines than
        // observations.
        if (!observation.candidates.empty()) {
            lines.push_back(observation.candidates.front());
        }
    }
    return lines;
}

} // namespace DITKit
