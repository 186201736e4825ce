// One transcode of a 10 s 1080p clip with the default preset (ProRes 422 HQ)
// through the Transcoder, against the same ffmpeg command run bare: the same
// executable and arguments, progress and log sent to the null device. The
// two run in turn, pair by pair, so a drift of the machine's speed touches
// both; the Transcoder is to take at most 1.02 times the bare command (the
// median of the pairs' ratios).
//
// `TranscodeBenchmark --once CLIP FOLDER` runs one transcode of CLIP into
// FOLDER and nothing else (an earlier output of the same name is removed
// first, as ffmpeg's "-y" replaces it), for timing the whole process against
// the bare command from outside.
#include "BenchmarkClips.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Transcode/Transcoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int pairs = 7;

std::vector<double> ratios;

using BenchmarkClips::check;
using BenchmarkClips::ffmpeg;

template <typename Work>
double secondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void paired(benchmark::State& state, const fs::path& clip, const fs::path& output) {
    const DITKit::TranscodeRequest request{clip, output, DITKit::TranscodePreset::proRes422HQ,
                                           std::nullopt, std::nullopt};
    DITKit::ProcessRequest bare;
    bare.executable = ffmpeg();
    bare.arguments = DITKit::Transcoder::arguments(request);

    for (auto _ : state) {
        double oursTotal = 0;
        for (int i = 0; i < pairs; ++i) {
            const double ours = secondsOf([&] {
                const auto result =
                    DITKit::Transcoder().run(request, [](const DITKit::TranscodeProgress&) {});
                benchmark::DoNotOptimize(result.durationSeconds);
            });
            fs::remove(request.outputURL());
            const double plain = secondsOf(
                [&] { check(DITKit::runProcess(bare).succeeded(), "bare ffmpeg failed"); });
            fs::remove(request.outputURL());
            std::printf("pair %d: transcoder %.3f s, bare ffmpeg %.3f s, ratio %.4f\n", i + 1, ours,
                        plain, ours / plain);
            ratios.push_back(ours / plain);
            oursTotal += ours;
        }
        state.SetIterationTime(oursTotal / pairs);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--once") {
        const DITKit::TranscodeRequest request{
            argv[2], argv[3], DITKit::TranscodePreset::proRes422HQ, std::nullopt, std::nullopt};
        fs::remove(request.outputURL());
        DITKit::Transcoder().run(request, [](const DITKit::TranscodeProgress&) {});
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    const auto scratch = DITKit::ScratchFolder::create("corvessa-transcode-benchmark-");
    const auto clip = scratch.path() / "A001C001.mov";
    std::printf("Making a 10 s 1080p clip in %s ...\n", scratch.path().c_str());
    BenchmarkClips::makeClip(clip, "1920x1080", 10);

    benchmark::RegisterBenchmark("Transcode/ProRes422HQ/10s-1080p", paired, clip,
                                 scratch.path() / "out")
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        std::printf("\nmedian ratio transcoder / bare ffmpeg: %.4f (target at most 1.02: %s)\n",
                    median, median <= 1.02 ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}
