/*
 * Counts each detector call and passes it to a function the test can replace, so answers can
 * change from frame to frame, record the picture or throw.
 */
#pragma once

#include "DITKit/Vision/PictureDetector.h"

#include <functional>
#include <memory>

// A picture detector that answers what the test says, frame by frame.
namespace TestSupport {

class FakeDetector final : public DITKit::PictureDetector {
public:
    // By default nobody is found, so a test sets only the answers it needs.
    std::function<PeopleAndFaces(const DITKit::Image&)> people = [](const DITKit::Image&) {
        return PeopleAndFaces{};
    };
    std::function<std::vector<TextObservation>(const DITKit::Image&)> text =
        [](const DITKit::Image&) {
            return std::vector<TextObservation>{};
        };
    int peopleCalls = 0;
    int textCalls = 0;

    PeopleAndFaces detectPeopleAndFaces(const DITKit::Image& image) override {
        // Counted first, so a function that throws still leaves its call in the count.
        ++peopleCalls;
        return people(image);
    }
    std::vector<TextObservation> recognizeText(const DITKit::Image& image) override {
        ++textCalls;
        return text(image);
    }
};

} // namespace TestSupport
