/*
 * Shows the result of a batch and keeps it in step with the view model. The constructor builds the
 * fixed parts once with empty texts, then refresh() fills them, both at the end of construction
 * and on each changed signal. Only the outcome list is made of widgets that come and go, and
 * showOutcomes() replaces them when the completed files or failures differ from the copies it
 * kept.
 */
#include "brenlo-app/Widgets/Transcode/TranscodeFinishedPage.h"

#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

} // namespace

TranscodeFinishedPage::TranscodeFinishedPage(TranscodeViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    // Asked once, at construction, so the banner neither appears nor goes away during the page's
    // life.
    if (!viewModel_->ffmpegAvailable()) {
        add(ffmpegRequiredBanner());
    }
    // This heading is provisional; refresh() sets title, symbol and colour before the constructor
    // returns.
    card_ = new Card("Transcode Complete", "checkmark.seal.fill", ColorRole::green);
    card_->setObjectName("finished");
    summary_ = statBadge({}, "film");
    summary_->setObjectName("summary");
    card_->content()->addWidget(summary_);
    outcomes_ = new QVBoxLayout;
    outcomes_->setContentsMargins(0, 0, 0, 0);
    outcomes_->setSpacing(4);
    card_->content()->addLayout(outcomes_);

    auto* reportRow = new QHBoxLayout;
    reportRow->setContentsMargins(0, 4, 0, 0);
    reportStatus_ = plainLabel({}, FontRole::caption, ColorRole::secondary);
    reportStatus_->setObjectName("reportStatus");
    auto* saveReport = makeButton("Save Report (PDF + CSV)…", "doc.text");
    saveReport->setObjectName("saveReport");
    reportRow->addWidget(reportStatus_);
    reportRow->addStretch(1);
    reportRow->addWidget(saveReport);
    card_->content()->addLayout(reportRow);
    add(card_);

    connect(saveReport, &QPushButton::clicked, viewModel_, &TranscodeViewModel::saveReport);
    connect(viewModel_, &TranscodeViewModel::changed, this, &TranscodeFinishedPage::refresh);
    // Has to come last, since refresh() uses the card, badge, list and status label without
    // checking them.
    refresh();
}

void TranscodeFinishedPage::refresh() {
    if (viewModel_->finishedWithErrors()) {
        card_->setHeading(viewModel_->finishedTitle(), "exclamationmark.triangle.fill",
                          ColorRole::orange);
    } else {
        card_->setHeading(viewModel_->finishedTitle(), "checkmark.seal.fill", ColorRole::green);
    }
    summary_->setText(viewModel_->summaryBadge());
    showOutcomes();
    showStatusLine(reportStatus_, viewModel_->reportStatus());
}

void TranscodeFinishedPage::showOutcomes() {
    // The changed signal also arrives for other reasons, and a needless rebuild would destroy a
    // message in which the user has text selected. On the first call with no results both sides
    // are empty, which matches the still empty list.
    if (viewModel_->completed() == shownCompleted_ && viewModel_->failures() == shownFailures_) {
        return;
    }
    shownCompleted_ = viewModel_->completed();
    shownFailures_ = viewModel_->failures();
    // takeAt() returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so both are deleted; a failure's block takes its name and message labels
    // with it.
    while (auto* item = outcomes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Completed files come first, then failures: two files and one failure give three entries, the
    // failure last. Only the last path component is shown, so files of the same name in different
    // folders read alike.
    for (const auto& file : viewModel_->completed()) {
        auto* line = new SymbolLabel("checkmark.circle.fill", pathText(file.filename()),
                                     FontRole::caption, ColorRole::green);
        line->setObjectName("completed");
        outcomes_->addWidget(line);
    }
    for (const auto& failure : viewModel_->failures()) {
        auto* block = new QWidget;
        block->setObjectName("failure");
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* name =
            new SymbolLabel("xmark.circle.fill", failure.name, FontRole::caption, ColorRole::red);
        name->setObjectName("failureName");
        lines->addWidget(name);
        auto* message =
            plainLabel(failure.message, FontRole::monospacedCaption2, ColorRole::secondary);
        message->setObjectName("failureMessage");
        message->setWordWrap(true);
        // Lets the user copy the error text out of the page.
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(message);
        outcomes_->addWidget(block);
    }
}

} // namespace brenlo_app
