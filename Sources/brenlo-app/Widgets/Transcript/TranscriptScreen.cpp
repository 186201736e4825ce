/*
 * Hosts the three transcript pages around one view model and shows the page that fits its stage.
 * The view model is made first, since each page takes it in its constructor. Its changed signal
 * leads to refresh, which picks the page and decides on the top bar, and the bar's button resets
 * the view model.
 */
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"

#include "brenlo-app/Widgets/Transcript/TranscriptFinishedPage.h"
#include "brenlo-app/Widgets/Transcript/TranscriptRunningPage.h"
#include "brenlo-app/Widgets/Transcript/TranscriptSetupPage.h"

#include <QPushButton>

namespace brenlo_app {

TranscriptScreen::TranscriptScreen(AppContext context, QWidget* parent)
    : TranscriptScreen(context, TranscriptViewModel::Engine{}, parent) {}

TranscriptScreen::TranscriptScreen(AppContext context, TranscriptViewModel::Engine engine,
                                   QWidget* parent)
    : ScreenFrame("New Transcript", parent),
      viewModel_(new TranscriptViewModel(context, std::move(engine), this)) {
    setObjectName("transcriptScreen");
    viewModel_->setObjectName("viewModel");
    setup_ = new TranscriptSetupPage(viewModel_);
    setup_->setObjectName("setupPage");
    running_ = new TranscriptRunningPage(viewModel_);
    running_->setObjectName("runningPage");
    finished_ = new TranscriptFinishedPage(viewModel_);
    finished_->setObjectName("finishedPage");
    addPage(setup_);
    addPage(running_);
    addPage(finished_);

    connect(topBarButton(), &QPushButton::clicked, viewModel_, &TranscriptViewModel::reset);
    connect(viewModel_, &TranscriptViewModel::changed, this, &TranscriptScreen::refresh);
    refresh();
}

void TranscriptScreen::refresh() {
    using Stage = TranscriptViewModel::Stage;
    // Probing shares the setup page, so choosing a clip does not switch pages; the setup page
    // shows the progress itself.
    switch (viewModel_->stage()) {
    case Stage::setup:
    case Stage::probing:
        showPage(setup_);
        break;
    case Stage::running:
        showPage(running_);
        break;
    case Stage::finished:
        showPage(finished_);
        break;
    }
    // The bar's button resets the view model, so it is offered in the finished stage alone.
    setTopBarShown(viewModel_->stage() == Stage::finished);
}

bool TranscriptScreen::holdsWork() const {
    return viewModel_->holdsWork();
}

} // namespace brenlo_app
