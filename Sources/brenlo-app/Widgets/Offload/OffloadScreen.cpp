/*
 * Joins the offload's view model, its three pages and the erase sheet into one screen. The pages
 * and the sheet share the view model; on each change refresh() picks the page for the current
 * stage, and the questions about running work are passed straight to the view model.
 */
#include "brenlo-app/Widgets/Offload/OffloadScreen.h"

#include "brenlo-app/Widgets/Offload/FormatSheet.h"
#include "brenlo-app/Widgets/Offload/OffloadProgressPage.h"
#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"
#include "brenlo-app/Widgets/Offload/OffloadSetupPage.h"

#include <QPushButton>

namespace brenlo_app {

// An empty engine is passed on, so both ways of making the screen share one setup.
OffloadScreen::OffloadScreen(AppContext context, QWidget* parent)
    : OffloadScreen(context, OffloadViewModel::Engine{}, parent) {}

OffloadScreen::OffloadScreen(AppContext context, OffloadViewModel::Engine engine, QWidget* parent)
    : ScreenFrame("New Offload", parent),
      viewModel_(new OffloadViewModel(context, std::move(engine), this)) {
    setup_ = new OffloadSetupPage(viewModel_);
    progress_ = new OffloadProgressPage(viewModel_);
    result_ = new OffloadResultPage(viewModel_);
    viewModel_->setObjectName("viewModel");
    setup_->setObjectName("setupPage");
    progress_->setObjectName("progressPage");
    result_->setObjectName("resultPage");
    addPage(setup_);
    addPage(progress_);
    addPage(result_);
    sheet_ = new FormatSheet(viewModel_, this);
    sheet_->setObjectName("formatSheet");

    // The order of the connections matters: the result page connected to the same signal in its
    // own constructor, so it has its new contents before refresh() here brings it to the front.
    connect(topBarButton(), &QPushButton::clicked, viewModel_, &OffloadViewModel::reset);
    connect(result_, &OffloadResultPage::formatRequested, sheet_, &FormatSheet::present);
    connect(viewModel_, &OffloadViewModel::changed, this, &OffloadScreen::refresh);
    refresh();
}

void OffloadScreen::refresh() {
    using Stage = OffloadViewModel::Stage;
    switch (viewModel_->stage()) {
    case Stage::setup:
    case Stage::scanning:
        // Scanning stays on the setup page, so the page does not switch until the offload runs.
        showPage(setup_);
        break;
    case Stage::running:
        showPage(progress_);
        break;
    case Stage::finished:
        showPage(result_);
        break;
    }
    setTopBarShown(viewModel_->stage() == Stage::finished);
    // A new offload waits for the card erase: its outcome belongs to this run.
    topBarButton()->setEnabled(!viewModel_->isFormatting());
}

// The answer is the view model's, which is this screen's child and is destroyed with it.
bool OffloadScreen::holdsWork() const {
    return viewModel_->holdsWork();
}

std::optional<QString> OffloadScreen::quitQuestion() const {
    return viewModel_->quitQuestion();
}

} // namespace brenlo_app
