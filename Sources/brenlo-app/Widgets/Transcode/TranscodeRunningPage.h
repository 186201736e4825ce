#pragma once

#include "brenlo-app/Widgets/ScreenFrame.h"

class QLabel;
class QProgressBar;

namespace brenlo_app {

class SymbolLabel;
class TranscodeViewModel;

/// The Transcode mode's page while the batch runs: the clip in hand, its
/// share done, ffmpeg's speed and rate, the clips done, and "Cancel".
class TranscodeRunningPage : public PageColumn {
    Q_OBJECT

public:
    explicit TranscodeRunningPage(TranscodeViewModel* viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    TranscodeViewModel* viewModel_;
    QLabel* clipLine_;
    QLabel* presetName_;
    QLabel* percent_;
    QProgressBar* bar_;
    SymbolLabel* speed_;
    SymbolLabel* fps_;
    SymbolLabel* done_;
};

} // namespace brenlo_app
