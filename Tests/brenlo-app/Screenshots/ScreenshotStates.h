#pragma once

#include "FakePlatformServices.h"
#include "brenlo-app/Core/AppContext.h"

#include <QObject>
#include <QSize>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace brenlo_app {

/// What a state gets to build its widget with: fake platform services (queue
/// chooser answers on them to drive a view model) and the program's task
/// registry (the program waits for its tasks before it takes the picture).
struct ScreenshotContext {
    FakePlatformServices& platform;
    BackgroundTasks& tasks;
    /// For a state pictured while its work still runs (an offload in
    /// progress): true once it is ready. Without it, a state is pictured once
    /// its work has ended.
    std::function<bool()> isReady;

    AppContext app() const { return AppContext{platform, tasks}; }
};

/// One picture: a name, the window size and a function that builds the
/// top-level widget in that state.
struct ScreenshotState {
    std::string name;
    QSize size;
    std::function<QWidget*(ScreenshotContext&)> make;
};

/// Keeps what a picture needs alive exactly as long as its widget (parent it there).
template <typename Value>
class Kept : public QObject {
public:
    Value value;
};

/// Runs the state's work to its end, its results delivered.
void settle(ScreenshotContext& context);

/// Every state the program can draw.
const std::vector<ScreenshotState>& screenshotStates();

/// The Offload mode's pages and its erase sheet.
std::vector<ScreenshotState> offloadScreenshotStates();

/// The Recover mode's roads: the damaged clips and the card image.
std::vector<ScreenshotState> recoverScreenshotStates();

/// The Sync mode: setup, a failed scan, the results and a mux in progress.
std::vector<ScreenshotState> syncScreenshotStates();

/// The Transcode mode's pages.
std::vector<ScreenshotState> transcodeScreenshotStates();

/// The Transcript mode's pages.
std::vector<ScreenshotState> transcriptScreenshotStates();

} // namespace brenlo_app
