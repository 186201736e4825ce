// The Sync mode in the states worth looking at: the setup with a folder
// chosen, a failed scan, a folder without clips, the results of a day with
// statuses, and a mux in progress.
#include "ScreenshotStates.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Widgets/Sync/SyncScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using DITKit::AudioClip;
using DITKit::SyncGroup;
using DITKit::VideoClip;

AudioClip take(const std::string& name, double start, std::optional<std::string> scene,
               std::optional<std::string> number) {
    return AudioClip{
        "/media/dit/Day 3/Sound/" + name, start, 120, 48000, scene, number, std::string("T03"), {},
        {"Boom", "Lav 1", "Lav 2"}};
}

VideoClip clip(const std::string& name, const char* timecode) {
    VideoClip made{
        "/media/dit/Day 3/A001/" + name, 0, 45, DITKit::FrameRate::fps25, std::nullopt, 3840, 2160};
    if (timecode) {
        made.startTimecode = DITKit::Timecode::parse(timecode, DITKit::FrameRate::fps25);
        made.startSeconds = static_cast<double>(made.startTimecode->frameNumber) / 25;
    }
    return made;
}

/// A day of six clips: four matched (one with three takes overlapping, one
/// whose sound started after the picture), one without sound, one without timecode.
DITKit::SyncResult dayThree() {
    DITKit::SyncResult result;
    result.groups.push_back({clip("A001C001_250501_R1AB.mov", nullptr), {}});
    result.groups.push_back({clip("A001C002_250501_R1AB.mov", "10:02:10:00"),
                             {{take("T03_012A_03.WAV", 36120, "12A", "3"), 10, 1.0}}});
    result.groups.push_back(
        {clip("A001C003_250501_R1AB.mov", "10:05:00:00"),
         {{take("T03_012A_04.WAV", 36296.5, "12A", "4"), 3.5, 1.0},
          {take("T03_wild_01.WAV", 36280, "12A", std::nullopt), 20, 0.96},
          {take("T03_ambience.WAV", 36000, std::nullopt, std::nullopt), 300, 0.5}}});
    result.groups.push_back({clip("A001C004_250501_R1AB.mov", "10:09:30:00"),
                             {{take("T03_013_01.WAV", 36572.25, "13", "1"), -2.25, 0.95}}});
    result.groups.push_back({clip("A001C005_250501_R1AB.mov", "10:14:00:00"), {}});
    result.groups.push_back({clip("A001C006_250501_R1AB.mov", "10:20:00:00"),
                             {{take("T03_014_02.WAV", 37195, "14", "2"), 5, 1.0},
                              {take("T03_014_03.WAV", 37230, "14", "3"), -30, 0.33}}});
    for (int index = 1; index <= 3; ++index) {
        result.unmatchedAudio.push_back(take("T03_room_tone_0" + std::to_string(index) + ".WAV",
                                             50000.0 + index * 200, std::nullopt, std::nullopt));
    }
    return result;
}

/// An engine whose scan answers `result` (none: the folder cannot be
/// scanned) and whose mux processes wait until the task is cancelled.
SyncViewModel::Engine scripted(std::optional<DITKit::SyncResult> result, bool ffmpeg = true) {
    SyncViewModel::Engine engine;
    engine.scan = [result](const fs::path&) -> DITKit::SyncResult {
        if (!result) {
            throw std::runtime_error("unreadable");
        }
        return *result;
    };
    engine.ffmpeg = [ffmpeg]() -> std::optional<fs::path> {
        return ffmpeg ? std::optional<fs::path>("/usr/bin/ffmpeg") : std::nullopt;
    };
    engine.run = [](const DITKit::ProcessRequest& request) {
        DITKit::ProcessResult done;
        if (request.arguments.back().find("C003") == std::string::npos) {
            return done; // the first kept clip ends at once
        }
        while (!request.isCancelled()) {
            QThread::msleep(5);
        }
        done.cancelled = true;
        return done;
    };
    return engine;
}

/// Presses the screen's button of that name, with `folder` as the answer
/// of the chooser it may open.
void press(ScreenshotContext& context, SyncScreen* screen, const char* name,
           std::optional<fs::path> folder = std::nullopt) {
    if (folder) {
        context.platform.answerNextChooser({*folder});
    }
    screen->findChild<QPushButton*>(name)->click();
}

SyncScreen* scannedScreen(ScreenshotContext& context, SyncViewModel::Engine engine) {
    auto* screen = new SyncScreen(context.app(), std::move(engine));
    press(context, screen, "chooseMediaButton", "/media/dit/Day 3");
    press(context, screen, "scanButton");
    settle(context);
    return screen;
}

QWidget* setup(ScreenshotContext& context) {
    auto* screen = new SyncScreen(context.app(), scripted(dayThree()));
    press(context, screen, "chooseMediaButton", "/media/dit/Day 3");
    return screen;
}

QWidget* failed(ScreenshotContext& context) {
    return scannedScreen(context, scripted(std::nullopt));
}

QWidget* nothingFound(ScreenshotContext& context) {
    return scannedScreen(context, scripted(DITKit::SyncResult{}));
}

QWidget* results(ScreenshotContext& context) {
    auto* screen = scannedScreen(context, scripted(dayThree(), false));
    // Both status lines: a report written to a folder that takes it, an
    // export into one that does not exist.
    static TestSupport::TemporaryFolder folder;
    press(context, screen, "saveReportButton", folder.path());
    press(context, screen, "exportButton", folder / "missing");
    settle(context);
    return screen;
}

QWidget* muxing(ScreenshotContext& context) {
    auto* screen = scannedScreen(context, scripted(dayThree()));
    static TestSupport::TemporaryFolder out;
    press(context, screen, "chooseOutputButton", out.path());
    press(context, screen, "createButton");
    auto* progress = screen->findChild<QLabel*>("muxProgress");
    context.isReady = [progress] {
        return progress->text().startsWith("Muxing 1/");
    };
    return screen;
}

} // namespace

std::vector<ScreenshotState> syncScreenshotStates() {
    return {
        {"sync-setup", {960, 560}, setup},
        {"sync-scan-failed", {960, 560}, failed},
        {"sync-nothing-found", {960, 1100}, nothingFound},
        {"sync-results", {960, 1500}, results},
        {"sync-muxing", {960, 1500}, muxing},
    };
}

} // namespace brenlo_app
