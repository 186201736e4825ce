#pragma once

#include "brenlo-app/Widgets/Transcript/TranscriptPage.h"

class QLabel;

namespace brenlo_app {

/// The page shown while a transcription runs: a busy indicator, the
/// pipeline's phase and "Cancel". A cancelled run ends through the failure
/// page once the engine has stopped.
class TranscriptRunningPage : public TranscriptPage {
    Q_OBJECT

public:
    explicit TranscriptRunningPage(TranscriptViewModel* viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    QLabel* phase_;
};

} // namespace brenlo_app
