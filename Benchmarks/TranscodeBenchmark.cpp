// One transcode through the Transcoder against the same ffmpeg command run
// bare (the same executable and arguments, progress and log sent to the null
// device): a 10 s 1080p clip with the default preset (ProRes 422 HQ), and a
// 4 s 1080p clip with the fastest (DNxHR LB), where the Transcoder's own
// cost (its duration probe, its waits, its scratch log) weighs most. The two
// commands run in turn, pair by pair, so a drift of the machine's speed
// touches both; the Transcoder is to take at most 1.02 times the bare
// command (the median of each case's pairs' ratios).
//
// `TranscodeBenchmark --once CLIP FOLDER [PRESET]` runs one transcode of
// CLIP into FOLDER with the preset of that id (ProRes 422 HQ without one) and
// nothing else (an earlier output of the same name is removed first, as
// ffmpeg's "-y" replaces it), for timing the whole process against the bare
// command from outside.
#include "BenchmarkClips.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Transcode/Transcoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int pairs = 7;

/// Each case's ratios, in the order the cases run.
std::vector<std::pair<std::string, std::vector<double>>> ratios;

using BenchmarkClips::check;
using BenchmarkClips::ffmpeg;

template <typename Work>
double secondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void paired(benchmark::State& state, const std::string& name, const fs::path& clip,
            const fs::path& output, const DITKit::TranscodePreset& preset) {
    const DITKit::TranscodeRequest request{clip, output, preset, std::nullopt, std::nullopt};
    auto& pairRatios = ratios.emplace_back(name, std::vector<double>{}).second;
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
            pairRatios.push_back(ours / plain);
            oursTotal += ours;
        }
        state.SetIterationTime(oursTotal / pairs);
    }
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "--once") {
        auto preset = DITKit::TranscodePreset::proRes422HQ;
        if (argc == 5) {
            const auto& all = DITKit::TranscodePreset::all();
            const auto named = std::find_if(all.begin(), all.end(),
                                            [&](const auto& each) { return each.id == argv[4]; });
            // A mistyped id must not time another preset in its place.
            check(named != all.end(), std::string("no preset ") + argv[4]);
            preset = *named;
        }
        const DITKit::TranscodeRequest request{argv[2], argv[3], preset, std::nullopt,
                                               std::nullopt};
        fs::remove(request.outputURL());
        DITKit::Transcoder().run(request, [](const DITKit::TranscodeProgress&) {});
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    const auto scratch = DITKit::ScratchFolder::create("corvessa-transcode-benchmark-");
    const auto longClip = scratch.path() / "A001C001.mov";
    const auto shortClip = scratch.path() / "A001C002.mov";
    std::printf("Making a 10 s and a 4 s 1080p clip in %s ...\n", scratch.path().c_str());
    BenchmarkClips::makeClip(longClip, "1920x1080", 10);
    BenchmarkClips::makeClip(shortClip, "1920x1080", 4);

    const auto pairedCase = [&](const std::string& name, const fs::path& clip,
                                const DITKit::TranscodePreset& preset) {
        benchmark::RegisterBenchmark(name.c_str(), paired, name, clip, scratch.path() / "out",
                                     preset)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    pairedCase("Transcode/ProRes422HQ/10s-1080p", longClip, DITKit::TranscodePreset::proRes422HQ);
    pairedCase("Transcode/DNxHRLB/4s-1080p", shortClip, DITKit::TranscodePreset::dnxhrLB);
    benchmark::RunSpecifiedBenchmarks();

    for (auto& [name, each] : ratios) {
        std::sort(each.begin(), each.end());
        const double median = each[each.size() / 2];
        std::printf("\n%s: median ratio transcoder / bare ffmpeg %.4f (target at most 1.02: %s)",
                    name.c_str(), median, median <= 1.02 ? "met" : "NOT MET");
    }
    std::printf("\n");
    benchmark::Shutdown();
    return 0;
}
