// A batch of 100 short clips (1 s, 320×240, with sound) transcoded to ProRes
// 422 Proxy three ways, in turn, round after round:
//   batch       the Transcode mode's view model: its batch loop on a worker,
//               every progress record and outcome delivered to the event loop;
//   sequential  the same requests through Transcoder::run, one after another;
//   bare        the same ffmpeg commands, one after another.
// The batch is to add no measurable time to the sequential run (the median
// of the rounds' ratios within the rounds' own spread).
#include "BenchmarkClips.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Transcode/Transcoder.h"
#include "FakePlatformServices.h"
#include "brenlo-app/Core/BackgroundTasks.h"
#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brenlo_app::TranscodeViewModel;

constexpr int clipCount = 100;
constexpr int rounds = 3;

/// Seconds of each way's rounds, by name.
std::map<std::string, std::vector<double>> measured;

using BenchmarkClips::check;
using BenchmarkClips::ffmpeg;

// Encodes only the first clip and copies it for the rest, so the clips differ in name alone and
// each costs the same to transcode. The folder must not hold these names yet, as copy_file throws
// on an existing target.
std::vector<fs::path> makeClips(const fs::path& folder) {
    fs::create_directories(folder);
    const auto first = folder / "A001C001.mov";
    BenchmarkClips::makeClip(first, "320x240", 1);
    std::vector<fs::path> clips{first};
    for (int i = 2; i <= clipCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "A001C%03d.mov", i);
        clips.push_back(folder / name);
        fs::copy_file(first, clips.back());
    }
    return clips;
}

// All requests share one output folder and preset. The preset has to match the one viaViewModel
// sets, or the ways would do different work.
std::vector<DITKit::TranscodeRequest> requestsFor(const std::vector<fs::path>& clips,
                                                  const fs::path& output) {
    std::vector<DITKit::TranscodeRequest> requests;
    for (const auto& clip : clips) {
        requests.push_back(
            {clip, output, DITKit::TranscodePreset::proResProxy, std::nullopt, std::nullopt});
    }
    return requests;
}

// Drives the view model as a user would, from choosing the clips to the finished stage, and
// returns the seconds from start() until the event loop quits. The platform and tasks are declared
// before the view model because it is built on references to them and has to be destroyed first.
double viaViewModel(const std::vector<fs::path>& clips, const fs::path& output) {
    brenlo_app::FakePlatformServices platform;
    brenlo_app::BackgroundTasks tasks;
    TranscodeViewModel viewModel(brenlo_app::AppContext{platform, tasks});
    // Each chooser answer is queued before the call that asks for it.
    platform.answerNextChooser(clips);
    viewModel.addInputs();
    platform.answerNextChooser({output});
    viewModel.chooseOutput();
    viewModel.setPreset(DITKit::TranscodePreset::proResProxy);
    // The application's own event loop: it sleeps until an event comes.
    QEventLoop loop;
    // The signal may come for other changes too, so the stage decides when to quit. With the loop
    // as context object, the connection ends when the loop is destroyed, and the lambda cannot run
    // with a dangling reference to it.
    QObject::connect(&viewModel, &TranscodeViewModel::changed, &loop, [&] {
        if (viewModel.stage() == TranscodeViewModel::Stage::finished) {
            loop.quit();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    viewModel.start();
    loop.exec();
    // Read before the checks and finishAll, so neither the result check nor the wait for
    // background tasks counts as batch time.
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    // Both conditions are needed: a clip that was neither completed nor reported as failed shows
    // only in the count.
    check(viewModel.failures().empty() && viewModel.completed().size() == clips.size(),
          "the batch did not transcode every clip");
    tasks.finishAll(std::chrono::seconds(10));
    return seconds.count();
}

// One Transcoder serves all requests, and its construction is inside the measured time. The
// progress callback does nothing, which leaves out the delivery to an event loop that the batch
// pays for.
double sequentially(const std::vector<DITKit::TranscodeRequest>& requests) {
    const auto start = std::chrono::steady_clock::now();
    DITKit::Transcoder transcoder;
    for (const auto& request : requests) {
        transcoder.run(request, [](const DITKit::TranscodeProgress&) {});
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bare(const std::vector<DITKit::TranscodeRequest>& requests) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& request : requests) {
        DITKit::ProcessRequest process;
        process.executable = ffmpeg();
        // Taking the arguments from Transcoder keeps this command line in step with the preset;
        // building them is part of the measured time.
        process.arguments = DITKit::Transcoder::arguments(request);
        check(DITKit::runProcess(process).succeeded(), "bare ffmpeg failed");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void rounded(benchmark::State& state, const std::vector<fs::path>& clips, const fs::path& out) {
    const auto requests = requestsFor(clips, out);
    const char* const names[]{"batch", "sequential", "bare"};
    const auto run = [&](int way) {
        // The three ways write to the same folder, so each starts with it emptied. This happens
        // before the way's own clock starts.
        fs::remove_all(out);
        fs::create_directories(out);
        switch (way) {
        case 0:
            return viaViewModel(clips, out);
        case 1:
            return sequentially(requests);
        default:
            return bare(requests);
        }
    };
    for (auto _ : state) {
        double total = 0;
        for (int round = 0; round < rounds; ++round) {
            // Each round starts with another way, so no way always runs first.
            for (int k = 0; k < 3; ++k) {
                // Round 0 runs batch, sequential, bare; round 1 sequential, bare, batch; round 2
                // bare, batch, sequential. Over three rounds each way takes each position once.
                const int way = (k + round) % 3;
                measured[names[way]].push_back(run(way));
            }
            // All three ways have run by now, so back() is this round's time for each, whatever
            // their order.
            std::printf("round %d: batch %.2f s, sequential %.2f s, bare ffmpeg %.2f s\n",
                        round + 1, measured["batch"].back(), measured["sequential"].back(),
                        measured["bare"].back());
            total += measured["batch"].back();
        }
        // Only the batch's mean time becomes the benchmark's result; the other two ways appear in
        // the printed lines and the closing summary.
        state.SetIterationTime(total / rounds);
    }
}

// Takes a copy because sorting the caller's vector would break the pairing of entries by round.
// The vector must not be empty; an even count gives the upper of the two middle values. For 1.02,
// 0.99, 1.01 the result is 1.01.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Has to stay in scope until the benchmarks have run, since the clips and the output folder
    // lie inside it.
    const auto scratch = DITKit::ScratchFolder::create("corvessa-transcode-batch-benchmark-");
    std::printf("Making %d clips in %s ...\n", clipCount, scratch.path().c_str());
    const auto clips = makeClips(scratch.path() / "card");

    // Manual time makes the library report what rounded sets rather than its own clock, and the
    // single iteration keeps it to one set of rounds.
    benchmark::RegisterBenchmark("TranscodeBatch/100-clips", rounded, clips, scratch.path() / "out")
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    // Nothing is measured when a command-line filter leaves the benchmark out, and median would
    // then index an empty vector.
    if (!measured.empty()) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < measured["batch"].size(); ++i) {
            // Index i is the same round in both vectors, so each ratio compares runs made close
            // together in time.
            ratios.push_back(measured["batch"][i] / measured["sequential"][i]);
        }
        std::printf("\nmedians: batch %.2f s, sequential %.2f s, bare ffmpeg %.2f s\n",
                    median(measured["batch"]), median(measured["sequential"]),
                    median(measured["bare"]));
        std::printf("batch / sequential: median %.4f (min %.4f, max %.4f)\n", median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    }
    benchmark::Shutdown();
    return 0;
}
