#pragma once

#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/Transcript/TranscriptPage.h"

#include <QUuid>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace brenlo_app {

class Card;
class SymbolLabel;
class TranscriptPreview;

/// The page after a run: the failure panel, or the finished transcript with
/// its document buttons, the speakers' names, the slate, the appearance
/// hints and the preview of every line, where lines move between speakers.
/// Names and moves show in the preview at once; the line count, the start
/// and the hints follow the transcript, which changes when a save ends.
class TranscriptFinishedPage : public TranscriptPage {
    Q_OBJECT

public:
    explicit TranscriptFinishedPage(TranscriptViewModel* viewModel, QWidget* parent = nullptr);

private:
    void refresh();
    /// The rows of the speakers' names, made once per finished run.
    void showSpeakerRows();
    void showAppearances();

    Card* failure_;
    QLabel* errorText_;
    QWidget* result_;
    SymbolLabel* readyBadge_;
    Card* speakerNames_;
    QVBoxLayout* speakerRows_;
    QLabel* renameStatus_;
    Card* slate_;
    QLabel* slateLine_;
    Card* appearances_;
    QVBoxLayout* appearanceRows_;
    std::vector<TranscriptViewModel::AppearanceRow> shownAppearances_;
    TranscriptPreview* preview_;
};

} // namespace brenlo_app
