#pragma once

#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

namespace brenlo_app {

class Card;
class TranscodeFinishedPage;
class TranscodeRunningPage;
class TranscodeSetupPage;

/// The Transcode mode: the setup page, the "Transcoding" page while the
/// batch runs, and the finished page with the "New Batch" bar once it has
/// ended. Without ffmpeg every page starts with the "FFmpeg Required" panel.
/// The view model, the screen's child, is named "viewModel" for the tests.
class TranscodeScreen : public ScreenFrame {
    Q_OBJECT

public:
    explicit TranscodeScreen(AppContext context, QWidget* parent = nullptr);
    TranscodeScreen(AppContext context, TranscodeViewModel::Engine engine,
                    QWidget* parent = nullptr);

    bool holdsWork() const override;

private:
    void refresh();

    TranscodeViewModel* viewModel_;
    TranscodeSetupPage* setup_;
    TranscodeRunningPage* running_;
    TranscodeFinishedPage* finished_;
};

/// The "FFmpeg Required" panel, shown above each page when ffmpeg was not found.
Card* ffmpegRequiredBanner();

} // namespace brenlo_app
