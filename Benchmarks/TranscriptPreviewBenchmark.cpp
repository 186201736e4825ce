// The Transcript mode's finished page for a long take: showing a transcript
// of 2,000 lines (its preview rows taken and laid out, the visible part
// drawn), and a rename relabelling every line of one speaker. Both must feel
// instant (aim: under 200 ms and under 20 ms).
#include "FakePlatformServices.h"
#include "ScriptedTranscription.h"
#include "TranscriptScreenParts.h"
#include "brenlo-app/Widgets/BrenloApp.h"
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace brenlo_app;

/// 2,000 lines between three speakers, with music and sound cues, of
/// sentences of varying length so the rows wrap differently.
DITKit::Transcript longTake() {
    DITKit::Transcript transcript;
    transcript.startTimecode = DITKit::Timecode(10 * 3600 * 24, DITKit::FrameRate::fps24);
    transcript.sourceName = "A001C003.mov";
    const char* speakers[] = {"Speaker 1", "Speaker 2", "Speaker 3", "\u266A Music", "Sound"};
    const std::string words = "and then we walked down to the river because nobody else would ";
    for (int line = 0; line < 2000; ++line) {
        std::string text;
        for (int repeat = 0; repeat <= line % 4; ++repeat) {
            text += words;
        }
        transcript.segments.push_back(
            {speakers[line % 7 < 5 ? line % 7 : line % 3], line * 2.5, line * 2.5 + 2, text});
    }
    return transcript;
}

/// A Transcript screen on its finished page with `longTake()`.
struct FinishedScreen {
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScriptedTranscription script;
    std::unique_ptr<TranscriptScreen> screen;

    FinishedScreen() {
        screen = std::make_unique<TranscriptScreen>(AppContext{platform, tasks}, script.engine());
        screen->resize(960, 900);
        screen->show();
        auto* viewModel = viewModelOf(*screen);
        script.answerProbe("/clip.mov", {});
        platform.answerNextChooser({"/clip.mov"});
        viewModel->chooseInput();
        platform.answerNextChooser({"/out"});
        viewModel->chooseOutput();
        while (viewModel->stage() != TranscriptViewModel::Stage::setup) {
            QCoreApplication::processEvents();
        }
        viewModel->setSpeakerMode(TranscriptViewModel::SpeakerMode::files);
        platform.answerNextChooser({"/host.wav"});
        viewModel->addFiles();
        script.finish(longTake(), "/out/clip_transcript.docx");
        viewModel->start();
        while (viewModel->stage() != TranscriptViewModel::Stage::finished) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        screen->grab();
    }
    ~FinishedScreen() { tasks.finishAll(std::chrono::seconds(10)); }
};

void showFinishedPage(benchmark::State& state) {
    FinishedScreen finished;
    auto* viewModel = viewModelOf(*finished.screen);
    for (auto _ : state) {
        // What the finished event sets off: new rows, then the page's refresh,
        // then the layout and the drawing of what the window shows.
        emit viewModel->linesReplaced();
        emit viewModel->changed();
        benchmark::DoNotOptimize(finished.screen->grab());
    }
}
BENCHMARK(showFinishedPage)->Unit(benchmark::kMillisecond);

void renameSpeaker(benchmark::State& state) {
    FinishedScreen finished;
    auto* viewModel = viewModelOf(*finished.screen);
    const auto id = viewModel->editableSpeakers().front().id;
    int typed = 0;
    for (auto _ : state) {
        viewModel->renameSpeaker(id, "Anna " + QString::number(++typed));
        benchmark::DoNotOptimize(finished.screen->grab());
    }
}
BENCHMARK(renameSpeaker)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    BrenloApp application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
