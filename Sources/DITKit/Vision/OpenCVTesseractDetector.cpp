#include "DITKit/Vision/OpenCVTesseractDetector.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <optional>
#include <string>
#include <tesseract/baseapi.h>

namespace DITKit {
namespace {

/// Detection runs on a copy no wider than this: HOG's cost grows with the
/// area, and a person small enough to vanish here is no speaker on camera.
constexpr int detectionWidth = 640;

/// Tesseract reads a line of text best at about this height in pixels.
/// Taller lettering (a slate held close to the lens) it misreads, 0 as O,
/// or loses; such text is read again from a copy scaled to this height.
constexpr int readableLineHeight = 36;
constexpr int tallestReadableLine = 48;

constexpr const char* faceCascade =
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

// The picture must outlive the returned Mat and hold width × height × 3 bytes, since no row
// padding is assumed.
cv::Mat matOf(const Image& image) {
    // A view, not a copy: OpenCV only reads it.
    return cv::Mat(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.rgb.data()));
}

NormalizedRect normalized(const cv::Rect& box, int width, int height) {
    // OpenCV measures from the top, so the bottom edge is turned over: y 100 and height 200 in a
    // picture 400 high give 1 - 300/400 = 0.25.
    const double w = width;
    const double h = height;
    return {box.x / w, 1 - (box.y + box.height) / h, box.width / w, box.height / h};
}

struct RecognizedLine {
    /// In pixels of the picture read.
    cv::Rect box;
    std::string text;
};

/// One pass of the recogniser over a grey picture: its text lines.
std::vector<RecognizedLine> readLines(tesseract::TessBaseAPI& reader, const cv::Mat& gray) {
    reader.SetImage(gray.data, gray.cols, gray.rows, 1, static_cast<int>(gray.step));
    reader.SetSourceResolution(300);
    std::vector<RecognizedLine> lines;
    if (reader.Recognize(nullptr) != 0) {
        reader.Clear();
        return lines;
    }
    std::unique_ptr<tesseract::ResultIterator> line(reader.GetIterator());
    if (line) {
        do {
            std::unique_ptr<char[]> utf8(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
            int left, top, right, bottom;
            if (!utf8 ||
                !line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
                continue;
            }
            std::string text(utf8.get());
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
                text.pop_back();
            }
            lines.push_back({cv::Rect(left, top, right - left, bottom - top), std::move(text)});
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    reader.Clear();
    return lines;
}

/// The middle height of the lines that hold text; 0 without any.
int medianLineHeight(const std::vector<RecognizedLine>& lines) {
    std::vector<int> heights;
    for (const auto& line : lines) {
        if (line.text.find_first_not_of(' ') != std::string::npos) {
            heights.push_back(line.box.height);
        }
    }
    if (heights.empty()) {
        return 0;
    }
    const auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

/// Lettering too tall to read well, read again: the lines' region (and a
/// line's height around it) scaled down to `readableLineHeight`, the boxes
/// given back in pixels of `gray`. The first reading stands when the second
/// finds nothing.
std::vector<RecognizedLine> readTallLettering(tesseract::TessBaseAPI& reader, const cv::Mat& gray,
                                              std::vector<RecognizedLine> lines) {
    const int height = medianLineHeight(lines);
    if (height <= tallestReadableLine) {
        return lines;
    }
    cv::Rect text = lines.front().box;
    for (const auto& line : lines) {
        text |= line.box;
    }
    const cv::Rect region = cv::Rect(text.x - height, text.y - height, text.width + 2 * height,
                                     text.height + 2 * height) &
                            cv::Rect(0, 0, gray.cols, gray.rows);
    if (region.empty()) {
        return lines;
    }
    const double scale = static_cast<double>(readableLineHeight) / height;
    cv::Mat smaller;
    cv::resize(gray(region), smaller, cv::Size(), scale, scale, cv::INTER_AREA);
    auto again = readLines(reader, smaller);
    if (again.empty()) {
        return lines;
    }
    for (auto& line : again) {
        const auto& box = line.box;
        line.box = cv::Rect(
            region.x + static_cast<int>(box.x / scale), region.y + static_cast<int>(box.y / scale),
            static_cast<int>(box.width / scale), static_cast<int>(box.height / scale));
    }
    return again;
}

} // namespace

struct OpenCVTesseractDetector::Models {
    std::optional<cv::HOGDescriptor> people;
    std::optional<cv::CascadeClassifier> faces;
    std::optional<tesseract::TessBaseAPI> text;
    // Remembers a failed start, so that later calls do not try to load the model again.
    bool textFailed = false;

    cv::HOGDescriptor& peopleDetector() {
        if (!people) {
            people.emplace();
            people->setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
        }
        return *people;
    }

    cv::CascadeClassifier& faceDetector() {
        if (!faces) {
            // The cascade object stays in place even when the load fails; it is then empty, and
            // the caller must check for that before detecting.
            faces.emplace();
            faces->load(faceCascade);
        }
        return *faces;
    }

    tesseract::TessBaseAPI* textReader() {
        if (!text && !textFailed) {
            text.emplace();
            // Without the dictionaries, words are read as written (no
            // language correction): a slate is no prose.
            std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
            std::vector<std::string> values{"0", "0"};
            // The dictionary switches have to go in with Init, as Tesseract reads them while it
            // loads the language.
            if (text->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                           false) != 0) {
                text.reset();
                textFailed = true;
                return nullptr;
            }
            text->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
            text->SetVariable("debug_file", "/dev/null");
        }
        return text ? &*text : nullptr;
    }
};

OpenCVTesseractDetector::OpenCVTesseractDetector() : models_(std::make_unique<Models>()) {}

// Defaulted here, where Models is a complete type, because unique_ptr needs that to delete it.
OpenCVTesseractDetector::~OpenCVTesseractDetector() = default;

PictureDetector::PeopleAndFaces OpenCVTesseractDetector::detectPeopleAndFaces(const Image& image) {
    if (image.width <= 0 || image.height <= 0) {
        return {};
    }
    cv::Mat picture = matOf(image);
    if (image.width > detectionWidth) {
        cv::Mat smaller;
        // A 1920 × 1080 frame is scaled by 1/3 to 640 × 360; narrower pictures are not enlarged.
        const double scale = static_cast<double>(detectionWidth) / image.width;
        cv::resize(picture, smaller, cv::Size(), scale, scale, cv::INTER_AREA);
        picture = smaller;
    }
    cv::Mat gray;
    cv::cvtColor(picture, gray, cv::COLOR_RGB2GRAY);

    PeopleAndFaces found;
    std::vector<cv::Rect> bodies;
    std::vector<double> weights;
    models_->peopleDetector().detectMultiScale(gray, bodies, weights, 0, cv::Size(8, 8), cv::Size(),
                                               1.05, 2);
    for (const auto& body : bodies) {
        // The boxes are in pixels of the reduced picture, so its size is the divisor, not the
        // original's.
        found.people.push_back(normalized(body, gray.cols, gray.rows));
    }

    auto& faceDetector = models_->faceDetector();
    if (!faceDetector.empty()) {
        cv::Mat equalized;
        cv::equalizeHist(gray, equalized);
        std::vector<cv::Rect> faces;
        // The least face size counts in reduced pixels: 20 here is 60 in a frame 1920 wide.
        faceDetector.detectMultiScale(equalized, faces, 1.1, 5, 0, cv::Size(20, 20));
        found.faceCount = static_cast<std::int64_t>(faces.size());
    }
    return found;
}

std::vector<PictureDetector::TextObservation>
OpenCVTesseractDetector::recognizeText(const Image& image) {
    auto* reader = models_->textReader();
    if (reader == nullptr || image.width <= 0 || image.height <= 0) {
        return {};
    }
    // Grey is all the recogniser reads; handing it over spares its own conversion.
    cv::Mat gray;
    cv::cvtColor(matOf(image), gray, cv::COLOR_RGB2GRAY);
    std::vector<TextObservation> observations;
    for (auto& line : readTallLettering(*reader, gray, readLines(*reader, gray))) {
        observations.push_back(
            {normalized(line.box, image.width, image.height), {std::move(line.text)}});
    }
    return observations;
}

} // namespace DITKit
