#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"

#include "brenlo-app/Core/Format.h"
#include "brenlo-app/Core/Offload/OffloadViewModel.h"
#include "brenlo-app/Widgets/Components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

/// A list's bold red heading, 4 below what precedes it.
QLabel* listHeading(const QString& text) {
    auto* heading = plainLabel(text, FontRole::callout, ColorRole::red);
    auto font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setContentsMargins(0, 4, 0, 0);
    return heading;
}

QVBoxLayout* listBox() {
    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    return list;
}

QStringList textsOf(const QVBoxLayout* list) {
    QStringList texts;
    for (int index = 0; index < list->count(); ++index) {
        texts << static_cast<SymbolLabel*>(list->itemAt(index)->widget())->text();
    }
    return texts;
}

} // namespace

OffloadResultPage::OffloadResultPage(OffloadViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    failure_ = new Card("Offload Failed", "xmark.octagon.fill", ColorRole::red);
    failureText_ = plainLabel({}, FontRole::body, ColorRole::red);
    failureText_->setWordWrap(true);
    failureText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failure_->content()->addWidget(failureText_);
    add(failure_);

    verification_ = new Card("All Files Verified", "checkmark.seal.fill", ColorRole::green);
    badges_ = {statBadge({}, "doc.on.doc"), statBadge({}, "scalemass"),
               statBadge({}, "externaldrive"), statBadge({}, "number")};
    verification_->content()->addLayout(badgeRow({badges_.begin(), badges_.end()}));
    failedHeading_ = listHeading("Failed files:");
    verification_->content()->addWidget(failedHeading_);
    failedList_ = listBox();
    verification_->content()->addLayout(failedList_);
    unreadableHeading_ = listHeading("Unreadable folders (not copied):");
    verification_->content()->addWidget(unreadableHeading_);
    unreadableList_ = listBox();
    verification_->content()->addLayout(unreadableList_);
    problemsHeading_ = listHeading("Backup problems:");
    verification_->content()->addWidget(problemsHeading_);
    problemsList_ = listBox();
    verification_->content()->addLayout(problemsList_);
    auto* reportRow = new QHBoxLayout;
    reportRow->setContentsMargins(0, 4, 0, 0);
    reportStatus_ = plainLabel({}, FontRole::caption, ColorRole::secondary);
    saveReport_ = makeButton("Save Report (PDF + CSV)…", "doc.text");
    reportRow->addWidget(reportStatus_);
    reportRow->addStretch(1);
    reportRow->addWidget(saveReport_);
    verification_->content()->addLayout(reportRow);
    add(verification_);

    erase_ = new Card("Format Card?", "trash", ColorRole::secondary);
    reason_ = plainLabel({}, FontRole::callout, ColorRole::secondary);
    reason_->setWordWrap(true);
    erase_->content()->addWidget(reason_);
    formatStatus_ = plainLabel({}, FontRole::monospacedCallout, ColorRole::green);
    formatStatus_->setWordWrap(true);
    formatStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    erase_->content()->addWidget(formatStatus_);
    auto* actionRow = new QHBoxLayout;
    actionRow->addStretch(1);
    lock_ = new SymbolLabel("lock.fill", "Formatting locked — keep the card.", FontRole::callout,
                            ColorRole::secondary);
    format_ = makeProminentButton("Format Card…", "trash.fill", ColorRole::red);
    actionRow->addWidget(lock_);
    actionRow->addWidget(format_);
    erase_->content()->addLayout(actionRow);
    add(erase_);

    connect(saveReport_, &QPushButton::clicked, viewModel_, &OffloadViewModel::saveReport);
    connect(format_, &QPushButton::clicked, this, &OffloadResultPage::formatRequested);
    connect(viewModel_, &OffloadViewModel::changed, this, &OffloadResultPage::refresh);
    refresh();
}

QStringList OffloadResultPage::failedFiles() const {
    return textsOf(failedList_);
}

QStringList OffloadResultPage::unreadableFolders() const {
    return textsOf(unreadableList_);
}

QStringList OffloadResultPage::backupProblems() const {
    return textsOf(problemsList_);
}

void OffloadResultPage::refresh() {
    const auto& error = viewModel_->errorMessage();
    const auto& result = viewModel_->result();
    const auto& gate = viewModel_->gate();
    failure_->setVisible(error.has_value());
    failureText_->setText(error.value_or(QString()));
    const bool finished = !error && result && gate;
    verification_->setVisible(finished);
    erase_->setVisible(finished);
    if (!finished) {
        return;
    }

    // The same verdict as the report's and the erase gate's.
    const auto verdict = result->verdict();
    if (verdict.verified()) {
        verification_->setHeading("All Files Verified", "checkmark.seal.fill", ColorRole::green);
    } else {
        verification_->setHeading("Verification Problems", "exclamationmark.triangle.fill",
                                  ColorRole::orange);
    }
    badges_[0]->setText(QString::number(result->files.size()) + " files");
    badges_[1]->setText(Format::bytes(result->totalBytes()));
    badges_[2]->setText(QString::number(result->request.destinations.size()) + " drives");
    const auto algorithm = rawValue(result->request.algorithm);
    badges_[3]->setText(
        QString::fromUtf8(algorithm.data(), static_cast<qsizetype>(algorithm.size())));

    QStringList failed;
    for (const auto& file : result->failures()) {
        failed << QString::fromStdString(file.file.relativePath);
    }
    failedHeading_->setVisible(!failed.isEmpty());
    showList(failedList_, shownFailed_, failed);
    QStringList unreadable;
    for (const auto& folder : result->unreadableFolders) {
        unreadable << QString::fromStdString(folder);
    }
    unreadableHeading_->setVisible(!unreadable.isEmpty());
    showList(unreadableList_, shownUnreadable_, unreadable);
    QStringList problems;
    for (const auto& problem : verdict.destinationProblems) {
        problems << QString::fromStdString(problem);
    }
    problemsHeading_->setVisible(!problems.isEmpty());
    showList(problemsList_, shownProblems_, problems);

    const auto& reportStatus = viewModel_->reportStatus();
    reportStatus_->setVisible(reportStatus.has_value());
    reportStatus_->setText(reportStatus.value_or(QString()));

    // Where the erase layer refuses the card, its refusal is the reason.
    const auto& check = viewModel_->eraseCheck();
    const auto refusal = check ? check->refusal : std::nullopt;
    const bool offered = gate->eligible && !refusal;
    erase_->setHeading("Format Card?", "trash", offered ? ColorRole::blue : ColorRole::secondary);
    reason_->setText(refusal.value_or(QString::fromStdString(gate->reason)));
    Theme::style(reason_, FontRole::callout, offered ? ColorRole::primary : ColorRole::secondary);
    const auto& formatStatus = viewModel_->formatStatus();
    formatStatus_->setVisible(formatStatus.has_value());
    if (formatStatus) {
        formatStatus_->setText(*formatStatus);
        Theme::style(formatStatus_, FontRole::monospacedCallout,
                     formatStatus->startsWith("✓") ? ColorRole::green : ColorRole::red);
    }
    lock_->setVisible(!gate->eligible);
    format_->setVisible(gate->eligible && !formatStatus);
}

void OffloadResultPage::showList(QVBoxLayout* list, QStringList& shown, const QStringList& items) {
    if (items == shown) {
        return;
    }
    while (auto* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& text : items) {
        list->addWidget(
            new SymbolLabel("xmark.circle.fill", text, FontRole::caption, ColorRole::red));
    }
    shown = items;
}

} // namespace brenlo_app
