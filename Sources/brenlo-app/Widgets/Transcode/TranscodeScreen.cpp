/*
 * Joins the three pages of the Transcode mode around one view model. The pages are all built up
 * front and stay alive, and refresh() picks the one to show from the view model's stage. Buttons
 * act on the view model, whose changed signal then updates the pages and this screen.
 */
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"

#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Transcode/TranscodeFinishedPage.h"
#include "brenlo-app/Widgets/Transcode/TranscodeRunningPage.h"
#include "brenlo-app/Widgets/Transcode/TranscodeSetupPage.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {

// Each call makes a new card, because a widget can sit in only one parent. The card has no parent
// yet, so the caller must add it to a page.
Card* ffmpegRequiredBanner() {
    auto* banner =
        new Card("FFmpeg Required", "exclamationmark.triangle.fill", Theme::ColorRole::orange);
    banner->setObjectName("ffmpegRequired");
    banner->content()->addWidget(fixedTextLabel(
        "Transcoding needs ffmpeg. Install it with `sudo apt install ffmpeg` (or set the "
        "FFMPEG_PATH environment variable), then reopen corvessa. You can still configure a job "
        "and preview the command below.",
        Theme::FontRole::callout, Theme::ColorRole::secondary));
    return banner;
}

TranscodeScreen::TranscodeScreen(AppContext context, QWidget* parent)
    : TranscodeScreen(context, TranscodeViewModel::Engine{}, parent) {}

TranscodeScreen::TranscodeScreen(AppContext context, TranscodeViewModel::Engine engine,
                                 QWidget* parent)
    : ScreenFrame("New Batch", parent),
      viewModel_(new TranscodeViewModel(context, std::move(engine), this)) {
    viewModel_->setObjectName("viewModel");
    setup_ = new TranscodeSetupPage(viewModel_);
    running_ = new TranscodeRunningPage(viewModel_);
    finished_ = new TranscodeFinishedPage(viewModel_);
    // The element type is spelled out because the three pointers have different types and none
    // could be deduced.
    for (PageColumn* page : std::initializer_list<PageColumn*>{setup_, running_, finished_}) {
        addPage(page);
    }
    connect(topBarButton(), &QPushButton::clicked, viewModel_, &TranscodeViewModel::reset);
    // Connected after the pages have been built. Qt calls slots in the order of connection, so the
    // running and finished pages have updated their content before this screen switches to them.
    connect(viewModel_, &TranscodeViewModel::changed, this, &TranscodeScreen::refresh);
    refresh();
}

void TranscodeScreen::refresh() {
    using Stage = TranscodeViewModel::Stage;
    switch (viewModel_->stage()) {
    case Stage::setup:
        showPage(setup_);
        break;
    case Stage::running:
        showPage(running_);
        break;
    case Stage::finished:
        showPage(finished_);
        break;
    }
    // The top bar, with its reset button, is offered only once a batch has finished.
    setTopBarShown(viewModel_->stage() == Stage::finished);
}

bool TranscodeScreen::holdsWork() const {
    return viewModel_->holdsWork();
}

} // namespace brenlo_app
