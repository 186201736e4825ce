#pragma once

#include "DITKit/Vision/PictureDetector.h"

#include <memory>

namespace DITKit {

/// The Linux picture layer: OpenCV's HOG people detector and frontal-face
/// cascade (Debian's opencv-data) and Tesseract's English model. Each model
/// is loaded on first use and kept for the detector's life; one that cannot
/// be loaded finds nothing.
class OpenCVTesseractDetector final : public PictureDetector {
public:
    OpenCVTesseractDetector();
    ~OpenCVTesseractDetector() override;
    OpenCVTesseractDetector(const OpenCVTesseractDetector&) = delete;
    OpenCVTesseractDetector& operator=(const OpenCVTesseractDetector&) = delete;

    PeopleAndFaces detectPeopleAndFaces(const Image& image) override;
    std::vector<TextObservation> recognizeText(const Image& image) override;

private:
    struct Models;
    std::unique_ptr<Models> models_;
};

} // namespace DITKit
