/*
 * Adds a setup card to the page when the view model reports that it is not available, with one row
 * for each line that TranscriptText::setupNeeded() gives for the two tools. A base constructor
 * runs before the derived page's body, so this card is added ahead of the page's own panels.
 */
#include "brenlo-app/Widgets/Transcript/TranscriptPage.h"

#include "brenlo-app/Core/Transcript/TranscriptTexts.h"
#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/Components.h"

#include <QHBoxLayout>
#include <QLabel>

namespace brenlo_app {

using Theme::ColorRole;
using Theme::FontRole;

TranscriptPage::TranscriptPage(TranscriptViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    if (viewModel_->available()) {
        return;
    }
    auto* panel = new Card("Setup Needed", "exclamationmark.triangle.fill", ColorRole::orange);
    panel->setObjectName("setupNeeded");
    for (const auto& line :
         TranscriptText::setupNeeded(viewModel_->ffmpegReady(), viewModel_->whisperReady())) {
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        auto* symbol = new SymbolLabel("xmark.circle", {}, FontRole::body, ColorRole::primary);
        // Top alignment keeps the symbol level with the start of a text taller than itself.
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* text = fixedTextLabel(line, FontRole::body, ColorRole::primary);
        text->setObjectName("setupLine");
        row->addWidget(text, 1);
        panel->content()->addLayout(row);
    }
    add(panel);
}

} // namespace brenlo_app
