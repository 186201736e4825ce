// The long lists of three pages, each of 100,000 rows: an offload's failed
// files, a card's diagnosis and a day's sync groups. Each run is timed from
// the result reaching its view model to the page drawn. The heap is counted
// in two parts: "record MB", the engine's result as it is built (the view
// model keeps it: it is the result), and "page MB", what the shown page
// holds beyond what was in use before, the record aside (its view model's
// copies and display state). The list view alone is measured the same way
// over rows of one line each and over rows of two or three lines. Aim:
// under 200 ms, and a few MB beyond the record.
#include "FakePlatformServices.h"
#include "OffloadScreenParts.h"
#include "ScriptedOffload.h"
#include "brenlo-app/Widgets/BrenloApp.h"
#include "brenlo-app/Widgets/Recover/RecoverScreen.h"
#include "brenlo-app/Widgets/RowList.h"
#include "brenlo-app/Widgets/Sync/SyncScreen.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>

namespace {

using namespace brenlo_app;
namespace fs = std::filesystem;

// The same count goes into all four benchmarks and the "rows" counter, so their figures can be
// compared row for row.
constexpr int rowCount = 100000;

// Adding the index to 100000 keeps the number at six digits for indices 0 to 99,999, so the names
// are unique and equally long: index 7 gives "A001C100007_250501_R1AB.mov".
std::string clipName(int index) {
    return "A001C" + std::to_string(100000 + index) + "_250501_R1AB.mov";
}

/// What the heap holds in use, small blocks and mapped large ones alike.
double heapMegabytes() {
    const auto heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

// Runs the event loop on the calling thread until the condition holds, so that results queued for
// this thread can arrive. A condition that already holds returns without handling any events. The
// 200 microsecond pause adds little to a timing whose aim is 200 ms.
void waitFor(const std::function<bool()>& condition) {
    while (!condition()) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
}

/// Per iteration: `prepare` makes a fresh screen up to the moment before its
/// result, and `makeRecord` the engine's result that `show` then moves into
/// it (both untimed); `show` brings the result in, and the screen is drawn.
template <typename Screen>
void measure(benchmark::State& state, const std::function<std::unique_ptr<Screen>()>& prepare,
             const std::function<void()>& makeRecord, const std::function<void(Screen&)>& show) {
    // Both figures are overwritten in each iteration, so the counters report the last one, not a
    // mean.
    double record = 0;
    double page = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = prepare();
        // Hands free heap memory back to the system, so that a run does not simply reuse the pages
        // the one before it left behind.
        malloc_trim(0);
        // Taken with the empty screen already built, so the screen's own cost falls in neither
        // part. With 40 MB here, 70 MB after the record and 78 MB after drawing, the record is 30
        // MB and the page 8 MB.
        const double bare = heapMegabytes();
        makeRecord();
        const double before = heapMegabytes();
        state.ResumeTiming();
        show(*screen);
        // grab() lays out and paints the widget at once, without waiting for a paint event. The
        // pixmap it returns dies with the statement, so its pixels are not counted as page memory.
        screen->grab();
        state.PauseTiming();
        record = before - bare;
        // Has to be read while the screen still exists; the reset below frees what is being
        // measured.
        page = heapMegabytes() - before;
        screen.reset();
        // The timer must be running again when the iteration ends, because the library stops it
        // itself after the last one.
        state.ResumeTiming();
    }
    state.counters["record MB"] = record;
    state.counters["page MB"] = page;
    state.counters["rows"] = rowCount;
}

// The clips exist only in the scripted scan and result; on disk there are just three empty
// folders. One script serves all the iterations, while each gets a fresh screen.
void offloadFailedFiles(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / "corvessa-long-list-benchmark";
    for (const char* folder : {"card", "Shuttle A", "Shuttle B"}) {
        fs::create_directories(root / folder);
    }
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScriptedOffload script;
    DITKit::SourceScanner::ScanResult scan;
    scan.cameraFormat = DITKit::CameraFormat::arri;
    for (int index = 0; index < rowCount; ++index) {
        scan.files.push_back({"CLIPS/" + clipName(index), 1 << 20, std::nullopt});
    }
    script.answerScans(scan);
    DITKit::OffloadResult result;
    measure<OffloadScreen>(
        state,
        [&] {
            auto screen =
                std::make_unique<OffloadScreen>(AppContext{platform, tasks}, script.engine());
            screen->resize(960, 900);
            screen->show();
            auto* viewModel = viewModelOf(*screen);
            // The chooser's answer is set before the call that asks for it, here and for both
            // drives below.
            platform.answerNextChooser({root / "card"});
            viewModel->chooseSource();
            waitFor([&] { return viewModel->stage() == OffloadViewModel::Stage::setup; });
            for (const char* drive : {"Shuttle A", "Shuttle B"}) {
                platform.answerNextChooser({root / drive});
                viewModel->addDestination();
            }
            // The script outlives the iterations, so requests from earlier runs may still be
            // listed. Waiting for the list to grow makes sure that back() below is this run's
            // request.
            const auto runs = script.requests().size();
            viewModel->start();
            waitFor([&] { return script.requests().size() > runs; });
            // Draws the page once before the clock starts, so that first-time painting costs stay
            // out of the timing.
            screen->grab();
            return screen;
        },
        [&] {
            result = verifiedResult(script.requests().back(), scan.files);
            // The second destination fails for every file while the first stays verified, which
            // makes all 100,000 files failed ones.
            for (auto& file : result.files) {
                file.destinations[1] = DITKit::DestinationResult::failed("could not open");
            }
        },
        [&](OffloadScreen& screen) {
            script.finish(std::move(result));
            auto* viewModel = viewModelOf(screen);
            waitFor([&] { return viewModel->stage() == OffloadViewModel::Stage::finished; });
        });
    // Comes before the locals go: the script is declared after the tasks and so is destroyed
    // before them.
    tasks.finishAll(std::chrono::seconds(30));
    fs::remove_all(root);
}

void recoverDiagnosis(benchmark::State& state) {
    FakePlatformServices platform;
    BackgroundTasks tasks;
    std::optional<DITKit::RecoveryScan> card;
    RecoverViewModel::Engine engine;
    // Moves the record out instead of copying it, so one filled card serves one scan. A scan
    // before the first emplace() would dereference an empty optional.
    engine.scan = [&](const fs::path&) {
        return std::move(*card);
    };
    measure<RecoverScreen>(
        state,
        [&] {
            auto screen = std::make_unique<RecoverScreen>(AppContext{platform, tasks}, engine);
            screen->resize(960, 900);
            screen->show();
            platform.answerNextChooser({"/card"});
            screen->findChild<RecoverViewModel*>("viewModel")->chooseCard();
            screen->grab();
            return screen;
        },
        [&] {
            card.emplace();
            for (int index = 0; index < rowCount; ++index) {
                // Every ninth clip, from index 0, lacks its index: 11,112 damaged clips among
                // 88,888 healthy ones.
                card->reports.push_back({"/card/" + clipName(index), 1 << 20,
                                         index % 9 ? DITKit::ClipDiagnosis::healthy()
                                                   : DITKit::ClipDiagnosis::missingIndex(1 << 19)});
            }
        },
        [&](RecoverScreen& screen) {
            auto* viewModel = screen.findChild<RecoverViewModel*>("viewModel");
            viewModel->runScan();
            waitFor([&] { return viewModel->stage() == RecoverViewModel::Stage::results; });
        });
    tasks.finishAll(std::chrono::seconds(30));
}

void syncGroups(benchmark::State& state) {
    FakePlatformServices platform;
    BackgroundTasks tasks;
    std::optional<DITKit::SyncResult> day;
    SyncViewModel::Engine engine;
    engine.scan = [&](const fs::path&) {
        return std::move(*day);
    };
    // A fixed path, so the page does not depend on whether ffmpeg is installed.
    engine.ffmpeg = [] {
        return std::optional<fs::path>("/usr/bin/ffmpeg");
    };
    measure<SyncScreen>(
        state,
        [&] {
            auto screen = std::make_unique<SyncScreen>(AppContext{platform, tasks}, engine);
            screen->resize(960, 900);
            screen->show();
            platform.answerNextChooser({"/day"});
            screen->findChild<SyncViewModel*>()->chooseMediaDir();
            screen->grab();
            return screen;
        },
        [&] {
            day.emplace();
            for (int index = 0; index < rowCount; ++index) {
                // The timecode agrees with the start in seconds: 1,500 frames at 25 fps are 60 s,
                // so index 2 has 120 s and frame 3,000.
                DITKit::SyncGroup group{
                    {fs::path("/day") / clipName(index), index * 60.0, 30, DITKit::FrameRate::fps25,
                     DITKit::Timecode(index * 1500, DITKit::FrameRate::fps25), 1920, 1080},
                    {}};
                // Three groups in four get a sound clip, and indices 0, 4, 8 and so on stay
                // without. The sound starts 1.5 s before the picture, 58.5 s against 60 s for
                // index 1, and the match repeats that 1.5.
                if (index % 4) {
                    group.audio.push_back(
                        {DITKit::AudioClip{"/day/T" + std::to_string(index) + ".WAV",
                                           index * 60.0 - 1.5,
                                           40,
                                           48000,
                                           "12A",
                                           "3",
                                           {},
                                           {},
                                           {"Boom", "Lav 1"}},
                         1.5, 0.97});
                }
                day->groups.push_back(std::move(group));
            }
        },
        [&](SyncScreen& screen) {
            auto* viewModel = screen.findChild<SyncViewModel*>();
            viewModel->scan();
            waitFor([&] { return viewModel->stage() == SyncViewModel::Stage::results; });
        });
    tasks.finishAll(std::chrono::seconds(30));
}

void rowList(benchmark::State& state) {
    const bool varying = state.range(0) == 1;
    QStringList names;
    for (int index = 0; index < rowCount; ++index) {
        names << QString::fromStdString("CLIPS/" + clipName(index));
    }
    // Builds a row from its number when the list asks for it. It holds the names by reference, so
    // they must outlive the list.
    const auto makeRow = [&](int row) {
        DrawnRow drawn{
            {{{symbolPiece("xmark.circle.fill", Theme::FontRole::caption, Theme::ColorRole::red),
               textPiece(names.at(row), Theme::FontRole::caption, Theme::ColorRole::red)}}}};
        // Rows 0, 3, 6 and so on get two lines. The line counter passed to setRows() uses the same
        // rule, and the two must change together.
        if (varying && row % 3 == 0) {
            drawn.lines.push_back(drawn.lines.front());
        }
        return drawn;
    };
    // The names stand for the record: they are made once, before.
    measure<RowList>(
        state,
        [] {
            auto list = std::make_unique<RowList>(Theme::FontRole::callout, 4);
            list->resize(900, RowList::maximumHeight);
            list->show();
            return list;
        },
        [] {},
        [&](RowList& list) {
            // Equal rows pass an empty counter; varying ones pass a function that gives the line
            // count without building the row.
            list.setRows(rowCount, makeRow,
                         varying
                             ? RowListModel::LineCounter([](int row) { return row % 3 ? 1 : 2; })
                             : RowListModel::LineCounter());
        });
}

BENCHMARK(offloadFailedFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(recoverDiagnosis)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(syncGroups)->Unit(benchmark::kMillisecond)->Iterations(5);
// Runs twice, with range(0) as 0 for equal rows and 1 for varying ones.
BENCHMARK(rowList)
    ->ArgName("varying")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform when constructed. The final 0
    // keeps a value already set in the environment, so the run can still be shown on a real
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BrenloApp application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // No event loop is started here; the benchmarks handle events themselves in waitFor().
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
