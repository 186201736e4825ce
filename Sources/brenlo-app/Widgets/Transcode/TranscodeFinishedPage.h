#pragma once

#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

#include <filesystem>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace brenlo_app {

class Card;
class SymbolLabel;

/// The Transcode mode's page once the batch has ended: how many clips were
/// written, each file written, each clip that failed with its error text,
/// and the report.
class TranscodeFinishedPage : public PageColumn {
    Q_OBJECT

public:
    explicit TranscodeFinishedPage(TranscodeViewModel* viewModel, QWidget* parent = nullptr);

private:
    void refresh();
    void showOutcomes();

    TranscodeViewModel* viewModel_;
    Card* card_;
    SymbolLabel* summary_;
    QVBoxLayout* outcomes_;
    QLabel* reportStatus_;
    /// What the outcome list shows, so it is rebuilt only when that changes.
    std::vector<std::filesystem::path> shownCompleted_;
    std::vector<TranscodeViewModel::Failure> shownFailures_;
};

} // namespace brenlo_app
