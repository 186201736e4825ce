/*
 * Builds the form for setting up a transcode batch and keeps it in step with the view model. The
 * constructor creates the cards once, wires the controls to the view model and then calls refresh.
 * From then on the view model's changed signal calls refresh, which copies its state into the
 * controls and hides the parts that do not apply. The clip rows are the one part made again at run
 * time, by showClips. The choices themselves live in the view model; the page remembers just the
 * paths its rows show.
 */
#include "brenlo-app/Widgets/Transcode/TranscodeSetupPage.h"

#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

/// The preset menu: a heading per edit system, its presets below it. Each
/// preset's entry holds the view model's number for it.
QComboBox* presetPicker() {
    auto* picker = new QComboBox;
    picker->setObjectName("preset");
    picker->setMaximumWidth(380);
    // Headings take up rows too, so a row number is not a preset number: with two presets in the
    // first group, the second group's first preset is in row 4 (heading 0, presets 1 and 2,
    // heading 3). Lookups therefore go through the number stored in each entry.
    auto* model = new QStandardItemModel(picker);
    for (const auto& group : TranscodeViewModel::presetMenu()) {
        auto* heading = new QStandardItem(group.heading);
        // Without flags the heading is neither enabled nor selectable, so it cannot be picked with
        // the mouse or the keyboard.
        heading->setFlags(Qt::NoItemFlags);
        auto font = Theme::font(FontRole::caption);
        font.setBold(true);
        heading->setFont(font);
        model->appendRow(heading);
        for (const auto& preset : group.entries) {
            auto* entry = new QStandardItem(preset.name);
            entry->setData(static_cast<int>(preset.choice), Qt::UserRole);
            model->appendRow(entry);
        }
    }
    // QComboBox does not take the model over here; the model is freed with the picker because it
    // was made as the picker's child.
    picker->setModel(model);
    return picker;
}

} // namespace

TranscodeSetupPage::TranscodeSetupPage(TranscodeViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    if (!viewModel_->ffmpegAvailable()) {
        add(ffmpegRequiredBanner());
    }

    auto* clips = new Card("Clips", "film");
    clipsHint_ =
        plainLabel("Add one or more clips to transcode.", FontRole::callout, ColorRole::secondary);
    clipsHint_->setObjectName("clipsHint");
    clips->content()->addWidget(clipsHint_);
    // The rows get a layout of their own, so showClips can empty and fill it without touching the
    // hint above or the button below.
    clipList_ = new QVBoxLayout;
    clipList_->setContentsMargins(0, 0, 0, 0);
    clips->content()->addLayout(clipList_);
    auto* addClips = makeButton("Add Clips…", "plus");
    addClips->setObjectName("addClips");
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addClips);
    addRow->addStretch(1);
    clips->content()->addLayout(addRow);
    add(clips);

    auto* format = new Card("Output Format", "square.and.arrow.down");
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(plainLabel("Preset", FontRole::body, ColorRole::primary));
    preset_ = presetPicker();
    presetRow->addWidget(preset_, 1);
    presetRow->addStretch(0);
    format->content()->addLayout(presetRow);
    auto* destinationRow = new QHBoxLayout;
    auto* destinationLabel = plainLabel("Destination", FontRole::body, ColorRole::primary);
    destinationLabel->setFixedWidth(90);
    destinationRow->addWidget(destinationLabel);
    destination_ = pathField({});
    destination_->setObjectName("destination");
    destinationRow->addWidget(destination_, 1);
    auto* chooseOutput = makeButton("Choose…");
    chooseOutput->setObjectName("chooseOutput");
    destinationRow->addWidget(chooseOutput);
    format->content()->addLayout(destinationRow);
    add(format);

    auto* look = new Card("Look (LUT)", "camera.filters");
    applyLUT_ = new QCheckBox("Apply a 3D LUT");
    applyLUT_->setObjectName("applyLUT");
    Theme::style(applyLUT_, FontRole::body, ColorRole::primary);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(applyLUT_);
    switchRow->addStretch(1);
    look->content()->addLayout(switchRow);
    // The path and its button sit in one widget because a layout cannot be hidden; refresh shows
    // or hides the whole row with the checkbox.
    lutRow_ = new QWidget;
    auto* lutRow = new QHBoxLayout(lutRow_);
    lutRow->setContentsMargins(0, 0, 0, 0);
    lutPath_ = pathField({});
    lutPath_->setObjectName("lutPath");
    lutRow->addWidget(lutPath_, 1);
    auto* chooseLUT = makeButton("Choose LUT…");
    chooseLUT->setObjectName("chooseLUT");
    lutRow->addWidget(chooseLUT);
    look->content()->addWidget(lutRow_);
    // Data (a path) may be in it: never read as markup.
    lutProblem_ = plainLabel({}, FontRole::caption, ColorRole::orange);
    lutProblem_->setObjectName("lutProblem");
    lutProblem_->setWordWrap(true);
    look->content()->addWidget(lutProblem_);
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(plainLabel("Resolution", FontRole::body, ColorRole::primary));
    QStringList sizes;
    // The segments follow the order of longEdgeChoices, and both directions rely on it: a
    // segment's index is used as the position in that array and back.
    for (const auto& choice : TranscodeViewModel::longEdgeChoices) {
        sizes << choice.text;
    }
    resolution_ = new SegmentedControl(sizes);
    resolution_->setObjectName("resolution");
    resolution_->setMaximumWidth(460);
    resolutionRow->addWidget(resolution_, 1);
    resolutionRow->addStretch(0);
    look->content()->addLayout(resolutionRow);
    add(look);

    previewCard_ = new Card("Command Preview", "terminal");
    previewCard_->setObjectName("commandPreviewCard");
    preview_ = new CodeBlock({});
    preview_->setObjectName("commandPreview");
    previewCard_->content()->addWidget(preview_);
    add(previewCard_);

    start_ = makeProminentButton({}, "play.fill");
    start_->setObjectName("start");
    start_->setMinimumWidth(150);
    addActionRow(start_);

    connect(addClips, &QPushButton::clicked, viewModel_, &TranscodeViewModel::addInputs);
    connect(chooseOutput, &QPushButton::clicked, viewModel_, &TranscodeViewModel::chooseOutput);
    connect(chooseLUT, &QPushButton::clicked, viewModel_, &TranscodeViewModel::chooseLUT);
    // The signal activated comes from the user's picks and not from setCurrentIndex, so refresh
    // can move the picker without a blocker. An entry without a number is ignored, because its
    // invalid value would otherwise convert to 0 and be sent as preset 0.
    connect(preset_, &QComboBox::activated, viewModel_, [this](int index) {
        const auto choice = preset_->itemData(index, Qt::UserRole);
        if (choice.isValid()) {
            viewModel_->choosePreset(static_cast<std::size_t>(choice.toInt()));
        }
    });
    // The signal toggled is also sent when code changes the box, which is why refresh has to
    // silence the box before setting it.
    connect(applyLUT_, &QCheckBox::toggled, viewModel_, &TranscodeViewModel::setApplyLUT);
    connect(resolution_, &SegmentedControl::currentIndexChanged, viewModel_, [this](int index) {
        viewModel_->setScaleLongEdge(
            TranscodeViewModel::longEdgeChoices.at(static_cast<std::size_t>(index)).pixels);
    });
    connect(start_, &QPushButton::clicked, viewModel_, &TranscodeViewModel::start);
    connect(viewModel_, &TranscodeViewModel::changed, this, &TranscodeSetupPage::refresh);
    // The path fields, the start button and the preview were made without text; this first call
    // fills them in before any change is signalled.
    refresh();
}

void TranscodeSetupPage::refresh() {
    showClips();
    clipsHint_->setVisible(viewModel_->inputs().empty());

    // Searches the entries for the one holding the view model's preset number, since headings
    // shift the rows. If no entry holds it, findData gives -1 and the picker keeps what it shows.
    const auto entry =
        preset_->findData(static_cast<int>(viewModel_->presetChoice()), Qt::UserRole);
    if (entry >= 0) {
        preset_->setCurrentIndex(entry);
    }
    const auto& output = viewModel_->outputDir();
    destination_->setText(output ? pathText(*output) : QString("No folder selected"));

    // The controls show the model's values; only the user's changes go back.
    const QSignalBlocker quietSwitch(applyLUT_);
    const QSignalBlocker quietSizes(resolution_);
    applyLUT_->setChecked(viewModel_->applyLUT());
    lutRow_->setVisible(viewModel_->applyLUT());
    const auto& lut = viewModel_->lutURL();
    lutPath_->setText(lut ? pathText(*lut) : QString("No .cube selected"));
    const auto problem = viewModel_->lutProblem();
    lutProblem_->setText(problem.value_or(QString()));
    lutProblem_->setVisible(problem.has_value());
    resolution_->setCurrentIndex(static_cast<int>(viewModel_->longEdgeChoice()));

    // Without a preview the whole card is hidden, and its text is emptied so that no old command
    // stays behind.
    const auto preview = viewModel_->commandPreview();
    previewCard_->setVisible(preview.has_value());
    preview_->setText(preview.value_or(QString()));

    start_->setText(viewModel_->startTitle());
    start_->setEnabled(viewModel_->canStart());
}

// Makes the clip rows match the view model's inputs. It compares the full paths first and leaves
// the rows alone when they are the same, because refresh comes by on every change, whatever it was
// about.
void TranscodeSetupPage::showClips() {
    QStringList clips;
    for (const auto& clip : viewModel_->inputs()) {
        clips << pathText(clip);
    }
    // Full paths are compared although the rows show file names: replacing a/shot.mov with
    // b/shot.mov looks the same but must give the remove button a new path. Order counts as well.
    if (clips == shownClips_) {
        return;
    }
    shownClips_ = clips;
    // The item taken out belongs to this loop, and deleting it does not delete its widget, so each
    // is disposed of separately. The row is hidden first because deleteLater keeps it alive until
    // control is back in the event loop.
    while (auto* item = clipList_->takeAt(0)) {
        // Later: the row's own remove button may be the one being pressed.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const auto& clip : viewModel_->inputs()) {
        auto* row = new QWidget;
        row->setObjectName("clipRow");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolLabel("film", {}, FontRole::body, ColorRole::secondary));
        layout->addWidget(plainLabel(pathText(clip.filename()), FontRole::body, ColorRole::primary),
                          1);
        auto* remove = makeSymbolButton("minus.circle.fill", ColorRole::red);
        remove->setObjectName("removeClip");
        layout->addWidget(remove);
        // The button holds its own copy of the path, since the loop's reference does not outlive
        // the loop. Removing by path rather than by position means the button does not depend on
        // where its row stands.
        connect(remove, &QToolButton::clicked, viewModel_,
                [viewModel = viewModel_, clip] { viewModel->removeInput(clip); });
        clipList_->addWidget(row);
    }
}

} // namespace brenlo_app
