#pragma once

#include "DITKit/Vision/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DITKit {

/// The picture analysis the platform supplies: people, faces and text in a
/// decoded frame. `VisionAnalyzer` holds the logic above it; the Linux layer
/// (`OpenCVTesseractDetector`) stands in for the on-device vision requests,
/// and tests give a fake. A detector is used by one thread at a time.
class PictureDetector {
public:
    struct PeopleAndFaces {
        /// Whole bodies (not upper bodies alone), in the detector's order.
        std::vector<NormalizedRect> people;
        std::int64_t faceCount = 0;
    };

    struct TextObservation {
        NormalizedRect box;
        /// Best first; only the first is used.
        std::vector<std::string> candidates;
    };

    virtual ~PictureDetector() = default;

    /// Both detections in one pass over the picture.
    virtual PeopleAndFaces detectPeopleAndFaces(const Image& image) = 0;

    /// Text lines, accurately rather than fast, without language correction.
    virtual std::vector<TextObservation> recognizeText(const Image& image) = 0;
};

} // namespace DITKit
