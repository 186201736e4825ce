#pragma once

#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

namespace brenlo_app {

class TranscriptFinishedPage;
class TranscriptRunningPage;
class TranscriptSetupPage;

/// The Transcript mode: the setup page (also while a clip is probed), the
/// running page, and the finished page with the "New Transcript" bar.
class TranscriptScreen : public ScreenFrame {
    Q_OBJECT

public:
    explicit TranscriptScreen(AppContext context, QWidget* parent = nullptr);
    TranscriptScreen(AppContext context, TranscriptViewModel::Engine engine,
                     QWidget* parent = nullptr);

    bool holdsWork() const override;

private:
    void refresh();

    TranscriptViewModel* viewModel_;
    TranscriptSetupPage* setup_;
    TranscriptRunningPage* running_;
    TranscriptFinishedPage* finished_;
};

} // namespace brenlo_app
