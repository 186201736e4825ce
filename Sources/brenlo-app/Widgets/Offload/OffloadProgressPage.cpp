#include "brenlo-app/Widgets/Offload/OffloadProgressPage.h"

#include "brenlo-app/Core/Format.h"
#include "brenlo-app/Core/Offload/OffloadViewModel.h"
#include "brenlo-app/Widgets/Components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Phase = DITKit::OffloadProgress::Phase;
using Theme::ColorRole;
using Theme::FontRole;

QString phaseText(const std::optional<DITKit::OffloadProgress>& progress) {
    switch (progress ? progress->phase : Phase::done) {
    case Phase::scanning:
        return "Scanning source…";
    case Phase::copying:
        return "Copying to all drives…";
    case Phase::verifying:
        return "Verifying checksums…";
    case Phase::writingReport:
        return "Writing hash report…";
    case Phase::done:
        break;
    }
    return "Finishing…";
}

} // namespace

OffloadProgressPage::OffloadProgressPage(OffloadViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    auto* card = new Card("Offloading", "arrow.triangle.2.circlepath");

    auto* labels = new QHBoxLayout;
    phase_ = plainLabel({}, FontRole::callout, ColorRole::primary);
    percent_ = plainLabel({}, FontRole::callout, ColorRole::secondary);
    labels->addWidget(phase_);
    labels->addStretch(1);
    labels->addWidget(percent_);
    card->content()->addLayout(labels);
    bar_ = new QProgressBar;
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    card->content()->addWidget(bar_);

    currentFile_ = new ElidedLabel({}, FontRole::caption, ColorRole::secondary);
    card->content()->addWidget(currentFile_);

    badges_ = {statBadge({}, "doc.on.doc"), statBadge({}, "scalemass"),
               statBadge({}, "externaldrive")};
    badgeRow_ = new QWidget;
    badgeRow_->setLayout(brenlo_app::badgeRow({badges_.begin(), badges_.end()}));
    card->content()->addWidget(badgeRow_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = makeButton("Cancel", "stop.fill", ColorRole::red);
    actions->addWidget(cancel_);
    card->content()->addLayout(actions);
    add(card);

    connect(cancel_, &QPushButton::clicked, viewModel_, &OffloadViewModel::cancel);
    connect(viewModel_, &OffloadViewModel::changed, this, &OffloadProgressPage::refresh);
    refresh();
}

void OffloadProgressPage::refresh() {
    const auto& progress = viewModel_->progress();
    const int percent = progress ? OffloadViewModel::percentComplete(*progress) : 0;
    phase_->setText(phaseText(progress));
    percent_->setText(QString::number(percent) + "%");
    bar_->setValue(percent);

    const bool hasFile = progress && progress->currentFile;
    currentFile_->setVisible(hasFile);
    currentFile_->setText(hasFile ? QString::fromStdString(*progress->currentFile) : QString());

    badgeRow_->setVisible(progress.has_value());
    if (progress) {
        badges_[0]->setText(QString::number(progress->filesCompleted) + "/" +
                            QString::number(progress->totalFiles) + " files");
        badges_[1]->setText(Format::bytes(progress->bytesCompleted) + " / " +
                            Format::bytes(progress->totalBytes));
        badges_[2]->setText(QString::number(viewModel_->destinations().size()) + " drives");
    }
}

} // namespace brenlo_app
