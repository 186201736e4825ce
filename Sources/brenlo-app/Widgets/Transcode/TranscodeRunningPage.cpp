/*
 * Shows the progress of a running batch. The widgets are built once with empty texts, and each
 * changed signal from the view model makes refresh() read all the values again, so the page holds
 * no progress of its own. Control goes the other way only through the cancel button, which calls
 * the view model directly.
 */
#include "brenlo-app/Widgets/Transcode/TranscodeRunningPage.h"

#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"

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

TranscodeRunningPage::TranscodeRunningPage(TranscodeViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    if (!viewModel_->ffmpegAvailable()) {
        add(ffmpegRequiredBanner());
    }
    // Held in a local because its heading stays the same; only the parts that refresh() updates
    // are kept as members.
    auto* card = new Card("Transcoding", "arrow.triangle.2.circlepath");
    clipLine_ = plainLabel({}, FontRole::callout, ColorRole::primary);
    clipLine_->setObjectName("clipLine");
    card->content()->addWidget(clipLine_);

    auto* labels = new QHBoxLayout;
    presetName_ = plainLabel({}, FontRole::caption, ColorRole::secondary);
    presetName_->setObjectName("presetName");
    percent_ = plainLabel({}, FontRole::caption, ColorRole::secondary);
    percent_->setObjectName("percent");
    labels->addWidget(presetName_);
    labels->addStretch(1);
    labels->addWidget(percent_);
    card->content()->addLayout(labels);
    bar_ = new QProgressBar;
    bar_->setObjectName("progress");
    bar_->setRange(0, 100);
    // The percent label above the bar already gives the number.
    bar_->setTextVisible(false);
    card->content()->addWidget(bar_);

    speed_ = statBadge({}, "speedometer");
    speed_->setObjectName("speed");
    fps_ = statBadge({}, "timer");
    fps_->setObjectName("fps");
    done_ = statBadge({}, "checkmark.circle");
    done_->setObjectName("done");
    card->content()->addLayout(badgeRow({speed_, fps_, done_}));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = makeButton("Cancel", "stop.fill", ColorRole::red);
    cancel->setObjectName("cancel");
    actions->addWidget(cancel);
    card->content()->addLayout(actions);
    add(card);

    // The click changes nothing on the page itself; what follows from it shows up through the
    // changed signal.
    connect(cancel, &QPushButton::clicked, viewModel_, &TranscodeViewModel::cancel);
    connect(viewModel_, &TranscodeViewModel::changed, this, &TranscodeRunningPage::refresh);
    // Runs after every label, badge and the bar exist, because refresh() writes to all of them.
    refresh();
}

void TranscodeRunningPage::refresh() {
    clipLine_->setText(viewModel_->runningClipLine());
    presetName_->setText(viewModel_->presetName());
    // Read once so that label and bar agree: 42 gives "42%" and a bar at 42. The value has to lie
    // within 0 to 100, as QProgressBar ignores a value outside its range while the label would
    // still print it.
    const int percent = viewModel_->percentComplete();
    percent_->setText(QString::number(percent) + "%");
    bar_->setValue(percent);

    // Text first: a badge shown with its text takes the room that text needs.
    const auto speed = viewModel_->speedBadge();
    // Speed and rate are optional. Without a value the text is emptied and the badge hidden, so no
    // figure from an earlier clip lingers; the count of clips done has no such case and stays
    // visible.
    speed_->setText(speed.value_or(QString()));
    speed_->setVisible(speed.has_value());
    const auto fps = viewModel_->fpsBadge();
    fps_->setText(fps.value_or(QString()));
    fps_->setVisible(fps.has_value());
    done_->setText(viewModel_->doneBadge());
}

} // namespace brenlo_app
