/*
 * Shows that a run is under way with an endless progress bar, a phase text and a cancel button.
 * refresh() rewrites the phase text on each `changed` from the view model. Cancelling only tells
 * the view model; this page does not close itself, as the screen picks the page from the view
 * model's stage.
 */
#include "brenlo-app/Widgets/Transcript/TranscriptRunningPage.h"

#include "brenlo-app/Core/Transcript/TranscriptTexts.h"
#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/Components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {

using Theme::ColorRole;
using Theme::FontRole;

TranscriptRunningPage::TranscriptRunningPage(TranscriptViewModel* viewModel, QWidget* parent)
    : TranscriptPage(viewModel, parent) {
    auto* panel = new Card("Transcribing", "waveform.badge.magnifyingglass");
    auto* busy = new QProgressBar;
    // An empty range turns the bar into a moving busy indicator, so no percentage is needed.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(8);
    panel->content()->addWidget(busy);
    phase_ = plainLabel({}, FontRole::callout, ColorRole::primary);
    phase_->setObjectName("phase");
    panel->content()->addWidget(phase_);
    panel->content()->addWidget(fixedTextLabel("Audio stays on this computer — Whisper runs "
                                               "locally.",
                                               FontRole::caption, ColorRole::secondary));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = makeButton("Cancel", "stop.fill");
    cancel->setObjectName("cancel");
    actions->addWidget(cancel);
    panel->content()->addLayout(actions);
    add(panel);

    connect(cancel, &QPushButton::clicked, viewModel_, &TranscriptViewModel::cancel);
    connect(viewModel_, &TranscriptViewModel::changed, this, &TranscriptRunningPage::refresh);
    // Fills the label for the state at construction, as `changed` reports only what comes later.
    refresh();
}

void TranscriptRunningPage::refresh() {
    phase_->setText(
        TranscriptText::phaseLabel(viewModel_->progressPhase(), viewModel_->progressSpeaker()));
}

} // namespace brenlo_app
