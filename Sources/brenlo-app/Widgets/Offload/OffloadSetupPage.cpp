/*
 * Lays out the source card, the backup drives, the options and the start button, and keeps them in
 * step with the view model. Clicks and edits go straight to the model; when it emits changed,
 * refresh reads a fresh display value and writes it into the widgets. The page holds no settings
 * of its own, only the list of drives last drawn, which spares it from rebuilding rows that have
 * not changed.
 */
#include "brenlo-app/Widgets/Offload/OffloadSetupPage.h"

#include "brenlo-app/Core/Offload/OffloadTexts.h"
#include "brenlo-app/Core/Offload/OffloadViewModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/SegmentedControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

/// A label of the options panel, 90 wide so the fields line up.
QLabel* optionLabel(const QString& name) {
    auto* label = plainLabel(name, FontRole::body, ColorRole::primary);
    label->setFixedWidth(90);
    return label;
}

} // namespace

// The row's layout gives its spare width to the path alone, through stretch 1. A long path is
// therefore elided while the name and the remove button keep their size.
DriveRow::DriveRow(const DriveDisplay& drive, QWidget* parent)
    : QWidget(parent), remove_(makeSymbolButton("minus.circle.fill", ColorRole::red, this)) {
    setObjectName("driveRow");
    remove_->setObjectName("removeButton");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SymbolLabel("externaldrive.fill", {}, FontRole::body, ColorRole::secondary));
    row->addWidget(plainLabel(drive.name, FontRole::body, ColorRole::primary));
    row->addWidget(new ElidedLabel(drive.path, FontRole::caption, ColorRole::tertiary), 1);
    row->addWidget(remove_);
}

// Builds the widgets first, connects them next and refreshes last, because refresh writes through
// nearly every pointer set here.
OffloadSetupPage::OffloadSetupPage(OffloadViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    auto* source = new Card("Source", "sdcard");
    auto* sourceRow = new QHBoxLayout;
    sourcePath_ = pathField({});
    sourcePath_->setObjectName("sourcePath");
    choose_ = makeButton("Choose…");
    choose_->setObjectName("chooseButton");
    sourceRow->addWidget(sourcePath_, 1);
    sourceRow->addWidget(choose_);
    source->content()->addLayout(sourceRow);
    scanning_ =
        new SymbolLabel("magnifyingglass", "Scanning…", FontRole::callout, ColorRole::secondary);
    scanning_->setObjectName("scanningLabel");
    source->content()->addWidget(scanning_);
    // The order matters: refresh fills these by position, so format, file count and size must come
    // in the same order in the display's scanBadges.
    scanBadges_ = {statBadge({}, "camera"), statBadge({}, "doc.on.doc"),
                   statBadge({}, "scalemass")};
    scanBadges_[0]->setObjectName("cardFormatBadge");
    scanBadges_[1]->setObjectName("cardFilesBadge");
    scanBadges_[2]->setObjectName("cardSizeBadge");
    // The badges sit in a widget of their own because a layout cannot be hidden, and refresh hides
    // all three together.
    scanBadgeRow_ = new QWidget;
    auto* badges = badgeRow({scanBadges_.begin(), scanBadges_.end()});
    badges->setContentsMargins(0, 2, 0, 0);
    scanBadgeRow_->setLayout(badges);
    source->content()->addWidget(scanBadgeRow_);
    add(source);

    auto* drives = new Card("Backup Drives", "externaldrive");
    drivesHint_ = plainLabel("Add at least two drives for a safe, format-eligible offload.",
                             FontRole::callout, ColorRole::secondary);
    drivesHint_->setObjectName("drivesHint");
    drives->content()->addWidget(drivesHint_);
    driveList_ = new QVBoxLayout;
    driveList_->setContentsMargins(0, 0, 0, 0);
    drives->content()->addLayout(driveList_);
    addDrive_ = makeButton("Add Drive…", "plus");
    addDrive_->setObjectName("addDriveButton");
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addDrive_);
    addRow->addStretch(1);
    drives->content()->addLayout(addRow);
    add(drives);

    auto* options = new Card("Options", "slider.horizontal.3");
    auto* reelRow = new QHBoxLayout;
    reelRow->addWidget(optionLabel("Reel name"));
    reelName_ = new QLineEdit;
    reelName_->setObjectName("reelNameField");
    reelName_->setPlaceholderText("A001_2026-06-06");
    reelRow->addWidget(reelName_, 1);
    options->content()->addLayout(reelRow);
    auto* checksumRow = new QHBoxLayout;
    checksumRow->addWidget(optionLabel("Checksum"));
    checksum_ = new SegmentedControl(OffloadText::algorithms());
    checksum_->setObjectName("checksumPicker");
    checksum_->setMaximumWidth(320);
    checksumRow->addWidget(checksum_, 1);
    checksumRow->addStretch(1);
    options->content()->addLayout(checksumRow);
    add(options);

    start_ = makeProminentButton("Start Offload", "play.fill");
    start_->setObjectName("startButton");
    start_->setMinimumWidth(130);
    auto* actionRow = addActionRow(start_);
    auto* notes = new QVBoxLayout;
    oneDriveWarning_ = new SymbolLabel(
        "exclamationmark.triangle.fill",
        "One drive copies fine, but formatting stays locked until you add a second.",
        FontRole::caption, ColorRole::orange);
    oneDriveWarning_->setObjectName("oneDriveWarning");
    startBlocker_ =
        new SymbolLabel("exclamationmark.triangle.fill", {}, FontRole::caption, ColorRole::orange);
    startBlocker_->setObjectName("startBlocker");
    startBlocker_->setWordWrap(true);
    notes->addWidget(oneDriveWarning_);
    notes->addWidget(startBlocker_);
    // The notes take all the room the button leaves, so a long one wraps
    // at that width, not into a narrow column beside an empty stretch.
    actionRow->insertLayout(0, notes, 1);
    // Inserting the notes at 0 moved the row's earlier items up by one, so index 1 is now what
    // stood first before. Its stretch goes to 0 to leave the spare width to the notes.
    actionRow->setStretch(1, 0);

    connect(choose_, &QPushButton::clicked, viewModel_, &OffloadViewModel::chooseSource);
    connect(addDrive_, &QPushButton::clicked, viewModel_, &OffloadViewModel::addDestination);
    // textEdited fires for typing but not for setText, so the text refresh writes is not sent back
    // to the model.
    connect(reelName_, &QLineEdit::textEdited, viewModel_, &OffloadViewModel::setReelName);
    // The segment's position is used as an index into allCases, so the names from
    // OffloadText::algorithms() must be in the same order as the enum's cases.
    connect(checksum_, &SegmentedControl::currentIndexChanged, viewModel_, [this](int index) {
        viewModel_->setAlgorithm(
            DITKit::allCases<DITKit::HashAlgorithm>.at(static_cast<std::size_t>(index)));
    });
    connect(start_, &QPushButton::clicked, viewModel_, &OffloadViewModel::start);
    connect(viewModel_, &OffloadViewModel::changed, this, &OffloadSetupPage::refresh);
    refresh();
}

void OffloadSetupPage::refresh() {
    const auto display = viewModel_->setupDisplay();
    sourcePath_->setText(display.source);
    scanning_->setVisible(display.scanning);
    // With no badge texts the whole row goes, so a card not yet scanned leaves no empty badges
    // behind.
    scanBadgeRow_->setVisible(!display.scanBadges.isEmpty());
    for (std::size_t index = 0; index < scanBadges_.size(); ++index) {
        // value() gives an empty string past the end of the list, so fewer than three texts blank
        // the remaining badges instead of reading out of range.
        scanBadges_[index]->setText(display.scanBadges.value(static_cast<qsizetype>(index)));
    }

    showDrives(display.drives);
    drivesHint_->setVisible(display.drives.empty());
    // No drives show the hint, exactly one shows this warning, and two or more show neither.
    oneDriveWarning_->setVisible(display.drives.size() == 1);

    // Rewriting the text the user is typing would move the cursor.
    if (reelName_->text() != viewModel_->reelName()) {
        reelName_->setText(viewModel_->reelName());
    }
    checksum_->setCurrentIndex(display.algorithmIndex);

    startBlocker_->setVisible(display.startBlocker.has_value());
    // The empty fallback only clears a label that the line above has just hidden.
    startBlocker_->setText(display.startBlocker.value_or(QString()));
    start_->setEnabled(display.canStart);
}

// Redraws the rows only when the list differs from the one last drawn, so a change elsewhere, such
// as in the reel name, leaves the existing rows and their focus alone.
void OffloadSetupPage::showDrives(const std::vector<DriveDisplay>& drives) {
    if (drives == shownDrives_) {
        return;
    }
    // A click on a row's own remove button can lead here through the model's changed signal. That
    // button is then still delivering its click, so its row must not be destroyed on the spot.
    removeRowsLater(driveList_);
    for (std::size_t index = 0; index < drives.size(); ++index) {
        auto* row = new DriveRow(drives[index]);
        // The index is captured by value and stays right because a changed list replaces every
        // row. After removing drive 0 of three, the old drive 1 gets a new row that captures 0.
        connect(row->removeButton(), &QToolButton::clicked, viewModel_,
                [this, index] { viewModel_->removeDestination(index); });
        driveList_->addWidget(row);
    }
    // Stored after the rows are built, so the next call compares against what is on screen.
    shownDrives_ = drives;
}

} // namespace brenlo_app
