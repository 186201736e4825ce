/*
 * Shows a running offload as the view model describes it. The constructor builds one card and
 * connects it; from then on the changed signal leads to refresh, which reads a whole new display
 * and writes it into the existing widgets. The page keeps no progress of its own, and cancelling
 * goes straight to the view model.
 */
#include "brenlo-app/Widgets/Offload/OffloadProgressPage.h"

#include "brenlo-app/Core/Offload/OffloadViewModel.h"
#include "brenlo-app/Widgets/Components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

} // namespace

OffloadProgressPage::OffloadProgressPage(OffloadViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    auto* card = new Card("Offloading", "arrow.triangle.2.circlepath");

    auto* labels = new QHBoxLayout;
    phase_ = plainLabel({}, FontRole::callout, ColorRole::primary);
    percent_ = plainLabel({}, FontRole::callout, ColorRole::secondary);
    phase_->setObjectName("phaseLabel");
    percent_->setObjectName("percentLabel");
    labels->addWidget(phase_);
    labels->addStretch(1);
    labels->addWidget(percent_);
    card->content()->addLayout(labels);
    bar_ = new QProgressBar;
    bar_->setObjectName("progressBar");
    bar_->setRange(0, 100);
    // The percent label above the bar already gives the figure.
    bar_->setTextVisible(false);
    card->content()->addWidget(bar_);

    currentFile_ = new ElidedLabel({}, FontRole::caption, ColorRole::secondary);
    currentFile_->setObjectName("currentFile");
    card->content()->addWidget(currentFile_);

    // refresh fills these by position, so their order has to match that of the display's badges.
    badges_ = {statBadge({}, "doc.on.doc"), statBadge({}, "scalemass"),
               statBadge({}, "externaldrive")};
    badges_[0]->setObjectName("filesBadge");
    badges_[1]->setObjectName("bytesBadge");
    badges_[2]->setObjectName("drivesBadge");
    // A layout cannot be hidden as a whole, so the row gets a widget of its own that refresh can
    // show or hide.
    badgeRow_ = new QWidget;
    badgeRow_->setObjectName("badgeRow");
    badgeRow_->setLayout(brenlo_app::badgeRow({badges_.begin(), badges_.end()}));
    card->content()->addWidget(badgeRow_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = makeButton("Cancel", "stop.fill", ColorRole::red);
    cancel_->setObjectName("cancelButton");
    actions->addWidget(cancel_);
    card->content()->addLayout(actions);
    add(card);

    // The click changes nothing on the page itself; what follows from it appears with the next
    // changed signal.
    connect(cancel_, &QPushButton::clicked, viewModel_, &OffloadViewModel::cancel);
    connect(viewModel_, &OffloadViewModel::changed, this, &OffloadProgressPage::refresh);
    // The signal tells of later changes, so the state at the time of building is read here.
    refresh();
}

void OffloadProgressPage::refresh() {
    const auto display = viewModel_->progressDisplay();
    phase_->setText(display.phase);
    percent_->setText(QString::number(display.percent) + "%");
    // QProgressBar ignores a value outside its range of 0 to 100, in which case the bar would stay
    // put while the label showed the new figure.
    bar_->setValue(display.percent);
    currentFile_->setVisible(display.currentFile.has_value());
    currentFile_->setText(display.currentFile.value_or(QString()));
    badgeRow_->setVisible(!display.badges.isEmpty());
    for (std::size_t index = 0; index < badges_.size(); ++index) {
        // value() gives an empty string past the end of the list: with two texts the third badge
        // is blanked instead of keeping its old text.
        badges_[index]->setText(display.badges.value(static_cast<qsizetype>(index)));
    }
}

} // namespace brenlo_app
