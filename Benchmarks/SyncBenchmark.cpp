// Matching n camera clips against n sound files by time of day, for n from
// 1,000 to 16,000: the cost should grow as n log n (the complexity fit below
// reports it), and 10,000 against 10,000 stay under a second. The takes are
// as a set records them, one after another: 10 to 90 s each with a pause of
// 5 to 60 s between, each sound file rolling a few seconds before and after
// its take, and now and then an hour-long ambience recording that overlaps
// dozens of takes. (Takes packed ever tighter would make the matches
// themselves grow as n², whatever the method.)
#include "DITKit/Sync/Synchronizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

struct Day {
    std::vector<DITKit::VideoClip> videos;
    std::vector<DITKit::AudioClip> audios;
};

Day shootingDay(std::int64_t takes) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> length(10, 90);
    std::uniform_real_distribution<double> pause(5, 60);
    std::uniform_real_distribution<double> lead(2, 8);
    Day day;
    double start = 8 * 3600;
    for (std::int64_t take = 0; take < takes; ++take) {
        start += pause(random);
        const double duration = length(random);
        const std::string number = std::to_string(take);
        day.videos.push_back({"/day/A" + number + ".mov", start, duration, DITKit::FrameRate::fps25,
                              DITKit::Timecode(std::llround(start * 25), DITKit::FrameRate::fps25),
                              3840, 2160});
        const double preRoll = lead(random);
        const bool ambience = take % 500 == 0;
        day.audios.push_back({"/day/T" + number + ".WAV",
                              start - preRoll,
                              ambience ? 3600 : duration + 2 * preRoll,
                              48000,
                              {},
                              {},
                              {},
                              {},
                              {}});
        start += duration;
    }
    return day;
}

void matchDay(benchmark::State& state) {
    Day day = shootingDay(state.range(0));
    // Shuffled, as a scan's walk order may be before its sort.
    std::shuffle(day.audios.begin(), day.audios.end(), std::mt19937_64(11));
    for (auto _ : state) {
        const auto result = DITKit::Synchronizer::match(day.videos, day.audios,
                                                        DITKit::Synchronizer::minimumOverlap);
        benchmark::DoNotOptimize(result.groups.data());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(matchDay)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

BENCHMARK_MAIN();
