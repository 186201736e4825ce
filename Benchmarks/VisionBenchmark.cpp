// Picture analysis of one 1080p frame: people and faces (the people count
// and the appearance hints, per sampled frame) and the text of a slate (the
// slate reader, per sampled frame), each with its models loaded once.
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Vision/FrameGrabber.h"
#include "DITKit/Vision/VisionAnalyzer.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

/// A 1080p frame drawn by ffmpeg with `filter` on `source`, decoded.
DITKit::Image frame(const std::string& source, const std::string& filter) {
    const auto folder = DITKit::ScratchFolder::create("corvessa-bench-");
    const auto file = folder.path() / "frame.jpg";
    DITKit::ProcessRequest request;
    request.executable = "/usr/bin/ffmpeg";
    request.arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", source};
    if (!filter.empty()) {
        request.arguments.insert(request.arguments.end(), {"-vf", filter});
    }
    request.arguments.insert(request.arguments.end(), {"-frames:v", "1", file.string()});
    if (!DITKit::runProcess(request).succeeded()) {
        throw std::runtime_error("ffmpeg could not draw the frame");
    }
    auto image = DITKit::FrameGrabber::loadImage(file);
    if (!image) {
        throw std::runtime_error("the frame does not decode");
    }
    return *image;
}

void peopleAndFaces(benchmark::State& state) {
    const auto image = frame("testsrc2=size=1920x1080", "");
    const DITKit::VisionAnalyzer vision;
    vision.analyzePeople(image); // loads the detectors
    for (auto _ : state) {
        benchmark::DoNotOptimize(vision.analyzePeople(image));
    }
}

void slateText(benchmark::State& state) {
    std::string filter;
    int y = 120;
    for (const char* words : {"PROD ASH VALLEY", "SCENE 14B", "TAKE 7", "ROLL A2", "25 FPS"}) {
        filter += std::string(filter.empty() ? "" : ",") +
                  "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:"
                  "fontsize=96:fontcolor=black:x=160:y=" +
                  std::to_string(y) + ":text='" + words + "'";
        y += 170;
    }
    const auto image = frame("color=c=white:s=1920x1080", filter);
    const DITKit::VisionAnalyzer vision;
    if (vision.recognizeText(image).size() != 5) { // loads the text model
        state.SkipWithError("the slate did not read back as five lines");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(vision.recognizeText(image));
    }
}

} // namespace

BENCHMARK(peopleAndFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(slateText)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
