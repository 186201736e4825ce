#pragma once

#include "DITKit/Vision/Image.h"
#include "DITKit/Vision/PictureDetector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// Picture analysis of one decoded frame: people and faces, the clothing
/// colour of the most prominent person, the text lines top first. Every
/// analysis is best-effort: a failing detector counts as finding nothing.
class VisionAnalyzer {
public:
    struct PersonAnalysis {
        /// Person boxes found (faces alone do not make a person here).
        std::int64_t count = 0;
        std::int64_t faceCount = 0;
        /// The colour name of the tallest person's torso.
        std::optional<std::string> clothingColor;

        friend bool operator==(const PersonAnalysis&, const PersonAnalysis&) = default;
    };

    /// OpenCV and Tesseract, loaded on first use and kept by this analyzer.
    VisionAnalyzer();
    explicit VisionAnalyzer(std::shared_ptr<PictureDetector> detector);

    /// The larger of the person count and the face count.
    std::int64_t peopleInFrame(const Image& image) const;
    std::int64_t faceCount(const Image& image) const;
    PersonAnalysis analyzePeople(const Image& image) const;
    /// The best reading of every text line, the top line first.
    std::vector<std::string> recognizeText(const Image& image) const;

    /// The mean red, green and blue, each 0 to 1; absent for an empty image.
    static std::optional<std::array<double, 3>> averageColor(const Image& image);

private:
    PictureDetector::PeopleAndFaces detect(const Image& image) const;
    static std::optional<std::string> torsoColor(const Image& image, const NormalizedRect& person);

    std::shared_ptr<PictureDetector> detector_;
};

} // namespace DITKit
